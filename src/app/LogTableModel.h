#pragma once

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>
#include <QString>

#include <vector>

#include "qso/BatchEngine.h"
#include "qso/LogEntry.h"

namespace zavazo {

// The columns of a list window: the same first six for both logs, then "Satélite" for an
// ADIF log and "Intercambio" (the sent exchange) for a Cabrillo one.
enum class LogColumn { Call, Date, Time, Band, Mode, Report, Last };
inline constexpr int kLogColumnCount = 7;

// The contacts of an imported log as a table, one row per contact in file order. Cells are
// decoded when the view asks for them: no text is held per row, so a log of a million
// contacts opens as fast as one of ten.
class LogTableModel : public QAbstractTableModel {
public:
    // The entries must outlive the model.
    LogTableModel(LogKind kind, const LogEntries& entries, QObject* parent = nullptr);

    const LogEntries& entries() const { return m_entries; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // What a cell shows: the date as dd/mm/yyyy, the time as HH:MM, the band from the
    // frequency when the log names none (as the card prints it).
    QString cellText(const LogEntry& entry, int column) const;
    // What a column sorts by: the date and time as stored (they sort as text), bands by
    // frequency, the rest as shown.
    QString sortKey(const LogEntry& entry, int column) const;

private:
    LogKind m_kind;
    const LogEntries& m_entries;
};

// Which contacts a list shows. A contact is shown when it passes every condition set.
struct LogListFilter {
    // A part of the call, in any case; empty shows every call.
    QString call;
    // Only the contacts still owed a card (an ADIF log's QSL_SENT is not Y).
    bool pendingOnly = false;

    bool accepts(const LogEntry& entry) const;
    bool operator==(const LogListFilter&) const = default;
};

// The rows a list window shows: the log narrowed by a LogListFilter, sorted on a column or
// in file order (column -1).
class LogFilterModel : public QSortFilterProxyModel {
public:
    explicit LogFilterModel(LogTableModel* source, QObject* parent = nullptr);

    const LogListFilter& filter() const { return m_filter; }
    void setFilter(const LogListFilter& filter);

    // The log row (file order) of a shown row, and back; -1 when there is none.
    int logRow(int shownRow) const;
    int shownRow(int logRow) const;

    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    LogTableModel* m_table;
    LogListFilter m_filter;
    // The sort keys of the sorted column, one per log row, made once per sort: a sort
    // compares each row many times and would otherwise decode it every time.
    std::vector<QString> m_keys;
};

} // namespace zavazo
