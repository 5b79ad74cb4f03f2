#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>

#include <optional>

#include "TestSupport.h"
#include "app/DemoFolder.h"
#include "app/Settings.h"
#include "design/ProjectFile.h"
#include "files/FullDisk.h"
#include "files/TextFile.h"
#include "platform/ScriptedPlatform.h"
#include "qso/BatchEngine.h"
#include "qso/CardContact.h"
#include "render/DesignRenderer.h"

using namespace zavazo;
using namespace zavazo::test;

// Every save of the program on a full disk (or past a file size limit): it fails, says why,
// and the file that was there stays as it was. Each case puts its folder on the full disk.
namespace {

const QByteArray kOld = "lo que habia";

// A card as small as can be that says it holds `record`: the new card of that contact goes
// under its name.
QByteArray OldCardOf(const QsoRecord& record)
{
    const QByteArray comment = CardContactComment(record);
    const qsizetype length = comment.size() + 2;
    return QByteArray("\xFF\xD8\xFF\xFE") + char(length >> 8) + char(length & 0xFF) + comment
        + QByteArray("\xFF\xD9");
}

class FullDiskSaves : public ::testing::TestWithParam<FullDisk::Kind> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        ASSERT_TRUE(QDir().mkpath(m_home.path("disco")));
        m_disk.emplace(GetParam(), m_home.path("disco"));
        if (!m_disk->available())
            GTEST_SKIP() << "no tmpfs can be mounted here";
    }

    QString onDisk(const QString& name) const { return m_disk->folder() + u'/' + name; }

    // The old file is there and nothing else is left in the folder.
    void expectOnlyTheOldFile(const QString& name)
    {
        m_disk->release();
        EXPECT_EQ(ReadBytes(onDisk(name)), m_old);
        EXPECT_EQ(m_disk->entries(), QStringList({ name }));
    }

    TempProgramFolder m_home;
    std::optional<FullDisk> m_disk;
    QByteArray m_old = kOld;
};

TEST_P(FullDiskSaves, Project)
{
    WriteBytes(onDisk("MIO.QSL"), kOld);
    QslDesign design;
    design.item(ItemKind::Call).text = "N0CALL";
    ScriptedPlatform platform;
    m_disk->fill(256); // a project is some 600 bytes
    QString error;
    EXPECT_FALSE(SaveProject(design, onDisk("MIO.QSL"), platform, &error));
    EXPECT_TRUE(error.startsWith(m_disk->reason())) << error.toStdString();
    ASSERT_EQ(platform.messageTexts().size(), 1);
    EXPECT_TRUE(platform.messageTexts()[0].contains(m_disk->reason()));
    expectOnlyTheOldFile("MIO.QSL");
}

TEST_P(FullDiskSaves, Settings)
{
    WriteBytes(onDisk("miConfig.ini"), kOld);
    Settings settings;
    settings.lastAdifFolder = "/home/ana/logs";
    m_disk->fill(16);
    QString error;
    EXPECT_FALSE(WriteSettings(onDisk("miConfig.ini"), settings, &error));
    EXPECT_TRUE(error.startsWith(m_disk->reason())) << error.toStdString();
    expectOnlyTheOldFile("miConfig.ini");
}

