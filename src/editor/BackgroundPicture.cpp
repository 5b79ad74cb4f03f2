#include "editor/BackgroundPicture.h"

#include "design/ProjectFile.h"
#include "editor/DesignDocument.h"
#include "files/AtomicSave.h"
#include "files/InputFile.h"
#include "files/ProgramFolder.h"
#include "files/TextFile.h"
#include "platform/Platform.h"
#include "render/CardSurface.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace zavazo {

namespace {

// The measuring box of the window: 329 x 441 pixels outside, a 2-pixel border inside.
constexpr double kMeasureInnerWidth = 325;
constexpr double kMeasureInnerHeight = 437;

constexpr int kMaxWidth = 2000;
constexpr int kMinWidth = 1000;
constexpr double kMaxFitFactor = 1.3;

QString shownName(const QString& path)
{
    return fileNamePart(path).left(1000);
}

QString sizeText(const BackgroundMeasure& m)
{
    return QString::number(m.width, 'f', 0) + u'x' + QString::number(m.height, 'f', 0)
        + QStringLiteral("px");
}

// The copy into "Fondos" is skipped when the chosen file is the one there already. The
// comparison ignores letter case, as it always has; on a case-sensitive file system that is
// only safe when the file in "Fondos" is really there.
bool alreadyInBackgrounds(const QString& chosen, const QString& target)
{
    const QFileInfo chosenInfo(chosen);
    const QFileInfo targetInfo(target);
    if (targetInfo.exists() && chosenInfo.canonicalFilePath() == targetInfo.canonicalFilePath())
        return true;
    return chosen.toUpper() == target.toUpper() && targetInfo.isFile();
}

bool copyReplacing(const QString& from, const QString& to, QString* error)
{
    const auto bytes = ReadInputFile(from, kMaxPictureFileSize, error);
    return bytes && SaveFileAtomically(to, *bytes, SaveMode::Durable, error);
}

} // namespace

BackgroundMeasure MeasureBackground(QSize pixels)
{
    BackgroundMeasure m;
    m.width = pixels.width();
    m.height = pixels.height();
    if (m.width <= 0 || m.height <= 0)
        return m;
    m.ratio = static_cast<int>(std::nearbyint(m.width / m.height));
    const double sx = kMeasureInnerWidth / m.width;
    const double sy = kMeasureInnerHeight / m.height;
    m.fitFactor = sy >= sx ? sx : sy;
    return m;
}

BackgroundVerdict ValidateBackground(const QString& path, Platform& platform, QString* error)
{
    QString reason;
    QString damage;
    const QImage picture = CardSurface::readPicture(path, &reason, nullptr, &damage);
    if (picture.isNull()) {
        if (error)
            *error = reason;
        return BackgroundVerdict::Unreadable;
    }
    // A picture cut short is grey where it ends: the user hears of it before it goes on
    // every card, and may still keep it.
    if (!damage.isEmpty())
        platform.warn(damage);
    const BackgroundMeasure m = MeasureBackground(picture.size());
    const QString name = shownName(path);
    if (m.ratio <= 1) {
        platform.showAspectWarning(QStringLiteral("La imágen ") + name
            + QStringLiteral(" tiene\r\nrelación ancho/alto: ") + QString::number(m.ratio)
            + QStringLiteral("\r\ndebe tener una relación aproximada de 1.55, sino queda deformada "
                             "al llevarla a 14x9 que es el tamaño estandatizado para las QSLs"));
        return BackgroundVerdict::Rejected;
    }
    if (m.width > kMaxWidth) {
        platform.warn(QStringLiteral("La imágen: ") + name
            + QStringLiteral("\r\nes demasiado grande: ") + sizeText(m)
            + QStringLiteral("\r\nMáximo admitido: 2000x1500px, intente reducir su definición!"));
        return BackgroundVerdict::Rejected;
    }
    if (m.width <= kMinWidth || m.fitFactor >= kMaxFitFactor) {
        platform.warn(QStringLiteral("La imágen: ") + name
            + QStringLiteral("\r\nes demasiado pequeña: ") + sizeText(m)
            + QStringLiteral("\r\nMínimo admitido: 1000x700px"));
        return BackgroundVerdict::Rejected;
    }
    return BackgroundVerdict::Accepted;
}

bool ChooseBackground(DesignDocument& document, Platform& platform, const ProgramFolder& folder,
    QString& lastImageFolder)
{
    FileDialogRequest request;
    request.initialFolder = lastImageFolder;
    request.filter = QStringLiteral("Imágenes (*.jpg, *.bmp, *.gif)|*.jpg;*.bmp;*.gif");
    const FileDialogResult chosen = platform.openFile(request);
    if (!chosen.accepted)
        return false;

    const QString title
        = chosen.fileName.isEmpty() ? fileNamePart(chosen.fullPath) : chosen.fileName;
    const QString target = folder.backgroundsFolder() + u'/' + title;
    QString error;
    if (!alreadyInBackgrounds(chosen.fullPath, target)
        && !copyReplacing(chosen.fullPath, target, &error)) {
        platform.error(QStringLiteral("No se pudo copiar la imágen ") + chosen.fullPath
            + QStringLiteral(" a ") + target + QStringLiteral(": ") + error);
        return false;
    }

    const BackgroundVerdict verdict = ValidateBackground(target, platform, &error);
    if (verdict == BackgroundVerdict::Unreadable) {
        platform.error(QStringLiteral("No se puede leer la imágen ") + shownName(target)
            + QStringLiteral(": ") + error);
        return false;
    }
    lastImageFolder = chosen.fullPath;
    if (verdict == BackgroundVerdict::Accepted)
        document.setBackground(target);

    // The project is written at once, with the new picture or the old one. Without a project
    // there is no file to write; a save that fails has said so and leaves the design unsaved.
    document.setPendingNew(false);
    if (!document.projectName().isEmpty()
        && SaveProject(
            document.design(), projectFilePath(folder, document.projectName()), platform))
        document.markSaved();
    return true;
}

} // namespace zavazo
