// Build tool: renders the application's SVG emblem into the PNG sizes that icon themes
// without SVG support (and some menus) still ask for.
//
//   render_icon INPUT.svg OUTPUT_FOLDER NAME SIZE...
//
// writes OUTPUT_FOLDER/<size>x<size>/apps/NAME.png, the layout of the hicolor theme.

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

int main(int argc, char** argv)
{
    // A build machine has no display, and the renderer needs none.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = QGuiApplication::arguments();
    if (args.size() < 5) {
        std::fprintf(stderr, "uso: render_icon ENTRADA.svg CARPETA NOMBRE TAMAÑO...\n");
        return 2;
    }
    QSvgRenderer svg(args[1]);
    if (!svg.isValid()) {
        std::fprintf(stderr, "render_icon: no se puede leer %s\n", qPrintable(args[1]));
        return 1;
    }
    for (const QString& sizeText : args.mid(4)) {
        const int size = sizeText.toInt();
        if (size <= 0) {
            std::fprintf(stderr, "render_icon: tamaño no válido: %s\n", qPrintable(sizeText));
            return 2;
        }
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        svg.render(&painter);
        painter.end();
        const QString folder = QStringLiteral("%1/%2x%2/apps").arg(args[2]).arg(size);
        if (!QDir().mkpath(folder)
            || !image.save(folder + u'/' + args[3] + QStringLiteral(".png"))) {
            std::fprintf(stderr, "render_icon: no se puede escribir en %s\n", qPrintable(folder));
            return 1;
        }
    }
    return 0;
}
