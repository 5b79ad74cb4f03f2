#pragma once

#include <QString>
#include <QStringList>

namespace zavazo {

// The folder that holds the program's files: projects in "MisQSLs", pictures in "Fondos",
// cards in "Salida", the settings file and the diagnostic log. Paths never end in "/".
class ProgramFolder {
public:
    ProgramFolder() = default;
    explicit ProgramFolder(QString root)
        : m_root(std::move(root))
    {
    }

    // $ZAVAZO_HOME when set; else the executable's folder when it is writable and the
    // program is not installed; else the per-user data folder ("~/.local/share/zavazo").
    // Needs a QCoreApplication for the last two.
    static ProgramFolder locate();

    // The rule of locate() over what it found: the variable's value ("" when unset), the
    // executable's folder, whether it can be written, whether the program runs installed
    // (see isInstalledLayout) and the per-user data folder. An installed program never
    // writes beside its executables, even where it could (as root, or in a prefix of the
    // user's own).
    static QString choose(const QString& homeVariable, const QString& executableFolder,
        bool executableFolderWritable, bool installed, const QString& userDataFolder);

    // True when "../share/zavazo" is beside the executable's folder, as an install leaves it.
    static bool isInstalledLayout(const QString& executableFolder);

    // The per-user data folder, "zavazo" in $XDG_DATA_HOME (by default ~/.local/share).
    static QString userDataFolder();

    // The installed data folders, where the help document is looked for when the program
    // folder has none: "../share/zavazo" beside the executable, then "zavazo" in each of
    // the system's data folders ($XDG_DATA_DIRS). Needs a QCoreApplication.
    static QStringList installedDataFolders();

    // Creates "MisQSLs", "Fondos" and "Salida" where they are missing.
    bool ensureFolders(QString* error = nullptr) const;

    const QString& root() const { return m_root; }
    QString file(const QString& name) const { return m_root + u'/' + name; }
    QString projectsFolder() const { return file(QStringLiteral("MisQSLs")); }
    QString backgroundsFolder() const { return file(QStringLiteral("Fondos")); }
    QString outputFolder() const { return file(QStringLiteral("Salida")); }
    QString settingsFile() const { return file(QStringLiteral("miConfig.ini")); }
    QString debugLogFile() const { return file(QStringLiteral("KVQSLsDebug.txt")); }
    QString helpFile() const { return file(QStringLiteral("AyudaKVQSLs.pdf")); }

private:
    QString m_root;
};

// The file-name part of a path: what follows the last "/" or "\", so that paths written
// on Windows give their file name here too.
QString fileNamePart(const QString& path);

} // namespace zavazo
