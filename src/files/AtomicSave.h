#pragma once

#include <QByteArrayView>
#include <QString>

namespace zavazo {

// How a file reaches the disk. Both write a hidden file beside the target and rename the
// whole file into place, so a crash or a full disk leaves the old file or the new one, never
// half of one, and a file that is replaced keeps its permissions. A symbolic link at the
// target is replaced by the file, never written through: a link planted in "Salida" under a
// card's name must not turn a card into an overwrite of some other file. Durable waits for
// the disk before the rename (projects, settings, a single card); Deferred only starts the
// write-out and leaves the wait to one SyncFolderToDisk afterwards, which spares every card
// of a long batch a wait.
enum class SaveMode { Durable, Deferred };

// Writes `data` as the whole content of `path`. On failure the old file is untouched, the
// hidden file is gone and the result is false with the reason in *error, in Spanish for the
// usual ones ("No queda espacio en el disco").
bool SaveFileAtomically(
    const QString& path, QByteArrayView data, SaveMode mode, QString* error = nullptr);

// Waits until everything written to the folder's file system is on the disk.
bool SyncFolderToDisk(const QString& folder, QString* error = nullptr);

// Removes the hidden files that saves into `folder` left behind when their process was
// killed: regular files named as SaveFileAtomically names them whose process has ended, or
// that nobody has written to for ten minutes. Files of a save running now in another
// process are left alone. Returns how many were removed.
int RemoveLeftoverSaves(const QString& folder);

} // namespace zavazo
