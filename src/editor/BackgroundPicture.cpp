#include "editor/BackgroundPicture.h"

#include "design/Numbers.h"
#include "design/ProjectFile.h"
#include "editor/DesignDocument.h"
#include "files/AtomicSave.h"
#include "files/InputFile.h"
#include "files/ProgramFolder.h"
#include "files/TextFile.h"
#include "platform/Platform.h"
#include "render/CardSurface.h"
#include "render/JpegOutput.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace zavazo {

namespace {

// The measuring box of the window: 329 x 441 pixels outside, a 2-pixel border inside.
constexpr double kMeasureInnerWidth = 325;
constexpr double kMeasureInnerHeight = 437;

constexpr int kMinWidth = 1000;
constexpr double kMaxFitFactor = 1.3;

QString ShownName(const QString& path)
{
    return FileNamePart(path).left(1000);
}

QString SizeText(const BackgroundMeasure& m)
{
    return QString::number(m.width, 'f', 0) + u'x' + QString::number(m.height, 'f', 0)
        + QStringLiteral("px");
}

// The size a cut of `cut` pixels ends up with: no wider than 2000 pixels, shape kept.
QSize FittedSize(QSize cut)
{
    if (cut.width() <= kMaxBackgroundWidth)
        return cut;
    return QSize(kMaxBackgroundWidth,
        std::max(1, int(std::lround(double(cut.height()) * kMaxBackgroundWidth / cut.width()))));
}

bool TooSmall(const BackgroundMeasure& m)
{
    return m.width <= kMinWidth || m.fitFactor >= kMaxFitFactor;
}

void WarnTooSmall(const BackgroundMeasure& m, const QString& name, Platform& platform)
{
    platform.warn(QStringLiteral("La imagen: ") + name
        + QStringLiteral("\r\nes demasiado pequeña: ") + SizeText(m)
        + QStringLiteral("\r\nMínimo admitido: 1000x700px"));
}

// What the checks of a picture came to.
enum class CheckOutcome {
    Accepted,
    Rejected,
    // The user took the way out: cut to the card's shape with the frame, or only scale down.
    FitWithFrame,
    FitByScaling,
};

// The checks of ValidateBackground on a picture already read. With `offerFit`, the aspect
// warning and the too-wide message carry "Ajustar" where a fitted copy would pass.
CheckOutcome CheckPicture(
    const QImage& picture, const QString& name, Platform& platform, bool offerFit)
{
    const BackgroundMeasure m = MeasureBackground(picture.size());
    if (m.ratio <= 1) {
        // The ratio itself, not its rounding: "1" told nobody how far off a photo was.
        const QString ratio = DecimalText(m.width / m.height, 2);
        const QString message = QStringLiteral("La imagen ") + name
            + QStringLiteral(" tiene\r\nrelación ancho/alto: ") + ratio
            + QStringLiteral(
                "\r\ndebe tener una relación aproximada de 1,55; si no, queda deformada "
                "al llevarla a 14x9 que es el tamaño estandarizado para las QSLs");
        const BackgroundMeasure cut
            = MeasureBackground(FittedSize(CardFrameFor(picture.size()).size()));
        const bool canFit = offerFit && !TooSmall(cut);
        if (platform.showAspectWarning(message, canFit) == Answer::Fit && canFit)
            return CheckOutcome::FitWithFrame;
        // No copy cut from it would be large enough either: say so, or the missing
        // "Ajustar" is a riddle.
        if (offerFit && !canFit)
            WarnTooSmall(m, name, platform);
        return CheckOutcome::Rejected;
    }
    if (m.width > kMaxBackgroundWidth) {
        const MessageBox box { QStringLiteral("La imagen: ") + name
                + QStringLiteral("\r\nes demasiado grande: ") + SizeText(m)
                + QStringLiteral(
                    "\r\nMáximo admitido: 2000x1500px, ¡intente reducir su definición!"),
            MessageIcon::Exclamation, offerFit ? MessageButtons::FitCancel : MessageButtons::Ok,
            Answer::Fit };
        if (platform.showMessage(box) == Answer::Fit && offerFit)
            return CheckOutcome::FitByScaling;
        return CheckOutcome::Rejected;
    }
    if (TooSmall(m)) {
        WarnTooSmall(m, name, platform);
        return CheckOutcome::Rejected;
    }
    return CheckOutcome::Accepted;
}

// True when `chosen` lies in "Fondos" itself, whatever path led to it.
bool InBackgroundsFolder(const QString& chosen, const ProgramFolder& folder)
{
    const QString backgrounds = QDir(folder.backgroundsFolder()).canonicalPath();
    return !backgrounds.isEmpty() && QFileInfo(chosen).canonicalPath() == backgrounds;
}

bool SameBytes(const QString& path, const QByteArray& bytes)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.size() != bytes.size())
        return false;
    QString ignored;
    const auto existing = ReadInputFile(path, kMaxPictureFileSize, &ignored);
    return existing && *existing == bytes;
}

