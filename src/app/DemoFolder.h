#pragma once

#include <QImage>
#include <QString>

namespace zavazo {

class ProgramFolder;

// A background picture drawn by the program itself: sky, sun, hills and an antenna tower,
// in the proportion the editor admits.
QImage DrawDemoBackground(int width = 1600, int height = 1000);

// Fills a program folder with a ready example: "Fondos/EJEMPLO.jpg" and the project
// "MisQSLs/EJEMPLO.QSL" for the call "N0CALL". Files already there are left alone.
bool MakeDemoFolder(const ProgramFolder& folder, QString* error = nullptr);

} // namespace zavazo
