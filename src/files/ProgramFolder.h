#pragma once

#include <QString>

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

    // $ZAVAZO_HOME when set; else the executable's folder when it is writable; else the
    // per-user data folder. Needs a QCoreApplication for the last two.
    static ProgramFolder locate();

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
