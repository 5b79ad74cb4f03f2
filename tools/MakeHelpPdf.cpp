// Build tool: turns the user guide, kept as Markdown text, into the help document "Ayuda"
// opens, with Qt's own document layout and PDF writer.
//
//   make_help_pdf GUIDE.md OUTPUT.pdf

#include <QFile>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>

#include <cstdio>

int main(int argc, char** argv)
{
    // A build machine has no display, and the writer needs none.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = QGuiApplication::arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "uso: make_help_pdf GUÍA.md SALIDA.pdf\n");
        return 2;
    }
    QFile guide(args[1]);
    if (!guide.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "make_help_pdf: no se puede leer %s\n", qPrintable(args[1]));
        return 1;
    }
    QTextDocument document;
    document.setDefaultFont(QFont(QStringLiteral("DejaVu Sans"), 10));
    document.setMarkdown(QString::fromUtf8(guide.readAll()));

    QPdfWriter writer(args[2]);
    writer.setTitle(QStringLiteral("ZA VAZo: guía del usuario"));
    writer.setCreator(QStringLiteral("ZA VAZo"));
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
        QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter));
    writer.setResolution(300);
    document.print(&writer);
    if (QFile(args[2]).size() == 0) {
        std::fprintf(stderr, "make_help_pdf: no se pudo escribir %s\n", qPrintable(args[2]));
        return 1;
    }
    return 0;
}
