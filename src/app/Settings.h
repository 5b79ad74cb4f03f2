#pragma once

#include <QDir>
#include <QString>

namespace zavazo {

// The three folders the file dialogs remember. They start at the user's home folder (the
// earlier program started them at "C:\").
struct Settings {
    QString lastAdifFolder = QDir::homePath();
    QString lastCabrilloFolder = QDir::homePath();
    QString lastImageFolder = QDir::homePath();

    bool operator==(const Settings&) const = default;
};

// Reads "miConfig.ini". A key ("MemADIF=", "MemCabrillo=", "MemImagen=") is found anywhere
// in a line and the value is the line with every copy of the key removed; the last line
// wins. Folders no line names, and all of them when the file cannot be read, keep their
// values.
void ReadSettings(const QString& path, Settings& settings);

// Writes exactly two lines, "MemADIF=" and "MemCabrillo=" (the picture folder is read but
// never written), CR LF, atomically.
bool WriteSettings(const QString& path, const Settings& settings, QString* error = nullptr);

} // namespace zavazo
