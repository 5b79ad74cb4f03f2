#pragma once

#include <QByteArrayView>
#include <QString>

namespace zavazo {

// How a file reaches the disk. Both write beside the target and rename the whole file into
// place, so a crash or a full disk leaves the old file or the new one, never half of one, and
// a file that is replaced keeps its permissions. Durable waits for the disk before the rename
// (projects, settings, a single card); Deferred only starts the write-out and leaves the wait
// to one SyncFolderToDisk afterwards, which spares every card of a long batch a wait.
enum class SaveMode { Durable, Deferred };

// Writes `data` as the whole content of `path`. On failure the old file is untouched and the
// result is false with the system's reason in *error.
bool SaveFileAtomically(
    const QString& path, QByteArrayView data, SaveMode mode, QString* error = nullptr);

// Reads what Deferred saves need from the process (its umask) while only one thread runs;
// call before starting writers on several threads.
void PrepareDeferredSaves();

// Waits until everything written to the folder's file system is on the disk.
bool SyncFolderToDisk(const QString& folder, QString* error = nullptr);

} // namespace zavazo
