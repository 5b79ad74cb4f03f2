#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include "TestSupport.h"
#include "app/DemoFolder.h"
#include "design/ProjectFile.h"
#include "platform/ScriptedPlatform.h"

using namespace zavazo;
using namespace zavazo::test;

namespace {

QStringList CardsIn(const QString& folder)
{
    return QDir(folder).entryList({ "*.jpg" }, QDir::Files);
}

QStringList LeftoversIn(const QString& folder)
{
    return QDir(folder).entryList({ ".zavazo.*" }, QDir::Files | QDir::Hidden);
}

// The project MIO.QSL (N0CALL) and "log.adi", 400 of its contacts: enough cards for a kill to
// land in the middle of them.
void PrepareHome(const TempProgramFolder& home)
{
    ASSERT_TRUE(DrawDemoBackground().save(home.path("Fondos/fondo.jpg"), "JPEG", 90));
    QslDesign design;
    design.setImagePath(home.path("Fondos/fondo.jpg"));
    design.item(ItemKind::Call).text = "N0CALL";
    ScriptedPlatform platform;
    ASSERT_TRUE(SaveProject(design, home.path("MisQSLs/MIO.QSL"), platform));
    QByteArray log;
    for (int i = 0; i < 400; ++i) {
        const QByteArray call = "EA" + QByteArray::number(i) + "XYZ";
        log += "<STATION_CALLSIGN:6>N0CALL<CALL:" + QByteArray::number(call.size()) + ">" + call
            + "<QSO_DATE:8>20240305<TIME_ON:4>1200<MODE:3>SSB<BAND:3>20m<EOR>\r\n";
    }
    WriteBytes(home.path("log.adi"), log);
}

// zavazo-batch killed with SIGKILL at a random moment of its batch leaves only whole cards in
// "Salida", and the next batch into the folder removes the hidden files the killed one left.
TEST(KilledBatch, LeavesOnlyWholeCards)
{
    TempProgramFolder home;
    ASSERT_NO_FATAL_FAILURE(PrepareHome(home));
    const QString salida = home.folder().outputFolder();

    const auto start = [&](QProcess& process, const QString& adif) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ZAVAZO_HOME", home.folder().root());
        env.remove("DISPLAY");
        env.remove("QT_QPA_PLATFORM");
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(ZAVAZO_BATCH_EXE),
            { "--project", "MIO.QSL", "--adif", adif, "--jobs", "2" });
        return process.waitForStarted();
    };

    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        for (const QString& name : CardsIn(salida))
            ASSERT_TRUE(QFile::remove(salida + u'/' + name));
        QProcess batch;
        ASSERT_TRUE(start(batch, home.path("log.adi")));
        // Once the cards have started, a random moment within the next few of them.
        QElapsedTimer waited;
        waited.start();
        while (CardsIn(salida).isEmpty() && batch.state() == QProcess::Running
            && waited.elapsed() < 30000)
            QThread::msleep(2);
        QThread::msleep(QRandomGenerator::global()->bounded(150));
        ::kill(static_cast<pid_t>(batch.processId()), SIGKILL);
        batch.waitForFinished();

        const QStringList cards = CardsIn(salida);
        EXPECT_FALSE(cards.isEmpty());
        for (const QString& name : cards) {
            SCOPED_TRACE(name.toStdString());
            const QByteArray bytes = ReadBytes(salida + u'/' + name);
            EXPECT_TRUE(bytes.startsWith("\xFF\xD8") && bytes.endsWith("\xFF\xD9"));
            QImageReader reader(salida + u'/' + name);
            EXPECT_EQ(reader.read().size(), QSize(1600, 1000))
                << reader.errorString().toStdString();
        }
    }

    // Whatever the kills left, and one left for sure by a process that has ended.
    const pid_t ended = ::fork();
    if (ended == 0)
        ::_exit(0);
    ::waitpid(ended, nullptr, 0);
    WriteBytes(salida + "/.zavazo." + QString::number(ended) + ".k1", "\xFF\xD8 medio");
    WriteBytes(home.path("uno.adi"),
        "<STATION_CALLSIGN:6>N0CALL<CALL:5>K1ABC<QSO_DATE:8>20240305<EOR>\r\n");
    QProcess last;
    ASSERT_TRUE(start(last, home.path("uno.adi")));
    ASSERT_TRUE(last.waitForFinished(60000));
    EXPECT_EQ(last.exitCode(), 0) << last.readAllStandardError().toStdString();
    EXPECT_EQ(LeftoversIn(salida), QStringList());
}

// A PDF made without keeping its cards makes them in a folder of the temporary folder; a
// run killed before it removed that folder left hundreds of megabytes there for good. The
// next such run removes it.
TEST(KilledBatch, APdfRunKilledLeavesNoCardsInTheTemporaryFolder)
{
    TempProgramFolder home;
    ASSERT_NO_FATAL_FAILURE(PrepareHome(home));
    WriteBytes(home.path("uno.adi"),
        "<STATION_CALLSIGN:6>N0CALL<CALL:5>K1ABC<QSO_DATE:8>20240305<EOR>\r\n");
    const QString temporary = home.path("tmp");
    ASSERT_TRUE(QDir().mkpath(temporary));
    const auto scratch
        = [&] { return QDir(temporary).entryList({ "zavazo-qsls-*" }, QDir::Dirs | QDir::Hidden); };
    const auto start = [&](QProcess& process, const QString& adif) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ZAVAZO_HOME", home.folder().root());
        env.insert("TMPDIR", temporary);
        env.remove("DISPLAY");
        env.remove("QT_QPA_PLATFORM");
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(ZAVAZO_BATCH_EXE),
            { "--project", "MIO.QSL", "--adif", adif, "--pdf", home.path("qsls.pdf"),
                "--pdf-only" });
        return process.waitForStarted();
    };

    QProcess killed;
    ASSERT_TRUE(start(killed, home.path("log.adi")));
    QElapsedTimer waited;
    waited.start();
    const auto cardsMade = [&] {
        const QStringList folders = scratch();
        return !folders.isEmpty() && !CardsIn(temporary + u'/' + folders.first()).isEmpty();
    };
    while (!cardsMade() && killed.state() == QProcess::Running && waited.elapsed() < 30000)
        QThread::msleep(2);
    ::kill(static_cast<pid_t>(killed.processId()), SIGKILL);
    killed.waitForFinished();
    ASSERT_EQ(scratch().size(), 1) << "the killed run's cards, to be removed by the next";

    QProcess next;
    ASSERT_TRUE(start(next, home.path("uno.adi")));
    ASSERT_TRUE(next.waitForFinished(60000));
    EXPECT_EQ(next.exitCode(), 0) << next.readAllStandardError().toStdString();
    EXPECT_EQ(scratch(), QStringList());
    EXPECT_TRUE(QFileInfo(home.path("qsls.pdf")).size() > 0);
}

} // namespace
