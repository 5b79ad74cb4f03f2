#pragma once

#include <QString>

namespace zavazo {

// Registers the fonts the designs rely on that do not live in fontconfig's folders
// ("Tahoma" and "Fixedsys" of Debian's fonts-wine). Call once after the application object
// exists; later calls do nothing.
void registerProgramFonts();

// The family actually used for a face a design names. "Trebuchet MS", the face of the QSO
// box, has no free clone; it is drawn with Open Sans, a humanist sans that the set-up
// installs.
QString resolveFontFamily(const QString& face);

} // namespace zavazo
