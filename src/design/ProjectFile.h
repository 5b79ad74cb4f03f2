#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

#include "design/QslDesign.h"
#include "files/ProgramFolder.h"
#include "platform/Platform.h"

namespace zavazo {

// Project files ("*.QSL" in "MisQSLs"): one "Key=value" line per field, CR LF, Windows-1252
// when every character fits and UTF-8 with a byte order mark otherwise (EncodeTextFile). The
// layout is the one earlier versions of the program wrote, byte for byte, so projects move
// between them both ways.

enum class LoadResult { Loaded, NoPicture, Unreadable };
using RedrawHook = std::function<void(QslDesign&)>;

// The file of a project: a name in the projects folder, or a whole path as it stands (the
// name a project loaded by a request goes by).
QString ProjectFilePath(const ProgramFolder& folder, const QString& projectName);

// The project files of the projects folder ("*.QSL" in any letter case), sorted by name
// without regard to case, as the project dialogs list them.
QStringList ListProjectFiles(const ProgramFolder& folder);

// The station call a project file is for: its first line holding "SuCall=", with every copy
// of the key removed, as the request and the live cards find a project. Nothing when the
// file has no such line.
std::optional<QString> ProjectStationCall(const QByteArray& projectBytes);

// The same for a file, read only as far as that line (the request reads every project
// in "MisQSLs" for it). False, with the reason naming the file in *error, when the file
// cannot be read, is not a regular file or is larger than kMaxProjectFileSize.
bool ReadProjectStationCall(const QString& path, std::optional<QString>* call, QString* error);

// The project the request and the live cards use for a station call: the first file of
// the projects folder, in name order, whose station call is exactly `stationCall`; "" when
// none is. A file that cannot be read is skipped, with the reason added to *skipped.
QString FindProjectForStationCall(
    const ProgramFolder& folder, const QString& stationCall, QStringList* skipped);

// Writes the 36 lines of the design, plus "Caja=" when a scheme is set, atomically: a failed
// save leaves the old file whole. A failure is shown through the platform and returns false
// with the reason in *error. The design is not changed.
bool SaveProject(
    const QslDesign& design, const QString& path, Platform& platform, QString* error = nullptr);

// The 28-line file that New writes before the project has a picture; it has no positions
// and no box line, and loading it stops at its empty picture line.
bool WriteSkeletonProject(const QString& path, Platform& platform, QString* error = nullptr);

// How the reading steps differ between their two callers, the request's LoadProject and the
// window's Open.
struct ProjectReadOptions {
    // Named in "No se encuentra la imagen del proyecto " + shownName.
    QString shownName;
    // Runs once, on the picture the whole file leaves in the design, when the reading
    // reaches its end (Open checks the picture here and shows its warnings).
    std::function<void(QslDesign&)> pictureCheck;
};

// Reads a project file over the design, which is never reset first: fields no line names
// keep their values. Each key is searched anywhere in a line and its value is the line with
// every copy of the key removed; the tests are independent, so one line can set several
// fields. After every line an empty picture path stops the reading with the message above
// (error icon, normal pointer). A picture path that does not exist, while "Fondos" holds a
// file of the same name, is taken as that file (projects copied from a Windows computer).
// An unreadable file changes nothing and returns Unreadable with the reason in *error; so
// does anything that is not a regular file or is larger than kMaxProjectFileSize.
LoadResult ReadProjectFile(QslDesign& design, const QString& path, const ProgramFolder& folder,
    Platform& platform, const ProjectReadOptions& options, QString* error = nullptr);

// The load of the command-line request: the file is read, and `redraw` runs once at the end
// unless the reading stopped at an empty picture. The caller names the project (the caption
// of a window that opens afterwards is "ZA VAZo " + path). Unreadable files show nothing: the
// caller reports them.
LoadResult LoadProject(QslDesign& design, const QString& path, const ProgramFolder& folder,
    Platform& platform, const RedrawHook& redraw, QString* error = nullptr);

} // namespace zavazo
