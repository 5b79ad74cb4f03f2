#include "app/LogSelection.h"

#include "app/LogTableModel.h"
#include "design/Numbers.h"

#include <algorithm>

namespace zavazo {

LogSelection::LogSelection(LogFilterModel* shown)
    : m_shown(shown)
    , m_selection(shown)
{
}

int LogSelection::shownCount() const
{
    return m_shown->rowCount();
}

int LogSelection::logCount() const
{
    return m_shown->sourceModel() ? m_shown->sourceModel()->rowCount() : 0;
}

QItemSelection LogSelection::wholeList() const
{
    if (shownCount() == 0)
        return {};
    // Whole rows, as a click in the view selects them.
    return QItemSelection(
        m_shown->index(0, 0), m_shown->index(shownCount() - 1, m_shown->columnCount() - 1));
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
    // Rows, not cells: a row with only some cells selected (a keyboard move can leave one)
    // turns wholly unselected.
    std::vector<char> marked(static_cast<std::size_t>(shownCount()), 0);
    for (int row : selectedShownRows())
        marked[static_cast<std::size_t>(row)] = 1;
    QItemSelection flipped;
    const int last = m_shown->columnCount() - 1;
    for (int row = 0; row < shownCount();) {
        if (marked[static_cast<std::size_t>(row)]) {
            ++row;
            continue;
        }
        int end = row;
        while (end + 1 < shownCount() && !marked[static_cast<std::size_t>(end + 1)])
            ++end;
        flipped.select(m_shown->index(row, 0), m_shown->index(end, last));
        row = end + 1;
    }
    m_selection.select(flipped, QItemSelectionModel::ClearAndSelect);
}

void LogSelection::setSelected(int logRow, bool selected)
{
    const int row = m_shown->shownRow(logRow);
    if (row < 0)
        return;
    m_selection.select(m_shown->index(row, 0),
        (selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect)
            | QItemSelectionModel::Rows);
}

std::vector<int> LogSelection::selectedShownRows() const
{
    // The ranges of a selection may overlap after a drag over rows already selected; mark
    // the rows instead of adding up the ranges, so none counts twice.
    const int rows = shownCount();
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

std::vector<int> LogSelection::selectedRows() const
{
    std::vector<int> rows = selectedShownRows();
    for (int& row : rows)
        row = m_shown->logRow(row);
    std::sort(rows.begin(), rows.end());
    return rows;
}

int LogSelection::selectedCount() const
{
    return static_cast<int>(selectedShownRows().size());
}

QString LogSelection::countCaption(int shown, int total, int selected)
{
    // Grouped as the line under the list groups them.
    QString caption = shown == total ? QString() : GroupedNumber(shown) + QStringLiteral(" de ");
    caption
        += GroupedNumber(total) + (total == 1 ? QStringLiteral(" QSO") : QStringLiteral(" QSOs"));
    caption += QStringLiteral(" · ") + GroupedNumber(selected)
        + (selected == 1 ? QStringLiteral(" seleccionado") : QStringLiteral(" seleccionados"));
    return caption;
}

} // namespace zavazo
