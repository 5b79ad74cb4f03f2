#pragma once

#include <QDeadlineTimer>
#include <QFileDialog>
#include <QListView>
#include <QSet>
#include <QTest>

namespace zavazo::test {

// The names `dialog` lists in its current folder, once its model has read the folder (it
// reads in the background: waits up to five seconds for `expected` names).
inline QSet<QString> ListedNames(QFileDialog& dialog, qsizetype expected)
{
    auto* view = dialog.findChild<QListView*>(QStringLiteral("listView"));
    if (!view)
        return {};
    QSet<QString> names;
    QDeadlineTimer deadline(5000);
    do {
        QTest::qWait(20);
        names.clear();
        const QModelIndex root = view->rootIndex();
        for (int row = 0; row < view->model()->rowCount(root); ++row)
            names.insert(view->model()->index(row, 0, root).data().toString());
    } while (names.size() < expected && !deadline.hasExpired());
    return names;
}

} // namespace zavazo::test
