#pragma once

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
// as Unreadable with the reason in *error. A JPEG read with damage (cut short) is warned
// about first, then checked like any other.
BackgroundVerdict ValidateBackground(
    const QString& path, Platform& platform, QString* error = nullptr);

// "Elegir Imágen": the picture dialog (starting at `lastImageFolder`), the copy into
// "Fondos" (none when the picture already lies there), the checks, then the picture adopted
// (one undo step) or the old one kept, and the project saved with it. A cancelled dialog
// changes nothing; a copy that fails or a picture that cannot be read is said in a message
// and leaves the design, the undo history and `lastImageFolder` as they were. True when
// a picture was chosen and checked (accepted or not).
bool ChooseBackground(DesignDocument& document, Platform& platform, const ProgramFolder& folder,
    QString& lastImageFolder);

} // namespace zavazo