// Puts `bytes` into "Fondos" as `name`, or as NAME_2.ext, NAME_3.ext ... when a different
// file holds the name. A file there with the same bytes is used as it is; no other file is
// ever replaced. Names are compared regardless of letter case, so that "FARO.JPG" does not
// stand beside "faro.jpg" as a different picture. The full path, or "" with the reason in
// *error.
QString PlaceInBackgrounds(
    const ProgramFolder& folder, const QString& name, const QByteArray& bytes, QString* error)
{
    const QDir backgrounds(folder.backgroundsFolder());
    const QStringList present = backgrounds.entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    const QFileInfo nameInfo(name);
    const QString base = nameInfo.completeBaseName();
    const QString suffix = nameInfo.suffix().isEmpty() ? QString() : u'.' + nameInfo.suffix();
    // Every taken name rules out at most one candidate, so a free one comes.
    for (qsizetype n = 1;; ++n) {
        const QString candidate = n == 1 ? name : base + u'_' + QString::number(n) + suffix;
        bool taken = false;
        for (const QString& entry : present) {
            if (entry.compare(candidate, Qt::CaseInsensitive) != 0)
                continue;
            if (SameBytes(backgrounds.filePath(entry), bytes))
                return backgrounds.filePath(entry);
            taken = true;
        }
        if (taken)
            continue;
        const QString target = backgrounds.filePath(candidate);
        if (!SaveFileAtomically(target, bytes, SaveMode::Durable, error))
            return {};
        return target;
    }
}

// How the camera says its photo is to be turned: a phone stores what the sensor saw and
// writes the turn in EXIF, and the ham expects the photo as the phone's gallery shows it.
QImageIOHandler::Transformations ExifTurn(const QString& path)
{
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    return reader.transformation();
}

// `picture` as EXIF's `turn` shows it: mirrored or flipped first, then turned a quarter
// clockwise, as the EXIF orientations are defined.
QImage TurnedUpright(const QImage& picture, QImageIOHandler::Transformations turn)
{
    QImage upright = picture.mirrored(turn.testFlag(QImageIOHandler::TransformationMirror),
        turn.testFlag(QImageIOHandler::TransformationFlip));
    if (turn.testFlag(QImageIOHandler::TransformationRotate90))
        upright = upright.transformed(QTransform().rotate(90));
    return upright;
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
    // A picture cut short is grey where it ends: the window's redraw tells the user of it,
    // once, when it draws the picture.
    const QImage picture = CardSurface::readPicture(path, &reason);
    if (picture.isNull()) {
        if (error)
            *error = reason;
        return BackgroundVerdict::Unreadable;
    }
    return CheckPicture(picture, ShownName(path), platform, false) == CheckOutcome::Accepted
        ? BackgroundVerdict::Accepted
        : BackgroundVerdict::Rejected;
}

QRect CardFrameFor(QSize size)
{
    if (size.isEmpty())
        return {};
    int width = size.width();
    int height = std::max(1, int(std::lround(width / kCardAspect)));
    if (height > size.height()) {
        height = size.height();
        width = std::clamp(int(std::lround(height * kCardAspect)), 1, size.width());
    }
    return QRect((size.width() - width) / 2, (size.height() - height) / 2, width, height);
}

