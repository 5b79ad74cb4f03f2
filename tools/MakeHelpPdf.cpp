// Build tool: turns the user guide, kept as Markdown text, into the help document "Ayuda"
// opens, with Qt's own document layout and PDF writer.
//
//   make_help_pdf GUIDE.md OUTPUT.pdf

#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QScreen>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

#include <cstdio>
#include <vector>

// Every picture as wide as the text of a page (`width`); false, said on standard error, when
// one cannot be read: a guide with a hole in it is not built.
bool FitPictures(QTextDocument& document, qreal width, const QString& guidePath)
{
    struct Picture {
        int position;
        int length;
        QTextImageFormat format;
    };
    std::vector<Picture> pictures;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().isImageFormat()) {
                pictures.push_back({ fragment.position(), fragment.length(),
                    fragment.charFormat().toImageFormat() });
            }
        }
    }
    for (Picture& picture : pictures) {
        const QImage image
            = document.resource(QTextDocument::ImageResource, QUrl(picture.format.name()))
                  .value<QImage>();
        if (image.isNull()) {
            std::fprintf(stderr, "make_help_pdf: %s nombra la imagen %s, que no se puede leer\n",
                qPrintable(guidePath), qPrintable(picture.format.name()));
            return false;
        }
        // Printing works on a copy of the document, which keeps added resources but not
        // those it loaded itself.
        document.addResource(QTextDocument::ImageResource, QUrl(picture.format.name()), image);
        picture.format.setWidth(width);
        picture.format.setHeight(width * image.height() / image.width());
        QTextCursor cursor(&document);
        cursor.setPosition(picture.position);
        cursor.setPosition(picture.position + picture.length, QTextCursor::KeepAnchor);
        cursor.setCharFormat(picture.format);
    }
    return true;
}

// The command examples (the guide's code blocks) in a monospaced font small enough that each
// line fits the width of the text, down to 6 points; a line longer still wraps at its spaces
// rather than running off the page or breaking inside a word.
void FitCodeBlocks(QTextDocument& document, qreal width)
{
    constexpr qreal kLargest = 9;
    constexpr qreal kSmallest = 6;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QTextBlockFormat format = block.blockFormat();
        // Markdown's code blocks, indented or fenced, carry a (maybe empty) language.
        if (!format.hasProperty(QTextFormat::BlockCodeLanguage)
            && !format.hasProperty(QTextFormat::BlockCodeFence))
            continue;
        QFont font(QStringLiteral("DejaVu Sans Mono"));
        font.setStyleHint(QFont::Monospace);
        qreal size = kLargest;
        for (; size > kSmallest; size -= 0.5) {
            font.setPointSizeF(size);
            // The document's units are the screen's logical pixels, as the metrics' are.
            if (QFontMetricsF(font).horizontalAdvance(block.text())
                <= width - format.leftMargin() - format.rightMargin())
                break;
        }
        font.setPointSizeF(size);
        format.setNonBreakableLines(false);
        QTextCursor cursor(block);
        cursor.setBlockFormat(format);
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        QTextCharFormat characters;
        characters.setFont(font);
        characters.setFontFixedPitch(true);
        cursor.mergeCharFormat(characters);
    }
    QTextOption option = document.defaultTextOption();
    option.setWrapMode(QTextOption::WordWrap);
    document.setDefaultTextOption(option);
}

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
    // The guide's pictures sit beside it.
    document.setBaseUrl(QUrl::fromLocalFile(QFileInfo(args[1]).absolutePath() + u'/'));
    document.setMarkdown(QString::fromUtf8(guide.readAll()));

    QPdfWriter writer(args[2]);
    writer.setTitle(QStringLiteral("ZA VAZo: guía del usuario"));
    writer.setCreator(QStringLiteral("ZA VAZo"));
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
        QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter));
    writer.setResolution(300);
    // The pages are laid out here, in the document's own units (the screen's logical
    // pixels), and the writer scales each one to its page: a picture can then be given the
    // width of the text.
    const qreal dpi = QGuiApplication::primaryScreen()->logicalDotsPerInchX();
    document.setPageSize(writer.pageLayout().paintRect(QPageLayout::Inch).size() * dpi);
    document.setDocumentMargin(0.5 / 2.54 * dpi);
    const qreal textWidth = document.pageSize().width() - 2 * document.documentMargin();
    if (!FitPictures(document, textWidth, args[1]))
        return 1;
    FitCodeBlocks(document, textWidth);
    document.print(&writer);
    if (QFile(args[2]).size() == 0) {
        std::fprintf(stderr, "make_help_pdf: no se pudo escribir %s\n", qPrintable(args[2]));
        return 1;
    }
    return 0;
}
