/*
 * Tests how the program decides at start whether a window can open. It does so in-process through
 * DisplayReachable and PrepareWindowPlatform, and by launching the built program (ZAVAZO_EXE) as a
 * child process with an environment built for each case. ScopedEnvironment changes this process's
 * variables for one test and restores them when it leaves scope, so later tests see the
 * environment as it was. The child-process tests point ZAVAZO_HOME at a temporary folder filled by
 * MakeDemoFolder. They judge each run by its exit code, its standard error, and the files it
 * writes. The last test copies the program elsewhere to check where the window library is looked
 * for.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>

#include "TestSupport.h"
#include "app/DemoFolder.h"
#include "app/DisplayCheck.h"

using namespace zavazo;
using namespace zavazo::test;

namespace {

// Sets environment variables for one scope and puts the old values back.
class ScopedEnvironment {
public:
    // Puts back each recorded variable: a null saved value means it was unset before the first
    // change, so it is unset again, otherwise its old bytes are written back.
    ~ScopedEnvironment()
    {
        for (const auto& [name, value] : m_saved) {
            if (value.isNull())
                qunsetenv(name.constData());
            else
                qputenv(name.constData(), value);
        }
    }

    void set(const char* name, const QByteArray& value)
    {
        // Recording comes before the change, so the value restored is the one seen before this
        // scope touched the variable.
        save(name);
        // A default-constructed QByteArray is null, and the callers pass one to mean "unset".
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }

private:
    void save(const char* name)
    {
        for (const auto& saved : m_saved) {
            // Only the first set of a name is recorded; a second set of the same name returns
            // here, so the original value is still the one restored.
            if (saved.first == name)
                return;
        }
        // An unset variable is stored as a null QByteArray, which the destructor reads as "unset
        // again".
        m_saved.emplace_back(name, qEnvironmentVariableIsSet(name) ? qgetenv(name) : QByteArray());
    }

    // Pairs of variable name and value before the first change, one per name.
    std::vector<std::pair<QByteArray, QByteArray>> m_saved;
};

// WAYLAND_DISPLAY is removed so only DISPLAY and the platform argument decide. QT_QPA_PLATFORM is
// set to "offscreen" so each case can check that a false answer from PrepareWindowPlatform leaves
// it untouched.
TEST(DisplayCheck, NoWindowWithoutAServerThatAnswers)
{
    ScopedEnvironment env;
    env.set("WAYLAND_DISPLAY", QByteArray());
    env.set("QT_QPA_PLATFORM", "offscreen");

    struct Case {
        const char* display; // nullptr: unset
        QByteArray platform;
    };
    const Case cases[] = {
        { nullptr, "" },
        { ":99999", "" }, // a server that is not there
        { ":99999", "xcb" },
        { ":0", "offscreen" }, // headless asked for: whatever DISPLAY says
        { ":0", "minimal" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            std::string(c.display ? c.display : "(none)") + " / " + c.platform.toStdString());
        // A nullptr display becomes a null QByteArray, which unsets DISPLAY for that case.
        env.set("DISPLAY", c.display ? QByteArray(c.display) : QByteArray());
        EXPECT_FALSE(DisplayReachable(c.platform));
        EXPECT_FALSE(PrepareWindowPlatform(c.platform));
        // Nothing is changed for a window that is not going to open.
        EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), QByteArray("offscreen"));
    }
}

// The real program without a display: the window cannot open, so it says so and ends; a
// request whose project cannot be drawn ends as it always has, also with a DISPLAY that
// names no server.
TEST(ProgramStart, WithoutADisplayTheProgramEndsWithStatus1)
{
    TempProgramFolder home;
    ASSERT_TRUE(MakeDemoFolder(home.folder()));
    // Without the demo's background picture, the demo project cannot be drawn, so the request
    // cases below end with status 1 and "Error:53" on standard error.
    ASSERT_TRUE(QFile::remove(home.path(QStringLiteral("Fondos/EJEMPLO.jpg"))));
    const QString abandoned = QStringLiteral(
        "DEZEV$de=N0CALL$para=EA1XYZ$fecha=05/03/2024$hora=09:07$modo=SSB$banda=20m$reporte=59");

    struct Case {
        const char* name;
        QStringList arguments;
        const char* display;
        const char* stderrHolds;
        // Left as nullptr, QT_QPA_PLATFORM stays removed from the child's environment.
        const char* platform = nullptr;
    };
    const Case cases[] = {
        { "window", {}, nullptr, "no hay pantalla" },
        { "window, empty argument", { QString() }, nullptr, "no hay pantalla" },
        { "window, dead display", {}, ":99999", "no hay pantalla" },
        { "window, X asked for", {}, nullptr, "no hay pantalla", "xcb" },
        { "window, Wayland asked for", { QString() }, nullptr, "no hay pantalla", "wayland" },
        { "abandoned request", { abandoned }, nullptr, "Error:53" },
        { "abandoned request, dead display", { abandoned }, ":99999", "Error:53" },
        { "abandoned request, X asked for", { abandoned }, nullptr, "Error:53", "xcb" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZAVAZO_HOME"), home.folder().root());
        // The host's own display variables are removed first, so the child sees only what the case
        // adds back.
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("DISPLAY"));
        if (c.display)
            env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(c.display));
        if (c.platform)
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QString::fromLatin1(c.platform));
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(ZAVAZO_EXE), c.arguments);
        // A 30-second bound. ASSERT stops the test if the child hangs, rather than reading the
        // output of a process still running.
        ASSERT_TRUE(process.waitForFinished(30000));
        const QString err = QString::fromLocal8Bit(process.readAllStandardError());
        // A normal exit shows that status 1 came from the program ending itself, not from a crash.
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 1) << err.toStdString();
        EXPECT_TRUE(err.contains(QString::fromLatin1(c.stderrHolds))) << err.toStdString();
    }
}

// A ".QSL" file on the command line, as a file manager passes it, opens the window with that
// project; a request's text stays a request even when it names a file.
TEST(ProgramStart, AProjectFileOpensTheWindowAndARequestStaysOne)
{
    TempProgramFolder home;
    ASSERT_TRUE(MakeDemoFolder(home.folder()));
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    // Outside "MisQSLs", with a blank and a lower-case extension.
    const QString project = elsewhere.path() + QStringLiteral("/Mi tarjeta.qsl");
    // The project is the example with its CallX and CallY changed from 600 and 300 to 4321 and
    // 2345. The geometry file can then show that the window drew this file and not the example.
    WriteBytes(project,
        ReadBytes(home.path(QStringLiteral("MisQSLs/EJEMPLO.QSL")))
            .replace("CallX=600", "CallX=4321")
            .replace("CallY=300", "CallY=2345"));
    const QString request = QStringLiteral("DEZEV$de=N0CALL$para=EA1XYZ$fecha=05/03/2024$hora=09:07"
                                           "$modo=SSB$banda=20m$reporte=59$nota=ver.QSL");
    // A file whose name is exactly the request text now exists in the working folder. The request
    // argument therefore names an existing file ending in ".QSL", yet must still be handled as a
    // request.
    WriteBytes(elsewhere.path() + u'/' + request, "x");

    // Each run uses the offscreen platform, so a window can open without a display.
    // ZAVAZO_DEBUG_GEOMETRY names where the window's layout is written. With
    // ZAVAZO_BENCH_FIRST_PAINT set, the test expects the window run to end by itself with status
    // 0.
    const auto run = [&](const QStringList& arguments, const QString& geometry) {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZAVAZO_HOME"), home.folder().root());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("ZAVAZO_DEBUG_GEOMETRY"), geometry);
        env.insert(QStringLiteral("ZAVAZO_BENCH_FIRST_PAINT"), QStringLiteral("1"));
        process->setProcessEnvironment(env);
        process->setWorkingDirectory(elsewhere.path());
        process->start(QStringLiteral(ZAVAZO_EXE), arguments);
        EXPECT_TRUE(process->waitForFinished(30000));
        // QProcess is a QObject and cannot be copied, so it is returned through a unique_ptr.
        return process;
    };

    const QString geometry = elsewhere.path() + QStringLiteral("/geometry.txt");
    auto window = run({ project }, geometry);
    EXPECT_EQ(window->exitCode(), 0) << window->readAllStandardError().toStdString();
    const QString shown = QString::fromUtf8(ReadBytes(geometry));
    // The leading newline ties the match to the start of a layout line.
    EXPECT_TRUE(shown.contains(QStringLiteral("\ntext:Call 4321 2345 "))) << shown.toStdString();

    // The request run is given a geometry path, and the test checks below that the file never
    // appears, showing no window opened.
    auto asked = run({ request }, elsewhere.path() + QStringLiteral("/none.txt"));
    EXPECT_EQ(asked->exitCode(), 0) << asked->readAllStandardError().toStdString();
    // The card name comes from the request: para=EA1XYZ and fecha=05/03/2024 give
    // "EA1XYZ_05032024.jpg".
    EXPECT_TRUE(QFileInfo::exists(home.path(QStringLiteral("Salida/EA1XYZ_05032024.jpg"))));
    EXPECT_FALSE(QFileInfo::exists(elsewhere.path() + QStringLiteral("/none.txt")));
}

} // namespace

// The window's library is found from the program's own file, never from the current folder:
// a copy of the program without it says why the window cannot open (and a request still
// makes its card); with the library beside it, the window opens.
TEST(ProgramStart, TheWindowLibraryIsFoundBesideTheProgramOnly)
{
    TempProgramFolder home;
    ASSERT_TRUE(MakeDemoFolder(home.folder()));
    QTemporaryDir copy;
    ASSERT_TRUE(copy.isValid());
    const QString program = copy.path() + QStringLiteral("/bin/zavazo");
    // Only the file name of the built library, so it can be placed in either folder under its own
    // name.
    const QString library = QFileInfo(QStringLiteral(ZAVAZO_WINDOW_LIBRARY)).fileName();
    ASSERT_TRUE(QDir().mkpath(copy.path() + QStringLiteral("/bin")));
    ASSERT_TRUE(QDir().mkpath(copy.path() + QStringLiteral("/elsewhere")));
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZAVAZO_EXE), program));
    // The real library in the current folder, where a careless search would find it.
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZAVAZO_WINDOW_LIBRARY),
        copy.path() + QStringLiteral("/elsewhere/") + library));

    const auto run = [&](const QStringList& arguments) {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZAVAZO_HOME"), home.folder().root());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("ZAVAZO_BENCH_FIRST_PAINT"), QStringLiteral("1"));
        process->setProcessEnvironment(env);
        // The working folder holds a copy of the library, but the program sits in "bin". A window
        // that opens here would show the library was found from the current folder.
        process->setWorkingDirectory(copy.path() + QStringLiteral("/elsewhere"));
        process->start(program, arguments);
        EXPECT_TRUE(process->waitForFinished(30000));
        return process;
    };

    // With no library beside the program, the window run must end with status 1 and name the
    // library on standard error.
    auto missing = run({});
    const QString why = QString::fromLocal8Bit(missing->readAllStandardError());
    EXPECT_EQ(missing->exitCode(), 1);
    EXPECT_TRUE(why.contains(QStringLiteral("la ventana no puede abrirse"))) << why.toStdString();
    EXPECT_TRUE(why.contains(library)) << why.toStdString();

    // A request run needs no window library: it still exits with 0 and writes its card.
    auto request = run({ QStringLiteral("DEZEV$de=N0CALL$para=EA1XYZ$fecha=05/03/2024"
                                        "$hora=09:07$modo=SSB$banda=20m$reporte=59") });
    EXPECT_EQ(request->exitCode(), 0) << request->readAllStandardError().toStdString();
    EXPECT_TRUE(QFileInfo::exists(home.path(QStringLiteral("Salida/EA1XYZ_05032024.jpg"))));

    // With the library now beside the program in "bin", the same run opens the window and prints
    // "first-paint" first.
    ASSERT_TRUE(QFile::copy(
        QStringLiteral(ZAVAZO_WINDOW_LIBRARY), copy.path() + QStringLiteral("/bin/") + library));
    auto window = run({});
    EXPECT_EQ(window->exitCode(), 0) << window->readAllStandardError().toStdString();
    EXPECT_TRUE(window->readAllStandardOutput().startsWith("first-paint"));
}
