#pragma once

#include <QDir>
#include <QString>

#include <optional>

namespace zavazo {

// The three folders the file dialogs remember, the project open at the last quit and how
// the card was viewed. The folders start at the user's home folder (the earlier program
// started them at "C:\").
struct Settings {
    QString lastAdifFolder = QDir::homePath();
    QString lastCabrilloFolder = QDir::homePath();
    QString lastImageFolder = QDir::homePath();
    // The project file open at the last quit, "" when none was; nothing before the first
    // quit (the window then starts on the example project, where there is one).
    std::optional<QString> lastProject;
    // "Ver la QSL entera": the whole card fitted into the window rather than full size.
    bool fitWholeCard = true;

    bool operator==(const Settings&) const = default;
};

// Reads "miConfig.ini". A key ("MemADIF=", "MemCabrillo=", "MemImagen=", "MemProyecto=",
// "VerQSLEntera=") is found anywhere in a line and the value is the line with every copy of
// the key removed; the last line wins. Values no line names, and all of them when the file
// cannot be read, keep theirs; so does the view for a value other than "0" or "1".
void ReadSettings(const QString& path, Settings& settings);

// Writes "MemADIF=", "MemCabrillo=", "MemProyecto=" (when known) and "VerQSLEntera=" (the
// picture folder is read but never written), CR LF, atomically.
bool WriteSettings(const QString& path, const Settings& settings, QString* error = nullptr);

} // namespace zavazo
