#include "app/LogSelection.h"

#include "design/Numbers.h"

#include <QAbstractItemModel>

#include <algorithm>

namespace zavazo {

LogSelection::LogSelection(QAbstractItemModel* model)
    : m_selection(model)
{
}

int LogSelection::rowCount() const
{
    return m_selection.model() ? m_selection.model()->rowCount() : 0;
}

QItemSelection LogSelection::wholeList() const
{
    const QAbstractItemModel* model = m_selection.model();
    if (rowCount() == 0)
        return {};
    return QItemSelection(model->index(0, 0), model->index(rowCount() - 1, 0));
}

void LogSelection::selectAll()
{
    m_selection.select(wholeList(), QItemSelectionModel::ClearAndSelect);
}

void LogSelection::selectNone()
{
    m_selection.clearSelection();
}

void LogSelection::invert()
{
    m_selection.select(wholeList(), QItemSelectionModel::Toggle);
}

void LogSelection::setSelected(int row, bool selected)
{
    if (row < 0 || row >= rowCount())
        return;
    m_selection.select(m_selection.model()->index(row, 0),
        selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
}

std::vector<int> LogSelection::selectedRows() const
{
    // The ranges of a selection may overlap after a drag over rows already selected; mark
    // the rows instead of adding up the ranges, so none counts twice.
    const int rows = rowCount();
    std::vector<char> marked(static_cast<std::size_t>(rows), 0);
    for (const QItemSelectionRange& range : m_selection.selection()) {
        const int top = std::max(0, range.top());
        const int bottom = std::min(rows - 1, range.bottom());
        if (top > bottom)
            continue;
        std::fill(marked.begin() + top, marked.begin() + bottom + 1, char(1));
    }
    std::vector<int> selected;
    for (int row = 0; row < rows; ++row) {
        if (marked[static_cast<std::size_t>(row)])
            selected.push_back(row);
    }
    return selected;
}

QString LogSelection::countCaption(int count)
{
    return CountedText(count, u"QSO", u"QSOs");
}

} // namespace zavazo