TEST_P(FullDiskSaves, BatchCountsOnlyTheCardsWritten)
{
    ASSERT_TRUE(DrawDemoBackground(1050, 700).save(m_home.path("Fondos/fondo.jpg"), "JPEG", 90));
    QslDesign design;
    design.setImagePath(m_home.path("Fondos/fondo.jpg"));
    design.item(ItemKind::Call).text = "N0CALL";
    std::vector<LogEntry> entries(3);
    for (int i = 0; i < 3; ++i) {
        entries[i][LogField::StationCall] = "N0CALL";
        entries[i][LogField::Call] = QStringLiteral("EA%1XYZ").arg(i);
        entries[i][LogField::Date] = "20240305";
    }
    m_old = OldCardOf(RecordFromEntry(LogKind::Adif, entries[1]));
    WriteBytes(onDisk("EA1XYZ_20240305.jpg"), m_old);
    for (const int jobs : { 1, 2 }) {
        SCOPED_TRACE(jobs);
        DesignRenderer renderer;
        ScriptedPlatform platform;
        BatchOptions options;
        options.outputFolder = m_disk->folder();
        options.jobs = jobs;
        m_disk->fill(4096);
        const BatchResult result
            = RunBatch(design, renderer, entries, LogKind::Adif, platform, options);
        m_disk->release();
        EXPECT_EQ(result.made, 0);
        EXPECT_EQ(result.failed, 3);
        ASSERT_EQ(result.failures.size(), 3);
        for (const QString& failure : result.failures)
            EXPECT_TRUE(failure.contains(": " + m_disk->reason())) << failure.toStdString();
        EXPECT_TRUE(result.finalReport().startsWith("Se hicieron 0 QSLs\r\n3 no se pudieron"));
        expectOnlyTheOldFile("EA1XYZ_20240305.jpg");
    }
}

// The example's picture is written whole or not at all: a cut one would be taken as already
// there by every later run.
TEST_P(FullDiskSaves, DemoPicture)
{
    const ProgramFolder folder(m_home.path("disco"));
    ASSERT_TRUE(folder.ensureFolders());
    m_disk->fill(4096);
    QString error;
    EXPECT_FALSE(MakeDemoFolder(folder, &error));
    m_disk->release();
    EXPECT_TRUE(error.contains(m_disk->reason())) << error.toStdString();
    EXPECT_FALSE(QFile::exists(folder.backgroundsFolder() + "/EJEMPLO.jpg"));
    EXPECT_TRUE(QDir(folder.backgroundsFolder())
                    .isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

// The real program answering a request: status 1, the reason on standard error and in the
// log, and no "QSL guardada en".
TEST_P(FullDiskSaves, Request)
{
    const ProgramFolder folder(m_home.path("disco"));
    // Only "Salida" is full: the log and the project are elsewhere.
    m_disk.reset();
    ASSERT_TRUE(MakeDemoFolder(folder));
    m_disk.emplace(GetParam(), folder.outputFolder());
    ASSERT_TRUE(m_disk->available());
    const QString card = "EA1XYZ_05032024.jpg";
    m_old = OldCardOf({ "EA1XYZ", "05/03/2024", "09:07", "SSB", "20m", "59", "", "" });
    WriteBytes(onDisk(card), m_old);
    m_disk->fill(4096);

    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ZAVAZO_HOME", folder.root());
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    process.setProcessEnvironment(env);
    m_disk->prepareChild(process);
    process.start(QStringLiteral(ZAVAZO_EXE),
        { "DEZEV$de=N0CALL$para=EA1XYZ$fecha=05/03/2024$hora=09:07$modo=SSB$banda=20m"
          "$reporte=59" });
    ASSERT_TRUE(process.waitForFinished(60000));
    m_disk->release();
    const QString err = QString::fromLocal8Bit(process.readAllStandardError());
    EXPECT_EQ(process.exitCode(), 1) << err.toStdString();
    EXPECT_TRUE(err.contains("No se pudo guardar la QSL " + card + ": " + m_disk->reason()))
        << err.toStdString();
    const QString log = DecodeText(ReadBytes(folder.debugLogFile()));
    EXPECT_FALSE(log.contains("QSL guardada en")) << log.toStdString();
    EXPECT_TRUE(log.contains("No se pudo guardar la QSL en: " + onDisk(card))) << log.toStdString();
    EXPECT_TRUE(log.contains(m_disk->reason())) << log.toStdString();
    expectOnlyTheOldFile(card);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, FullDiskSaves, ::testing::ValuesIn(FullDisk::kinds()), [](const auto& info) {
        return std::string(info.param == FullDisk::Kind::Tmpfs ? "Tmpfs" : "SizeLimit");
    });

} // namespace
