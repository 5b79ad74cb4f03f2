#pragma once

// What the fuzz targets share: a Qt application (fonts and the offscreen platform, once per
// process) and a program folder of their own, made on first use.

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

#include "files/ProgramFolder.h"
#include "platform/Platform.h"
#include "render/DesignRenderer.h"

namespace zavazo::fuzz {

// Starts the offscreen application and registers the program's fonts, once.
void StartQt();

// A program folder in a temporary folder that lives as long as the process, with the
// example project and its picture when `withDemo` (which starts Qt).
const ProgramFolder& Folder(bool withDemo);

// Messages and questions of the code under test go nowhere; questions get their default.
Platform& QuietPlatform();
// One renderer for the whole run (after StartQt, which it calls), as a program keeps one.
DesignRenderer& Renderer();

QByteArray Bytes(const std::uint8_t* data, std::size_t size);

// Writes the bytes into a file of the folder and returns its path.
QString WriteInput(const QString& path, const QByteArray& bytes);

} // namespace zavazo::fuzz
