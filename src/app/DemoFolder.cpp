/*
 * Builds the example a fresh program folder starts with. DrawDemoBackground paints a picture with
 * QPainter, and MakeDemoFolder encodes it as JPEG, saves it atomically in the backgrounds folder,
 * then saves a project that points at that picture. Each file is made only when absent, so running
 * it again over a filled folder changes nothing. The picture is checked and written before the
 * project, which names its path.
 */
#include "app/DemoFolder.h"

#include "design/ProjectFile.h"
#include "design/QslDesign.h"
#include "files/AtomicSave.h"
#include "files/ProgramFolder.h"
#include "platform/ConsolePlatform.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace zavazo {

QImage DrawDemoBackground(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);

    QLinearGradient sky(0, 0, 0, height);
    sky.setColorAt(0.0, QColor(18, 44, 110));
    sky.setColorAt(0.55, QColor(90, 150, 210));
    sky.setColorAt(1.0, QColor(250, 200, 140));
    painter.fillRect(image.rect(), sky);

    // The sun's radius is 0.16 of the height, centred 78% across and 30% down; its outer stop is
    // transparent so the disc fades into the sky.
    QRadialGradient sun(width * 0.78, height * 0.30, height * 0.16);
    sun.setColorAt(0.0, QColor(255, 250, 220));
    sun.setColorAt(0.6, QColor(255, 214, 120));
    sun.setColorAt(1.0, QColor(255, 214, 120, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(sun);
    painter.drawEllipse(QPointF(width * 0.78, height * 0.30), height * 0.16, height * 0.16);

    const QColor hillColors[] = { QColor(60, 110, 70), QColor(40, 85, 55), QColor(28, 62, 40) };
    // Three hill layers are drawn back to front, each lower and darker, so the nearer ones cover
    // the farther. With height 1000 the bases sit at 620, 700 and 780, and each of the nine crest
    // points rises 0, 50 or 100 above its base as (i + layer) % 3 cycles, shifted per layer so the
    // crests do not line up.
    for (int layer = 0; layer < 3; ++layer) {
        QPainterPath hill;
        const double base = height * (0.62 + 0.08 * layer);
        hill.moveTo(0, height);
        hill.lineTo(0, base);
        for (int i = 0; i <= 8; ++i) {
            const double x = width * i / 8.0;
            const double y = base - height * 0.05 * ((i + layer) % 3);
            hill.quadTo(x - width / 16.0, y - height * 0.04, x, y);
        }
        hill.lineTo(width, height);
        hill.closeSubpath();
        painter.setBrush(hillColors[layer]);
        painter.drawPath(hill);
    }

    // A lattice tower with a beam on top, standing on the nearest hill.
    const double towerX = width * 0.12;
    const double foot = height * 0.74;
    const double top = height * 0.30;
    // The line width scales with the picture but is at least 2: a 1600-wide image gives 3.2.
    painter.setPen(QPen(QColor(30, 30, 40), std::max(2.0, width / 500.0)));
    painter.setBrush(Qt::NoBrush);
    const double halfBase = width * 0.025;
    painter.drawLine(QPointF(towerX - halfBase, foot), QPointF(towerX, top));
    painter.drawLine(QPointF(towerX + halfBase, foot), QPointF(towerX, top));
    // Seven rungs between foot and top, narrowing linearly: at 1600 wide the base half-width is
    // 40, and rung 4 (t = 0.5) spans 20 either side.
    for (int i = 1; i < 8; ++i) {
        const double t = i / 8.0;
        const double y = foot + (top - foot) * t;
        const double half = halfBase * (1 - t);
        painter.drawLine(QPointF(towerX - half, y), QPointF(towerX + half, y));
    }
    const double beamY = top - height * 0.02;
    painter.drawLine(QPointF(towerX, top), QPointF(towerX, beamY));
    painter.drawLine(QPointF(towerX - width * 0.06, beamY), QPointF(towerX + width * 0.06, beamY));
    // Five short uprights along the beam, 0.025 of the width apart (40 px at 1600 wide), centred
    // on the mast.
    for (int i = -2; i <= 2; ++i) {
        const double x = towerX + i * width * 0.025;
        painter.drawLine(QPointF(x, beamY - height * 0.03), QPointF(x, beamY + height * 0.03));
    }
    painter.end();
    return image;
}

bool MakeDemoFolder(const ProgramFolder& folder, QString* error)
{
    if (!folder.ensureFolders(error))
        return false;

    const QString picture = folder.backgroundsFolder() + QStringLiteral("/EJEMPLO.jpg");
    if (!QFileInfo::exists(picture)) {
        // Encoded in memory and saved whole: a picture cut short by a full disk would be
        // taken as already there by every later run.
        QBuffer jpeg;
        // The buffer must be open for writing before the writer can encode into it.
        jpeg.open(QIODevice::WriteOnly);
        QImageWriter writer(&jpeg, "jpeg");
        writer.setQuality(92);
        QString reason;
        const bool encoded = writer.write(DrawDemoBackground());
        // A failed write gives no reason of its own here, so one is supplied for the message.
        if (!encoded)
            reason = QStringLiteral("No se pudo codificar la imagen");
        // Short-circuit: a picture that failed to encode is never saved.
        if (!encoded || !SaveFileAtomically(picture, jpeg.data(), SaveMode::Durable, &reason)) {
            if (error)
                *error = QStringLiteral("No se pudo escribir %1: %2").arg(picture, reason);
            return false;
        }
    }

    const QString project = folder.projectsFolder() + QStringLiteral("/EJEMPLO.QSL");
    // An existing project is left as it is, even if it names another picture.
    if (QFileInfo::exists(project))
        return true;

    QslDesign design;
    design.setImagePath(picture);
    design.item(ItemKind::Call).text = QStringLiteral("N0CALL");
    design.item(ItemKind::Call).x = QStringLiteral("600");
    design.item(ItemKind::Call).y = QStringLiteral("300");
    design.item(ItemKind::Nombres).text = QStringLiteral("Operador de Ejemplo");
    design.item(ItemKind::Nombres).x = QStringLiteral("7500");
    design.item(ItemKind::Nombres).y = QStringLiteral("3300");
    design.item(ItemKind::Domicilio).text = QStringLiteral("Calle del Dipolo 73, Ciudad");
    design.item(ItemKind::Domicilio).x = QStringLiteral("7500");
    design.item(ItemKind::Domicilio).y = QStringLiteral("4500");
    design.item(ItemKind::Otro).text = QStringLiteral("Grid FF00aa");
    design.item(ItemKind::Otro).x = QStringLiteral("7500");
    design.item(ItemKind::Otro).y = QStringLiteral("5500");
    design.item(ItemKind::Otro).fontSize = QStringLiteral("30");
    design.setBox(BoxScheme::Azul);

    // No window exists on this path, so the project is saved through a console platform;
    // SaveProject's error reaches the caller unchanged.
    ConsolePlatform console;
    if (!SaveProject(design, project, console, error))
        return false;
    return true;
}

} // namespace zavazo
