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

    // $ZAVAZO_HOME when set, else the per-user data folder ("~/.local/share/zavazo"): the
    // same folder whether the program runs from its build folder, from scripts/run.sh or
    // installed, so a user's projects are never split between folders. Needs a
    // QCoreApplication.
    static ProgramFolder locate();

    // The rule of locate(): the variable's value ("" when unset) made absolute, else the
    // per-user data folder.
    static QString choose(const QString& homeVariable, const QString& userDataFolder);

    // True when "../share/zavazo" is beside the executable's folder, as an install leaves it.
    static bool isInstalledLayout(const QString& executableFolder);

    // The build tree's data folder ("../data" beside an executable of a CMake build folder,
    // which holds CMakeCache.txt), where the help document is made; "" elsewhere.
    static QString buildTreeDataFolder(const QString& executableFolder);

    // The per-user data folder, "zavazo" in $XDG_DATA_HOME (by default ~/.local/share).
    static QString userDataFolder();

    // The data folders where the help document is looked for when the program folder has
    // none: "../share/zavazo" beside an installed executable, or the build tree's data
    // folder beside one run from its build folder; then "zavazo" in each of the system's
    // data folders ($XDG_DATA_DIRS). Needs a QCoreApplication.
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
QString FileNamePart(const QString& path);

} // namespace zavazo
