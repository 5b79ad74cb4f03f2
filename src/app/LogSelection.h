#pragma once

#include <QItemSelectionModel>
#include <QString>

#include <vector>

namespace zavazo {

class LogFilterModel;

// The selection of a log list: the three selection commands and the count above the list.
// It keeps the selection model the list view shows, so a click in the list and a command
// see the same selection. The commands act on the rows shown: a row the filter hides is
// not selected, so no card is made for a contact the user cannot see.
class LogSelection {
public:
    // `shown` must outlive the selection.
    explicit LogSelection(LogFilterModel* shown);

    QItemSelectionModel* selectionModel() { return &m_selection; }

    // The rows shown, and the contacts of the whole log.
    int shownCount() const;
    int logCount() const;
    // "Seleccionar todo", "Deseleccionar todo" and "Invertir Selección", on the rows shown.
    void selectAll();
    void selectNone();
    void invert();
    // Selects or clears a contact by its row in the log; nothing when the filter hides it.
    void setSelected(int logRow, bool selected);

    // The selected contacts as rows of the log, in log order whatever the sort, each once.
    std::vector<int> selectedRows() const;
    int selectedCount() const;

    // "438 QSOs · 12 seleccionados"; with a filter "20 de 438 QSOs · 3 seleccionados".
    static QString countCaption(int shown, int total, int selected);
    QString caption() const { return countCaption(shownCount(), logCount(), selectedCount()); }

private:
    QItemSelection wholeList() const;
    // The selected rows as the view shows them, each once.
    std::vector<int> selectedShownRows() const;

    LogFilterModel* m_shown;
    QItemSelectionModel m_selection;
};

} // namespace zavazo