QImage FitBackground(const QImage& picture, const QRect& frame)
{
    const QImage cut = picture.copy(frame.intersected(picture.rect()));
    const QSize size = FittedSize(cut.size());
    if (cut.isNull() || size == cut.size())
        return cut;
    return cut.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

bool ChooseBackground(DesignDocument& document, Platform& platform, const ProgramFolder& folder,
    QString& lastImageFolder)
{
    FileDialogRequest request;
    request.initialFolder = lastImageFolder;
    request.filter = QStringLiteral(
        "Imágenes (*.jpg, *.jpeg, *.png, *.bmp, *.gif)|*.jpg;*.jpeg;*.png;*.bmp;*.gif");
    const FileDialogResult chosen = platform.openFile(request);
    if (!chosen.accepted)
        return false;

    const QString title
        = chosen.fileName.isEmpty() ? FileNamePart(chosen.fullPath) : chosen.fileName;
    const QString name = ShownName(chosen.fullPath);

    // The chosen file is checked where it lies; only a picture that passed (or its fitted
    // copy) goes into "Fondos".
    // A picture cut short is told by the window's redraw once it is adopted.
    QString error;
    QImage picture = CardSurface::readPicture(chosen.fullPath, &error);
    if (picture.isNull()) {
        platform.error(
            QStringLiteral("No se puede leer la imagen ") + name + QStringLiteral(": ") + error);
        return false;
    }
    // A photo the camera stored turned is taken upright. Only here, where a picture is
    // chosen: "Fondos" then holds it upright, and the backgrounds of saved projects are
    // drawn as they always were.
    const QImageIOHandler::Transformations turn = ExifTurn(chosen.fullPath);
    if (turn != QImageIOHandler::TransformationNone)
        picture = TurnedUpright(picture, turn);

    const CheckOutcome outcome = CheckPicture(picture, name, platform, true);
    QString adopted;
    switch (outcome) {
    case CheckOutcome::Rejected:
        lastImageFolder = chosen.fullPath;
        return true;
    case CheckOutcome::Accepted:
        if (turn != QImageIOHandler::TransformationNone) {
            const QByteArray jpeg = EncodeJpeg(picture, kFittedJpegQuality, &error);
            if (!jpeg.isEmpty()) {
                adopted = PlaceInBackgrounds(folder,
                    QFileInfo(title).completeBaseName() + QStringLiteral("_girada.jpg"), jpeg,
                    &error);
            }
        } else if (InBackgroundsFolder(chosen.fullPath, folder)) {
            adopted = folder.backgroundsFolder() + u'/' + QFileInfo(chosen.fullPath).fileName();
        } else {
            const auto bytes = ReadInputFile(chosen.fullPath, kMaxPictureFileSize, &error);
            if (bytes)
                adopted = PlaceInBackgrounds(folder, title, *bytes, &error);
        }
        if (adopted.isEmpty()) {
            platform.error(QStringLiteral("No se pudo copiar la imagen ") + chosen.fullPath
                + QStringLiteral(" a ") + folder.backgroundsFolder() + QStringLiteral(": ")
                + error);
            return false;
        }
        break;
    case CheckOutcome::FitWithFrame:
    case CheckOutcome::FitByScaling: {
        QRect frame = picture.rect();
        if (outcome == CheckOutcome::FitWithFrame) {
            const std::optional<QRect> moved
                = platform.chooseFitFrame(picture, CardFrameFor(picture.size()));
            if (!moved) {
                lastImageFolder = chosen.fullPath;
                return true;
            }
            frame = *moved;
        }
        const QImage fitted = FitBackground(picture, frame);
        const QString fittedName
            = QFileInfo(title).completeBaseName() + QStringLiteral("_ajustada.jpg");
        // A frame that came back cut or misshapen is checked like any picture.
        if (fitted.isNull()
            || CheckPicture(fitted, fittedName, platform, false) != CheckOutcome::Accepted) {
            lastImageFolder = chosen.fullPath;
            return true;
        }
        const QByteArray jpeg = EncodeJpeg(fitted, kFittedJpegQuality, &error);
        if (!jpeg.isEmpty())
            adopted = PlaceInBackgrounds(folder, fittedName, jpeg, &error);
        if (adopted.isEmpty()) {
            platform.error(QStringLiteral("No se pudo guardar la imagen ajustada en ")
                + folder.backgroundsFolder() + QStringLiteral(": ") + error);
            return false;
        }
        break;
    }
    }

    lastImageFolder = chosen.fullPath;
    document.setBackground(adopted);
    return true;
}

} // namespace zavazo
