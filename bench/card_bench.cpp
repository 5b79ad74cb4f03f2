// One card, step by step, at the two sizes the peers are measured at: decoding the
// background, RedrawDesign, FillQsoData, JPEG encoding alone, the whole card, and a batch
// card that encodes only the rows its contact changed.
//
// Backgrounds are photo-like JPEGs made here from a fixed seed (gradient, soft blobs, grain,
// hard-edged blocks, quality 92). ZAVAZO_BENCH_BACKGROUNDS may name a folder holding
// bg_1600x1000.jpg and bg_2000x1300.jpg to measure other pictures instead.

#include <benchmark/benchmark.h>

#include <QDir>
#include <QGuiApplication>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>

#include "design/QslDesign.h"
#include "design/QsoRecord.h"
#include "files/AtomicSave.h"
#include "render/CardSplicer.h"
#include "render/CardSurface.h"
#include "render/DesignRenderer.h"
#include "render/Fonts.h"
#include "render/JpegOutput.h"

#include <turbojpeg.h>

#include <chrono>
#include <map>
#include <memory>
#include <random>

using namespace zavazo;

namespace {

QTemporaryDir& Scratch()
{
    static QTemporaryDir dir;
    return dir;
}

QImage PhotoLike(int width, int height, unsigned seed)
{
    std::mt19937 random(seed);
    QImage image(width, height, QImage::Format_RGB32);
    {
        QPainter painter(&image);
        QLinearGradient sky(0, 0, width * 0.3, height);
        sky.setColorAt(0, QColor(40, 90, 170));
        sky.setColorAt(1, QColor(200, 150, 90));
        painter.fillRect(image.rect(), sky);

        QImage coarse(std::max(2, width / 40), std::max(2, height / 40), QImage::Format_RGB32);
        for (int y = 0; y < coarse.height(); ++y) {
            for (int x = 0; x < coarse.width(); ++x)
                coarse.setPixel(x, y, qRgb(random() % 256, random() % 256, random() % 256));
        }
        painter.setOpacity(0.25);
        painter.drawImage(image.rect(),
            coarse.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        painter.setOpacity(1);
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
    return image;
}

QString BackgroundPath(int width, int height)
{
    const QString name = QStringLiteral("bg_%1x%2.jpg").arg(width).arg(height);
    const QString given = qEnvironmentVariable("ZAVAZO_BENCH_BACKGROUNDS");
    if (!given.isEmpty() && QFileInfo::exists(given + u'/' + name))
        return given + u'/' + name;
    const QString path = Scratch().filePath(name);
    if (!QFileInfo::exists(path)) {
        QImageWriter writer(path, "jpeg");
        writer.setQuality(92);
        writer.write(PhotoLike(width, height, 20240601u + unsigned(width)));
    }
    return path;
}

QslDesign BenchDesign(const QString& background)
{
    QslDesign design;
    design.setImagePath(background);
    design.setBox(BoxScheme::Azul);
    const auto set = [&design](ItemKind kind, const char* text, const char* x, const char* y) {
        TextItem& item = design.item(kind);
        item.text = QString::fromUtf8(text);
        item.x = QString::fromUtf8(x);
        item.y = QString::fromUtf8(y);
    };
    set(ItemKind::Call, "EA4QSL", "900", "-700");
    set(ItemKind::Nombres, "Móstoles (Madrid) - España", "1200", "3300");
    set(ItemKind::Domicilio, "Locator IN80DH   CQ 14   ITU 37", "1200", "4300");
    set(ItemKind::Otro, "Op. Juan Pérez - QSL via bureau", "1200", "5200");
    design.item(ItemKind::Otro).fontSize = QStringLiteral("30");
    design.item(ItemKind::Otro).italic = 1;
    return design;
}

const QsoRecord kRecords[] = {
    { "LU1ABC/P", "01/05/2024", "12:34", "SSB", "20m", "59", "", "Tnx QSO 73" },
    { "EA8XYZ", "31/12/2023", "23:59", "FT8", "6m", "-12", "QO-100", "Via bureau" },
    { "K1JT", "15/07/2024", "00:01", "CW", "40m", "599", "", "" },
};

// One background size per benchmark argument pair.
struct Card {
    QString path;
    QslDesign design;
    QImage background;
    QImage redrawn;
    QImage finished;
};

Card& CardOfSize(int width, int height)
{
    static std::map<std::pair<int, int>, std::unique_ptr<Card>> cards;
    auto& slot = cards[{ width, height }];
    if (!slot) {
        slot = std::make_unique<Card>();
        slot->path = BackgroundPath(width, height);
        slot->design = BenchDesign(slot->path);
        slot->background = CardSurface::readPicture(slot->path);
        DesignRenderer renderer;
        QslDesign design = slot->design;
        static_cast<void>(renderer.RedrawDesign(design, slot->background));
        slot->redrawn = renderer.surface().image();
        renderer.FillQsoData(kRecords[0]);
        slot->finished = renderer.surface().image();
    }
    return *slot;
}

void Pixels(benchmark::State& state, const Card& c)
{
    state.counters["cards/s"]
        = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.SetLabel(
        QStringLiteral("%1x%2").arg(c.background.width()).arg(c.background.height()).toStdString());
}

void DecodeBackground(benchmark::State& state)
{
    const Card& c = CardOfSize(int(state.range(0)), int(state.range(1)));
    for (auto _ : state)
        benchmark::DoNotOptimize(CardSurface::readPicture(c.path));
    Pixels(state, c);
}

void RedrawDesignFromFile(benchmark::State& state)
{
    const Card& c = CardOfSize(int(state.range(0)), int(state.range(1)));
    DesignRenderer renderer;
    for (auto _ : state) {
        QslDesign design = c.design;
        benchmark::DoNotOptimize(renderer.RedrawDesign(design));
    }
    Pixels(state, c);
}

void RedrawDesignDecoded(benchmark::State& state)
{
    const Card& c = CardOfSize(int(state.range(0)), int(state.range(1)));
    DesignRenderer renderer;
    for (auto _ : state) {
        QslDesign design = c.design;
        benchmark::DoNotOptimize(renderer.RedrawDesign(design, c.background));
    }
    Pixels(state, c);
}

// On a copy of the redrawn card, as each card of a batch is filled: the copy is part of it.
void FillQsoData(benchmark::State& state)
{
    const Card& c = CardOfSize(int(state.range(0)), int(state.range(1)));
    DesignRenderer renderer;
    int i = 0;
    for (auto _ : state) {
        renderer.surface().setCard(c.redrawn);
        renderer.FillQsoData(kRecords[i++ % 3]);
        benchmark::DoNotOptimize(renderer.surface().image().constBits());
    }
    Pixels(state, c);
}

void EncodeJpegAlone(benchmark::State& state)
{
    const Card& c = CardOfSize(int(state.range(0)), int(state.range(1)));
    for (auto _ : state)
        benchmark::DoNotOptimize(EncodeJpeg(c.finished, kCardJpegQuality));
    Pixels(state, c);
}

void SaveJpegToFile(benchmark::State& state)
{
    const Card& c = CardOfSize(int(state.range(0)), int(state.range(1)));
    const QString out = Scratch().filePath(QStringLiteral("save.jpg"));
    for (auto _ : state)
        benchmark::DoNotOptimize(SaveJpeg(c.finished, out, kCardJpegQuality));
    Pixels(state, c);
}

// Redraw from the picture file, fill, write the JPEG: one card of the command-line request.
void WholeCard(benchmark::State& state)
{
    const Card& c = CardOfSize(int(state.range(0)), int(state.range(1)));
    const QString out = Scratch().filePath(QStringLiteral("whole.jpg"));
    DesignRenderer renderer;
    int i = 0;
    for (auto _ : state) {
        QslDesign design = c.design;
        static_cast<void>(renderer.RedrawDesign(design));
        renderer.FillQsoData(kRecords[i++ % 3]);
        benchmark::DoNotOptimize(SaveJpeg(renderer.surface().image(), out, kCardJpegQuality));
    }
    Pixels(state, c);
}

// A batch card: the design is redrawn once, each card fills a copy and is written.
void BatchCard(benchmark::State& state)
{
    const Card& c = CardOfSize(int(state.range(0)), int(state.range(1)));
    const QString out = Scratch().filePath(QStringLiteral("batch.jpg"));
    DesignRenderer renderer;
    int i = 0;
    for (auto _ : state) {
        renderer.surface().setCard(c.redrawn);
        renderer.FillQsoData(kRecords[i++ % 3]);
        benchmark::DoNotOptimize(SaveJpeg(renderer.surface().image(), out, kCardJpegQuality));
    }
    Pixels(state, c);
}

// TurboJPEG's whole encode of the finished card (quality 80, 4:2:0, its default DCT), the
// floor the batch is measured against, in the same run.
void TurboJpegEncode(benchmark::State& state)
{
    const Card& c = CardOfSize(int(state.range(0)), int(state.range(1)));
    tjhandle handle = tjInitCompress();
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    for (auto _ : state) {
        tjCompress2(handle, c.finished.constBits(), c.finished.width(),
            int(c.finished.bytesPerLine()), c.finished.height(), TJPF_BGRX, &buffer, &size,
            TJSAMP_420, kCardJpegQuality, 0);
        benchmark::DoNotOptimize(buffer);
    }
    tjFree(buffer);
    tjDestroy(handle);
    state.SetItemsProcessed(state.iterations());
    Pixels(state, c);
}

// One batch card as RunBatch makes it: the rows the last contact touched copied back from
// the drawn design, the contact filled, only the MCU rows it changed encoded (the design's
// own encode is made once, outside the loop), the card written as a batch writes it
// (Deferred: no wait for the disk). The counters give each step's average ms and the MCU
// rows encoded per card.
void SplicedBatchCard(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const Card& c = CardOfSize(int(state.range(0)), int(state.range(1)));
    // Every card under a new name, as in a batch into a new folder: replacing a file through
    // rename makes the file system write the new one out at once.
    QDir().mkpath(Scratch().filePath(QStringLiteral("spliced")));
    const auto out
        = [](int i) { return Scratch().filePath(QStringLiteral("spliced/%1.jpg").arg(i % 256)); };
    DesignRenderer renderer;
    CardSplicer splicer;
    splicer.useLayer(c.redrawn, kCardJpegQuality);
    double copy = 0;
    double fill = 0;
    double encode = 0;
    double write = 0;
    double rows = 0;
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(out(i));
        state.ResumeTiming();
        const auto t0 = Clock::now();
        renderer.surface().restoreCard(c.redrawn);
        const auto t1 = Clock::now();
        renderer.FillQsoData(kRecords[i % 3]);
        const auto t2 = Clock::now();
        const QByteArrayView jpeg = splicer.encode(renderer.surface(), kCardJpegQuality);
        const auto t3 = Clock::now();
        benchmark::DoNotOptimize(SaveFileAtomically(out(i++), jpeg, SaveMode::Deferred));
        const auto t4 = Clock::now();
        const auto ms = [](auto d) { return std::chrono::duration<double, std::milli>(d).count(); };
        copy += ms(t1 - t0);
        fill += ms(t2 - t1);
        encode += ms(t3 - t2);
        write += ms(t4 - t3);
        rows += splicer.lastEncodedRows();
    }
    const double n = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["copy_ms"] = copy / n;
    state.counters["fill_ms"] = fill / n;
    state.counters["encode_ms"] = encode / n;
    state.counters["write_ms"] = write / n;
    state.counters["mcu_rows"] = rows / n;
    Pixels(state, c);
}

// A batch card of several contacts (the design puts `rows` on a card, with PSE/TNX): drawn
// once with that many rows, then each card as SplicedBatchCard makes it. At 1 row it is the
// one-contact card of a project with the options off, through the same calls as a batch.
// Counters: ms per QSO and the MCU rows encoded per card.
void SplicedBatchCardRows(benchmark::State& state)
{
    const Card& c = CardOfSize(int(state.range(0)), int(state.range(1)));
    const int rows = int(state.range(2));
    QslDesign design = c.design;
    if (rows > 1) {
        BoxOptions options;
        options.contactsPerCard = rows;
        options.pseTnx = true;
        design.setBoxOptions(options);
    }
    DesignRenderer drawer;
    static_cast<void>(drawer.RedrawDesign(design, c.background, false, rows));
    const QImage redrawn = drawer.surface().image();
    const CardBox box = CardBoxFor(design, rows);
    std::vector<std::vector<CardQso>> cards(3);
    for (int k = 0; k < 3; ++k) {
        for (int r = 0; r < rows; ++r) {
            CardQso contact { kRecords[(k + r) % 3], {} };
            contact.record.CallSign = kRecords[k].CallSign;
            contact.extras.QslReceived = r % 2 == 0;
            cards[std::size_t(k)].push_back(contact);
        }
    }
    QDir().mkpath(Scratch().filePath(QStringLiteral("rows")));
    const auto out
        = [](int i) { return Scratch().filePath(QStringLiteral("rows/%1.jpg").arg(i % 256)); };
    DesignRenderer renderer;
    CardSplicer splicer;
    // As the batch's press: several contacts on a card take a marker every few MCUs.
    splicer.useLayer(redrawn, kCardJpegQuality, nullptr,
        rows > 1 ? JpegEncoder::Restarts::Intervals : JpegEncoder::Restarts::Rows);
    double encodedRows = 0;
    double encodedMcus = 0;
    double bytes = 0;
    double ms = 0;
    double fill = 0;
    double encode = 0;
    double write = 0;
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(out(i));
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        renderer.surface().restoreCard(redrawn);
        const auto t1 = std::chrono::steady_clock::now();
        renderer.FillQsoData(cards[std::size_t(i % 3)], box);
        const auto t2 = std::chrono::steady_clock::now();
        const QByteArrayView jpeg = splicer.encode(renderer.surface(), kCardJpegQuality);
        const auto t3 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(SaveFileAtomically(out(i++), jpeg, SaveMode::Deferred));
        const auto t4 = std::chrono::steady_clock::now();
        const auto span
            = [](auto d) { return std::chrono::duration<double, std::milli>(d).count(); };
        fill += span(t2 - t1);
        encode += span(t3 - t2);
        write += span(t4 - t3);
        ms += span(t4 - t0);
        encodedRows += splicer.lastEncodedRows();
        encodedMcus += splicer.lastEncodedMcus();
        bytes += double(jpeg.size());
    }
    const double n = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["mcu_rows"] = encodedRows / n;
    state.counters["mcus"] = encodedMcus / n;
    state.counters["card_kb"] = bytes / n / 1024;
    state.counters["fill_ms"] = fill / n;
    state.counters["encode_ms"] = encode / n;
    state.counters["write_ms"] = write / n;
    state.counters["ms_per_qso"] = ms / n / rows;
    Pixels(state, c);
}

// How a batch card scales with the jobs, beside how TurboJPEG's whole encode scales on as
// many threads in the same run: each thread makes cards as a batch worker does (the rows the
// last contact painted copied back, the contact filled, the changed MCU rows encoded and
// spliced, the card written Deferred under a new name), or runs TurboJpegEncode with a
// TurboJPEG handle of its own. items_per_second is the cards of all the threads together.
void SplicedBatchCardThreads(benchmark::State& state)
{
    const Card& c = CardOfSize(int(state.range(0)), int(state.range(1)));
    const QString folder
        = Scratch().filePath(QStringLiteral("threads%1").arg(state.thread_index()));
    QDir().mkpath(folder);
    DesignRenderer renderer;
    CardSplicer splicer;
    splicer.useLayer(c.redrawn, kCardJpegQuality);
    int i = 0;
    for (auto _ : state) {
        renderer.surface().restoreCard(c.redrawn);
        renderer.FillQsoData(kRecords[i % 3]);
        const QByteArrayView jpeg = splicer.encode(renderer.surface(), kCardJpegQuality);
        benchmark::DoNotOptimize(SaveFileAtomically(
            folder + QStringLiteral("/%1.jpg").arg(i++), jpeg, SaveMode::Deferred));
    }
    state.SetItemsProcessed(state.iterations());
    QDir(folder).removeRecursively();
}

void Threads(benchmark::internal::Benchmark* b)
{
    b->Args({ 1600, 1000 })
        ->Args({ 2000, 1300 })
        ->Threads(1)
        ->Threads(2)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond)
        ->MinTime(2.0);
}

