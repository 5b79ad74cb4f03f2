/*
 * Shows an imported log as a table and narrows and sorts it for the list window. LogTableModel
 * decodes each cell from the entry only when the view asks for it. LogFilterModel sits between
 * that model and the view: it hides rows its LogListFilter rejects and sorts on a column by keys
 * it builds once per sort. lessThan looks its keys up by source row, so sort must fill them before
 * the base sort compares any rows. logRow and shownRow map between file order and what the view
 * shows, giving -1 for a row that has no counterpart.
 */
#include "app/LogTableModel.h"

#include "qso/BatchEngine.h"

#include "qso/BandTable.h"

#include <QRegularExpression>

namespace zavazo {

namespace {

// Bands from the longest wave to the shortest ("160m" before "20m" before "70cm"); a band
// that is no length in metres or centimetres after them, by its text.
QString BandKey(const QString& band)
{
    // Captures the number, with an optional decimal part, and the unit; "m" or "cm" in any case,
    // with spaces allowed between them.
    static const QRegularExpression length(
        QStringLiteral("^(\\d+(?:\\.\\d+)?)\\s*(c?m)$"), QRegularExpression::CaseInsensitiveOption);
    // An empty band keeps the empty key, which sorts before every other key.
    if (band.isEmpty())
        return band;
    const QRegularExpressionMatch match = length.match(band.trimmed());
    // The '~' sorts after every digit, so a named band such as "sat" follows all the lengths.
    if (!match.hasMatch())
        return u'~' + band.toLower();
    // Metres to millimetres, then centimetres back down: "70cm" gives 70 × 1000 / 100 = 700 mm,
    // and "20m" gives 20000 mm.
    double millimetres = match.captured(1).toDouble() * 1000;
    if (match.captured(2).compare(u"cm", Qt::CaseInsensitive) == 0)
        millimetres /= 100;
    // Longer waves first: the key falls as the wavelength grows.
    return QStringLiteral("%1").arg(qint64(1e12 - millimetres * 100), 14, 10, QChar(u'0'));
}

} // namespace

LogTableModel::LogTableModel(LogKind kind, const LogEntries& entries, QObject* parent)
    : QAbstractTableModel(parent)
    , m_kind(kind)
    , m_entries(entries)
{
}

int LogTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_entries.size());
}

int LogTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kLogColumnCount;
}

QString LogTableModel::cellText(const LogEntry& entry, int column) const
{
    QString text;
    // Columns are cast from the view's index; a column past Last matches no case and gives empty
    // text.
    switch (static_cast<LogColumn>(column)) {
    case LogColumn::Call:
        text = entry[LogField::Call];
        break;
    case LogColumn::Date:
        text = ShownLogDate(entry[LogField::Date]);
        break;
    case LogColumn::Time:
        text = ShownLogTime(entry[LogField::Time]);
        break;
    case LogColumn::Band:
        // Lowercased, so "20M" and "20m" show and sort alike.
        text = entry[LogField::Band].isEmpty() ? BandFromFrequency(entry[LogField::Frequency])
                                               : entry[LogField::Band].toLower();
        break;
    case LogColumn::Mode:
        text = entry[LogField::Mode];
        break;
    case LogColumn::Report:
        text = entry[LogField::Report];
        break;
    case LogColumn::Last:
        // The same column holds a different field for each kind of log, matching the heading
        // headerData gives it.
        text = m_kind == LogKind::Adif ? entry[LogField::Satellite] : entry[LogField::SentExchange];
        break;
    }
    // ADIF allows line breaks inside a value; a row stays one line.
    for (QChar& c : text) {
        if (c == u'\r' || c == u'\n')
            c = u' ';
    }
    return text;
}

QString LogTableModel::sortKey(const LogEntry& entry, int column) const
{
    switch (static_cast<LogColumn>(column)) {
    case LogColumn::Date:
        // The time is appended so contacts on one date sort by time, and all dates sort as stored
        // text.
        return entry[LogField::Date] + u' ' + entry[LogField::Time];
    case LogColumn::Time:
        return entry[LogField::Time];
    case LogColumn::Band:
        return BandKey(cellText(entry, column));
    case LogColumn::Call:
    case LogColumn::Mode:
        // Uppercased so calls and modes sort without regard to case.
        return cellText(entry, column).toUpper();
    default:
        return cellText(entry, column);
    }
}

