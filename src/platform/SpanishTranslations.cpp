#include "platform/SpanishTranslations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

namespace zavazo {

namespace {

const QString kTranslatorName = QStringLiteral("zavazo-qtbase-es");

} // namespace

bool InstallSpanishTranslations(QCoreApplication& app)
{
    if (app.findChild<QTranslator*>(kTranslatorName, Qt::FindDirectChildrenOnly))
        return true;

    // Qt's own folder first; a "translations" folder beside the program serves a copy
    // shipped without Qt's packages.
    const QStringList folders = {
        QLibraryInfo::path(QLibraryInfo::TranslationsPath),
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations")),
    };
    auto* translator = new QTranslator(&app);
    translator->setObjectName(kTranslatorName);
    for (const QString& folder : folders) {
        if (translator->load(QStringLiteral("qtbase_es"), folder)) {
            app.installTranslator(translator);
            return true;
        }
    }
    delete translator;
    return false;
}

} // namespace zavazo
