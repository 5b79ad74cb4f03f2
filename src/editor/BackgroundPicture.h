#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

namespace zavazo {

class DesignDocument;
class Platform;
class ProgramFolder;

// The measurements of a background picture the checks go by. The picture is measured as it
// would be fitted into the window's fixed measuring box (329 x 441 pixels less its border).
struct BackgroundMeasure {
    double width = 0;
    double height = 0;
    // width / height rounded to the nearest whole number, ties to even (1.5 gives 2).
    int ratio = 0;
    double fitFactor = 0;
};

BackgroundMeasure MeasureBackground(QSize pixels);

enum class BackgroundVerdict { Accepted, Rejected, Unreadable };

// The three checks of a background, in this order: the proportion (a rounded ratio below
// 1.5 opens the aspect warning), too wide (over 2000 pixels), too small (1000 pixels wide or
// less). A rejection has shown its warning; an unreadable file shows nothing and comes back
// as Unreadable with the reason in *error. A JPEG read with damage (cut short) is checked
// like any other; the window tells of the damage when it draws it. No way out is offered here: this
// is the check of a project's picture as it is opened.
BackgroundVerdict ValidateBackground(
    const QString& path, Platform& platform, QString* error = nullptr);

// The shape of a QSL card, 14 x 9 cm; fitted copies are cut to it.
inline constexpr double kCardAspect = 14.0 / 9.0;
// The widest a background may be, and the width a fitted copy is scaled down to.
inline constexpr int kMaxBackgroundWidth = 2000;
// The largest rectangle of the card's shape inside a picture of `size`, centred.
QRect CardFrameFor(QSize size);
// `picture` cut to `frame` (kept inside the picture) and, when wider than 2000 pixels,
// scaled down smoothly to 2000 pixels wide.
QImage FitBackground(const QImage& picture, const QRect& frame);
// The quality of the fitted copies: above the cards' 80, as every card encodes them again.
inline constexpr int kFittedJpegQuality = 90;

// "Elegir Imagen": the picture dialog (starting at `lastImageFolder`), the checks on the
// chosen file, then the copy into "Fondos" and the picture adopted as one undo step, an
// unsaved change like any other edit (the project file is written by "Guardar QSL").
// A picture that fails on its shape (and is wide enough to cut) or only on its width is
// offered "Ajustar": a copy cut to the card's shape with the fit window's frame (shape) or
// only scaled down (width), written into "Fondos" as NAME_ajustada.jpg; the chosen file is
// never changed. Nothing is ever replaced in "Fondos": a file of the same name and bytes is
// used as it is, another one gets a free name (NAME_2.jpg, NAME_3.jpg ...). A picture already
// in "Fondos" is used where it lies.
// A cancelled dialog, a rejected picture or a declined fit changes nothing but
// `lastImageFolder`; a copy that fails or a picture that cannot be read is said in a message
// and leaves the design, the undo history and `lastImageFolder` as they were. True when a
// picture was chosen and checked (accepted or not).
bool ChooseBackground(DesignDocument& document, Platform& platform, const ProgramFolder& folder,
    QString& lastImageFolder);

} // namespace zavazo