QVariant LogTableModel::data(const QModelIndex& index, int role) const
{
    // Guards against indexes past the entries or columns, which the view may ask for while a model
    // change is still in flight.
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= kLogColumnCount)
        return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return cellText(m_entries[static_cast<std::size_t>(index.row())], index.column());
    // The tooltip shows the whole entry, beyond the columns shown.
    if (role == Qt::ToolTipRole)
        return m_entries[static_cast<std::size_t>(index.row())].displayLine();
    return {};
}

QVariant LogTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= kLogColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    // A first click on a heading sorts up.
    if (role == Qt::InitialSortOrderRole)
        return int(Qt::AscendingOrder);
    if (role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (static_cast<LogColumn>(section)) {
    case LogColumn::Call:
        return QStringLiteral("Call");
    case LogColumn::Date:
        return QStringLiteral("Fecha");
    case LogColumn::Time:
        return QStringLiteral("UTC");
    case LogColumn::Band:
        return QStringLiteral("Banda");
    case LogColumn::Mode:
        return QStringLiteral("Modo");
    case LogColumn::Report:
        return QStringLiteral("RST");
    case LogColumn::Last:
        return m_kind == LogKind::Adif ? QStringLiteral("Satélite") : QStringLiteral("Intercambio");
    }
    return {};
}

bool LogListFilter::accepts(const LogEntry& entry) const
{
    // The pending test runs first and rejects the contact before the call is compared.
    if (pendingOnly && !CardPending(entry))
        return false;
    // Surrounding spaces typed in the filter box are ignored; a box left blank or holding only
    // spaces shows every call.
    const QString part = call.trimmed();
    return part.isEmpty() || entry[LogField::Call].contains(part, Qt::CaseInsensitive);
}

LogFilterModel::LogFilterModel(LogTableModel* source, QObject* parent)
    : QSortFilterProxyModel(parent)
    , m_table(source)
{
    setSourceModel(source);
}

void LogFilterModel::setFilter(const LogListFilter& filter)
{
    // An unchanged filter does nothing, so typing that leaves the filter the same does not
    // refilter the log.
    if (filter == m_filter)
        return;
    m_filter = filter;
    // One change of layout: removing the hidden rows range by range costs a signal and a
    // pass over the selection for each, which a filter that keeps every tenth row of a long
    // log makes tens of thousands.
    invalidate();
}

bool LogFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex& /*sourceParent*/) const
{
    // Nothing to check: no row is decoded.
    if (m_filter == LogListFilter {})
        return true;
    // The source row indexes the entries directly, since the table keeps one row per entry in file
    // order.
    return m_filter.accepts(m_table->entries()[static_cast<std::size_t>(sourceRow)]);
}

void LogFilterModel::sort(int column, Qt::SortOrder order)
{
    // Column -1 (file order) leaves the keys empty, so lessThan falls back to the row order.
    m_keys.clear();
    if (column >= 0 && column < kLogColumnCount) {
        const LogEntries& entries = m_table->entries();
        m_keys.reserve(entries.size());
        // Keys are built for every log row, hidden ones included, so they stay indexed by source
        // row whatever the filter.
        for (const LogEntry& entry : entries)
            m_keys.push_back(m_table->sortKey(entry, column));
    }
    QSortFilterProxyModel::sort(column, order);
}

bool LogFilterModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    // The indexes reaching here are the source model's, so their rows are log rows and index
    // m_keys.
    const auto l = static_cast<std::size_t>(left.row());
    const auto r = static_cast<std::size_t>(right.row());
    if (l < m_keys.size() && r < m_keys.size()) {
        if (const int order = m_keys[l].compare(m_keys[r]); order != 0)
            return order < 0;
        // Equal keys keep the file order, whichever way the column sorts.
        return sortOrder() == Qt::AscendingOrder ? l < r : l > r;
    }
    // No keys, as with column -1: rows compare by their position in the file.
    return l < r;
}

int LogFilterModel::logRow(int shownRow) const
{
    const QModelIndex shown = index(shownRow, 0);
    // A shown row past the end has an invalid index and gives -1.
    return shown.isValid() ? mapToSource(shown).row() : -1;
}

int LogFilterModel::shownRow(int logRow) const
{
    // A log row hidden by the filter maps to an invalid index and gives -1.
    const QModelIndex shown = mapFromSource(m_table->index(logRow, 0));
    return shown.isValid() ? shown.row() : -1;
}

} // namespace zavazo
