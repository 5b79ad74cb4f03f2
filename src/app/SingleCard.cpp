#include "app/SingleCard.h"

#include "files/ProgramFolder.h"
#include "platform/Platform.h"
#include "qso/OutputNames.h"
#include "render/JpegOutput.h"

#include <QDir>
#include <QFileInfo>

namespace zavazo {

bool MakeCardFromForm(const QImage& card, const QString& pendingCall, const ProgramFolder& folder,
    Platform& platform, QString* savedPath)
{
    FileDialogRequest request;
    request.initialFolder = folder.outputFolder();
    // No entry accepted since the last save: no name, rather than the "_" an empty call
    // would make.
    if (!pendingCall.isEmpty())
        request.proposedName = EntryFormProposedName(pendingCall);
    request.filter = QStringLiteral("JPEG (*.jpg, *.jpeg)|*.jpg;*.jpeg");
    request.title = QStringLiteral("Selecciona un directorio donde guardar la QSL");

    QString path;
    QString name;
    for (;;) {
        const FileDialogResult chosen = platform.saveFile(request);
        if (!chosen.accepted || chosen.fullPath.isEmpty())
            return false;
        path = chosen.fullPath;
        name = chosen.fileName.isEmpty() ? FileNamePart(path) : chosen.fileName;
        // The dialog sets no extension of its own, and a card named "EA1ABC" would open as
        // nothing on most desktops.
        if (!path.endsWith(QStringLiteral(".jpg"), Qt::CaseInsensitive)
            && !path.endsWith(QStringLiteral(".jpeg"), Qt::CaseInsensitive)) {
            path += QStringLiteral(".jpg");
            name += QStringLiteral(".jpg");
        }
        // Any file is asked about before it is replaced, not only those of "Salida": a card
        // saved by mistake over another picture would be lost for good.
        if (!QFileInfo::exists(path))
            break;
        const QString shown = QDir::toNativeSeparators(path);
        if (platform.ask(shown + QStringLiteral(" ya existe, ¿sobregraba?")) == Answer::Yes)
            break;
    }

    platform.setBusyPointer(true);
    QString error;
    const bool written = SaveJpeg(card, path, kCardJpegQuality, CardWrite::Durable, &error);
    platform.setBusyPointer(false);
    if (!written) {
        platform.error(QStringLiteral("No se pudo guardar la QSL en: ")
            + QDir::toNativeSeparators(path) + QStringLiteral("\n") + error);
        return false;
    }
    if (savedPath)
        *savedPath = path;
    if (platform.ask(QStringLiteral("¡QSL ") + name + QStringLiteral(" guardada!")
            + QStringLiteral("\n\n¿Desea verla?"))
        == Answer::Yes)
        platform.openWithDesktop(path);
    return true;
}

} // namespace zavazo
