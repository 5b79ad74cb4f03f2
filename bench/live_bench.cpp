// zavazo-live's work per contact, without the sockets, as its listener does it: a WSJT-X
// "QSO Logged" datagram decoded and its card made, filled, encoded (only the rows of the
// box) and written into "Salida"; one card alone is synced at once, a burst once every
// LiveListener::kSyncEvery cards and at its end. The demo project's card is 1600 x 1000.

#include <benchmark/benchmark.h>

#include <QDataStream>
#include <QDateTime>
#include <QGuiApplication>

#include "app/DemoFolder.h"
#include "files/DebugLog.h"
#include "files/ProgramFolder.h"
#include "platform/ConsolePlatform.h"
#include "qso/CardContact.h"
#include "qso/LiveCardMaker.h"
#include "qso/LiveFeeds.h"
#include "qso/LiveListener.h"
#include "qso/OutputNames.h"
#include "render/Fonts.h"
#include "render/JpegOutput.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

using namespace zavazo;

namespace {

QByteArray QsoLogged(int n)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_5_4);
    // A call and minute of its own per contact, so that none is taken as a repeat.
    const QDateTime on = QDateTime(QDate(2024, 3, 5), QTime(0, 0), Qt::UTC).addSecs(60 * n);
    const QByteArray call = "EA" + QByteArray::number(n) + "X";
    out << quint32(0xADBCCBDA) << quint32(3) << quint32(5) << QByteArray("WSJT-X") << on << call
        << QByteArray("IN80") << quint64(14074000) << QByteArray("FT8") << QByteArray("-10")
        << QByteArray("-12") << QByteArray("100") << QByteArray("") << QByteArray("") << on
        << QByteArray("") << QByteArray("N0CALL") << QByteArray("JN11") << QByteArray("")
        << QByteArray("") << QByteArray("");
    return bytes;
}

struct Setup {
    QTemporaryDir dir;
    ProgramFolder folder { dir.path() };
    ConsolePlatform platform;
    LiveCardMaker maker { folder, platform, DebugLog(folder.debugLogFile()) };
    Setup()
    {
        MakeDemoFolder(folder);
        maker.setCardWrite(CardWrite::Deferred);
    }
};

void BM_DatagramToCard(benchmark::State& state)
{
    Setup setup;
    int n = 0;
    // The first card draws the project; the figure is for the cards after it.
    setup.maker.handle(DecodeWsjtxDatagram(QsoLogged(n++)).contacts.at(0));
    for (auto _ : state) {
        const LiveDecode decode = DecodeWsjtxDatagram(QsoLogged(n++));
        const LiveCardResult result = setup.maker.handle(decode.contacts.at(0));
        if (result.outcome != LiveCardOutcome::Written || !setup.maker.syncCards())
            state.SkipWithError("card not written");
    }
}
BENCHMARK(BM_DatagramToCard)->Unit(benchmark::kMillisecond)->MinTime(3);

// A burst served as the listener serves it: LiveListener::kServedTogether datagrams per
// turn, their cards made on state.range(0) threads, synced every kSyncEvery cards.
void BM_BurstOf1000(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto setup = std::make_unique<Setup>();
        setup->maker.setJobs(int(state.range(0)));
        std::vector<QByteArray> burst;
        for (int n = 0; n < 1000; ++n)
            burst.push_back(QsoLogged(n));
        state.ResumeTiming();
        int unsynced = 0;
        for (std::size_t first = 0; first < burst.size(); first += LiveListener::kServedTogether) {
            std::vector<LiveContact> contacts;
            const std::size_t end
                = std::min(burst.size(), first + std::size_t(LiveListener::kServedTogether));
            for (std::size_t i = first; i < end; ++i)
                contacts.push_back(DecodeWsjtxDatagram(burst[i]).contacts.at(0));
            for (const LiveCardResult& result : setup->maker.handleAll(contacts)) {
                if (result.outcome != LiveCardOutcome::Written)
                    state.SkipWithError("card not written");
            }
            unsynced += int(contacts.size());
            if (unsynced >= LiveListener::kSyncEvery) {
                setup->maker.syncCards();
                unsynced = 0;
            }
        }
        setup->maker.syncCards();
        state.PauseTiming();
        setup.reset();
        state.ResumeTiming();
    }
    state.counters["cards/s"]
        = benchmark::Counter(1000, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_BurstOf1000)->Arg(1)->Arg(2)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// What choosing a card's name costs in a "Salida" of 10 000 cards of other calls, with
// state.range(0) cards of other contacts with the same call on the same day before the free
// name: each of those has its header read, nothing else of the folder is looked at.
void BM_CardNameAmong10000(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString salida = dir.path();
    QImage small(64, 48, QImage::Format_RGB32);
    small.fill(Qt::darkCyan);
    const QString model = salida + "/model.jpg";
    QsoRecord other { "EA1XYZ", "05/03/2024", "00:00", "FT8", "20m", "-10", "", "" };
    SaveJpeg(small, model, kCardJpegQuality, nullptr, CardContactComment(other));
    for (int n = 0; n < 10000; ++n)
        QFile::link(model, salida + QStringLiteral("/EA%1X_05032024.jpg").arg(n));
    const QString name = RequestCardName("K1ABC", "05/03/2024");
    for (int n = 1; n <= state.range(0); ++n) {
        other.CallSign = "K1ABC";
        other.Time = QStringLiteral("%1:00").arg(n, 2, 10, QChar(u'0'));
        SaveJpeg(small, salida + u'/' + (n == 1 ? name : NumberedCardName(name, n)),
            kCardJpegQuality, nullptr, CardContactComment(other));
    }
    const QByteArray comment
        = CardContactComment({ "K1ABC", "05/03/2024", "23:59", "CW", "40m", "599", "", "" });
    for (auto _ : state)
        benchmark::DoNotOptimize(ChooseCardName(salida, name, comment));
}
BENCHMARK(BM_CardNameAmong10000)->Arg(0)->Arg(1)->Arg(5)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    RegisterProgramFonts();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
