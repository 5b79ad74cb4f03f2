#pragma once

#include <QCryptographicHash>
#include <QString>

namespace zavazo {

// Adds what tells a file or folder apart from its earlier and later versions to `hash`: its
// path, and its device, inode, size and modification and change times, or a mark that it is
// not there. A folder's times change when an entry is added, removed or renamed in it.
void AddFileStamp(QCryptographicHash& hash, const QString& path);

} // namespace zavazo
