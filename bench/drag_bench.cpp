// One move of a drag in the editor, as the window does it: the document moves the text, the
// card is redrawn (from the decoded background the preview keeps, or from the file), the
// current contact is filled in, the view takes the card and the visible part is repainted.
// The editor panel is there too, since it refreshes its controls on every change.
//
// The background is a photo-like 2000 x 1300 JPEG made here from a fixed seed.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>

#include "design/QslDesign.h"
#include "design/QsoRecord.h"
#include "editor/CardView.h"
#include "editor/DesignDocument.h"
#include "editor/EditorPanel.h"
#include "editor/PreviewRenderer.h"
#include "editor/RedrawForWindow.h"
#include "platform/ConsolePlatform.h"
#include "render/DesignRenderer.h"
#include "render/Fonts.h"

#include <memory>
#include <random>

using namespace zavazo;

namespace {

QString WriteBackground(const QTemporaryDir& dir, int width, int height)
{
    std::mt19937 random(7);
    QImage image(width, height, QImage::Format_RGB32);
    {
        QPainter painter(&image);
        QLinearGradient sky(0, 0, width * 0.3, height);
        sky.setColorAt(0, QColor(40, 90, 170));
        sky.setColorAt(1, QColor(200, 150, 90));
        painter.fillRect(image.rect(), sky);
        for (int i = 0; i < 40; ++i) {
            const int w = width / 60 + int(random() % unsigned(width / 12));
            const int h = height / 20 + int(random() % unsigned(height / 3));
            const int x = int(random() % unsigned(width));
            painter.fillRect(x, height - h, w, h,
                QColor(30 + random() % 90, 30 + random() % 90, 30 + random() % 90));
        }
    }
    std::uniform_int_distribution<int> grain(-5, 5);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int g = grain(random);
            const QRgb p = line[x];
            line[x] = qRgb(std::clamp(qRed(p) + g, 0, 255), std::clamp(qGreen(p) + g, 0, 255),
                std::clamp(qBlue(p) + g, 0, 255));
        }
    }
    const QString path = dir.filePath(QStringLiteral("bg_%1x%2.jpg").arg(width).arg(height));
    QImageWriter writer(path, "jpeg");
    writer.setQuality(92);
    writer.write(image);
    return path;
}

// The editor as the main window builds it: document, renderer, preview, view and panel in
// a 1280 x 720 window, redrawing on every change.
struct Editor {
    Editor(bool keepBackground, bool fit)
        : preview(renderer)
    {
        QslDesign design;
        design.setImagePath(WriteBackground(dir, 2000, 1300));
        design.setBox(BoxScheme::Azul);
        design.item(ItemKind::Call).text = QStringLiteral("LU1ABC");
        design.item(ItemKind::Nombres).text = QStringLiteral("Juan Carlos Pérez");
        design.item(ItemKind::Domicilio).text = QStringLiteral("Calle Falsa 123, Rosario");
        design.item(ItemKind::Otro).text = QStringLiteral("73 y buenos DX");
        design.item(ItemKind::Otro).italic = 1;
        record = { QStringLiteral("EA4ZZZ"), QStringLiteral("12/03/2024"), QStringLiteral("1432"),
            QStringLiteral("SSB"), QStringLiteral("20m"), QStringLiteral("59"), {}, {} };

        auto* row = new QHBoxLayout(&window);
        view = new CardView(&window);
        panel = new EditorPanel(document, renderer, platform, *view, &window);
        row->addWidget(view, 1);
        row->addWidget(panel);
        QObject::connect(
            &document, &DesignDocument::designChanged, &window, [this, keepBackground] {
                const bool drawn = keepBackground ? RedrawForWindow(document, preview, platform)
                                                  : RedrawForWindow(document, renderer, platform);
                if (drawn)
                    renderer.FillQsoData(record);
                view->setCard(renderer.surface().image());
                view->viewport()->repaint();
            });
        document.load(design, QStringLiteral("BENCH.QSL"));
        panel->setEditorEnabled(true);
        view->setFitToWindow(fit);
        window.resize(1280, 720);
        window.show();
        QApplication::processEvents();
    }

    QTemporaryDir dir;
    DesignDocument document;
    DesignRenderer renderer;
    PreviewRenderer preview;
    ConsolePlatform platform;
    QsoRecord record;
    QWidget window;
    CardView* view = nullptr;
    EditorPanel* panel = nullptr;
};

void DragMoves(benchmark::State& state, bool keepBackground, bool fit = false)
{
    Editor editor(keepBackground, fit);
    if (editor.view->card().size() != QSize(2000, 1300)) {
        state.SkipWithError("the card was not drawn");
        return;
    }
    editor.document.beginDrag(ItemKind::Nombres);
    int step = 0;
    for (auto _ : state) {
        // A new place every move, as a pointer sweeping over the card gives.
        const int x = 3000 + (step % 40) * 150;
        const int y = 4000 + (step % 17) * 90;
        ++step;
        editor.document.dragItemTo(QString::number(x), QString::number(y));
    }
    editor.document.endDrag();
    if (editor.document.undoStack().count() != 1)
        state.SkipWithError("the moves did not merge into one step");
}

void DragMove(benchmark::State& state)
{
    DragMoves(state, true);
}

void DragMoveDecodingEachTime(benchmark::State& state)
{
    DragMoves(state, false);
}

// "Ver la QSL entera", the window's default: the card is scaled down to the view on every move.
void DragMoveFitted(benchmark::State& state)
{
    DragMoves(state, true, true);
}

BENCHMARK(DragMove)->Unit(benchmark::kMillisecond);
BENCHMARK(DragMoveFitted)->Unit(benchmark::kMillisecond);
BENCHMARK(DragMoveDecodingEachTime)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    RegisterProgramFonts();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
