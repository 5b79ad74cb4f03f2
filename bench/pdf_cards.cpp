// Writes a PDF of the given JPEG cards, as the print commands do: pdf_cards OUT.pdf
// card|a4|letter [bleed] CARD.jpg ... Prints the wall time of the write in milliseconds.
#include "render/PdfOutput.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.size() < 3) {
        std::fputs("uso: pdf_cards SALIDA.pdf card|a4|letter [bleed] QSL.jpg ...\n", stderr);
        return 2;
    }
    const QString out = args.takeFirst();
    zavazo::PdfLayout layout;
    layout.sheet = zavazo::PdfSheetFromName(args.takeFirst()).value_or(zavazo::PdfSheet::Card);
    if (!args.isEmpty() && args.first() == u"bleed") {
        layout.bleed = true;
        args.removeFirst();
    }
    QElapsedTimer timer;
    timer.start();
    QString error;
    if (!zavazo::WriteCardsPdf(out, args, layout, &error)) {
        std::fprintf(stderr, "%s\n", error.toUtf8().constData());
        return 1;
    }
    std::printf("%lld\n", static_cast<long long>(timer.elapsed()));
    return 0;
}