void Sizes(benchmark::internal::Benchmark* b)
{
    b->Args({ 1600, 1000 })->Args({ 2000, 1300 })->Unit(benchmark::kMillisecond)->MinTime(2.0);
}

BENCHMARK(DecodeBackground)->Apply(Sizes);
BENCHMARK(RedrawDesignFromFile)->Apply(Sizes);
BENCHMARK(RedrawDesignDecoded)->Apply(Sizes);
BENCHMARK(FillQsoData)->Apply(Sizes);
BENCHMARK(EncodeJpegAlone)->Apply(Sizes);
BENCHMARK(SaveJpegToFile)->Apply(Sizes);
BENCHMARK(WholeCard)->Apply(Sizes);
BENCHMARK(BatchCard)->Apply(Sizes);
BENCHMARK(TurboJpegEncode)->Apply(Sizes);
BENCHMARK(SplicedBatchCard)->Apply(Sizes);
BENCHMARK(SplicedBatchCardRows)
    ->Args({ 1600, 1000, 1 })
    ->Args({ 1600, 1000, 6 })
    ->Args({ 2000, 1300, 1 })
    ->Args({ 2000, 1300, 6 })
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
BENCHMARK(SplicedBatchCardThreads)->Apply(Threads);
BENCHMARK(TurboJpegEncode)->Name("TurboJpegEncodeThreads")->Apply(Threads);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    RegisterProgramFonts();
    // Made before any benchmark runs on several threads.
    CardOfSize(1600, 1000);
    CardOfSize(2000, 1300);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
