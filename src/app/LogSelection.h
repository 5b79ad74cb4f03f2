#pragma once

#include <QItemSelectionModel>
#include <QString>

#include <vector>

class QAbstractItemModel;

namespace zavazo {

// The selection of a log list: the three selection commands and the count the frame
// shows. It keeps the selection model the list view shows, so a click in the list and a
// command see the same selection.
class LogSelection {
public:
    // `model` is a one-column list, one row per entry; it must outlive the selection.
    explicit LogSelection(QAbstractItemModel* model);

    QItemSelectionModel* selectionModel() { return &m_selection; }

    int rowCount() const;
    // "Selectar Todo", "DesSelectar Todo" and "Invertir Selección".
    void selectAll();
    void selectNone();
    void invert();
    void setSelected(int row, bool selected);

    // The selected rows in list order, each once.
    std::vector<int> selectedRows() const;
    int selectedCount() const { return static_cast<int>(selectedRows().size()); }

    // n + " QSOs" ("1 QSO").
    static QString countCaption(int count);
    QString caption() const { return countCaption(selectedCount()); }

private:
    QItemSelection wholeList() const;

    QItemSelectionModel m_selection;
};

} // namespace zavazo
