/*
 * Checks that ConsolePlatform answers its dialogs without a user and writes what it asked to the
 * stream it is given. Each test gives the platform a temporary file, sets whether it should answer
 * Yes, makes its calls, and then reads the file back with Written to compare the exact text. The
 * table test covers Ok, YesNo and YesNoCancel boxes, with and without the Yes override. The second
 * test shows the file, font, colour, about and pointer calls declining and writing nothing, and
 * shows the aspect warning printed with its fit offer answered Cancel.
 */
#include <gtest/gtest.h>

#include "platform/ConsolePlatform.h"

#include <cstdio>
#include <memory>
#include <string>

namespace zavazo {
namespace {

// What the platform wrote to its stream so far.
std::string Written(std::FILE* stream)
{
    // The flush pushes the platform's buffered writes into the file before it is read. The rewind
    // means each call returns everything written since the file was created, so the expectation at
    // the end of the second test holds both warnings.
    std::fflush(stream);
    std::rewind(stream);
    std::string text;
    char buffer[256];
    // fread returns 0 at end of file, which ends the loop; a short last chunk is appended with its
    // own count n.
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, stream))
        text.append(buffer, n);
    return text;
}

// Lets unique_ptr close the std::tmpfile stream, and the standard library removes that file when
// it is closed.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using TempStream = std::unique_ptr<std::FILE, FileCloser>;

TEST(ConsolePlatformTest, AnswersEachKindOfQuestionAndWritesItOut)
{
    struct Case {
        const char* name;
        MessageBox box;
        bool answerYes;
        Answer expected;
        const char* output;
    };
    // A question is written as its text, an arrow and the Spanish answer; an Ok box writes only
    // its text, and its answer stays Ok even when answerYes is set.
    const Case cases[] = {
        { "ok box", { "Hecho.", MessageIcon::Information }, false, Answer::Ok, "Hecho.\n" },
        { "ok box when answering yes", { "Hecho.", MessageIcon::Information }, true, Answer::Ok,
            "Hecho.\n" },
        { "yes/no, default no",
            { "¿Seguir?", MessageIcon::Question, MessageButtons::YesNo, Answer::No }, false,
            Answer::No, "¿Seguir? → No\n" },
        { "yes/no, default yes",
            { "¿Seguir?", MessageIcon::Question, MessageButtons::YesNo, Answer::Yes }, false,
            Answer::Yes, "¿Seguir? → Sí\n" },
        { "yes/no/cancel, default cancel",
            { "¿Guardar?", MessageIcon::Question, MessageButtons::YesNoCancel, Answer::Cancel },
            false, Answer::Cancel, "¿Guardar? → Cancelar\n" },
        { "yes/no/cancel, default no",
            { "¿Guardar?", MessageIcon::Question, MessageButtons::YesNoCancel, Answer::No }, false,
            Answer::No, "¿Guardar? → No\n" },
        { "answering yes overrides the default",
            { "¿Guardar?", MessageIcon::Question, MessageButtons::YesNoCancel, Answer::Cancel },
            true, Answer::Yes, "¿Guardar? → Sí\n" },
        // A question built without a default button answers No, the safe answer.
        { "yes/no without a default", { "¿Borrar?", MessageIcon::Question, MessageButtons::YesNo },
            false, Answer::No, "¿Borrar? → No\n" },
        { "surrounding blanks dropped", { "  Aviso\r\n", MessageIcon::Exclamation }, false,
            Answer::Ok, "Aviso\n" },
    };
    // Each case gets a new stream and platform, so no output or Yes setting carries over from the
    // previous case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempStream stream(std::tmpfile());
        // std::tmpfile can return null; the assertion ends the test instead of handing the
        // platform a null stream.
        ASSERT_TRUE(stream);
        ConsolePlatform platform(stream.get());
        platform.setAnswerYes(c.answerYes);
        EXPECT_EQ(platform.showMessage(c.box), c.expected);
        EXPECT_EQ(Written(stream.get()), c.output);
    }
}

TEST(ConsolePlatformTest, CancelsEveryDialogAndPrintsTheAspectWarning)
{
    TempStream stream(std::tmpfile());
    ASSERT_TRUE(stream);
    ConsolePlatform platform(stream.get());
    platform.setAnswerYes(true);

    // The request holds a folder, a proposed file name and a filter in description|pattern form.
    const FileDialogRequest request { "/tmp", "tarjeta.jpg", "jpg|*.jpg" };
    EXPECT_FALSE(platform.openFile(request).accepted);
    EXPECT_FALSE(platform.saveFile(request).accepted);
    EXPECT_FALSE(platform.chooseFont({ "Arial", 12, true, false }).has_value());
    EXPECT_FALSE(platform.chooseColor(0x0000FF).has_value());
    platform.showAbout({ "Acerca de ZA VAZo", "ZA VAZo", "Versión 1.0.9", "Tarjetas QSL" });
    platform.setBusyPointer(true);
    platform.processPendingEvents();
    // The empty text shows that none of these calls printed anything, even though answerYes is on.
    EXPECT_EQ(Written(stream.get()), "");

    EXPECT_EQ(
        platform.showAspectWarning(QStringLiteral("La imagen no es apaisada."), false), Answer::Ok);
    EXPECT_EQ(Written(stream.get()), "La imagen no es apaisada.\n");
    // Nobody can move a frame here: the way out is declined, also when told to say Yes.
    platform.setAnswerYes(true);
    // With the fit way out offered, the prompt gets the arrow and Cancelar, and the answer is
    // Cancel even with answerYes set.
    EXPECT_EQ(platform.showAspectWarning(QStringLiteral("Muy alta."), true), Answer::Cancel);
    EXPECT_EQ(Written(stream.get()), "La imagen no es apaisada.\nMuy alta. → Cancelar\n");
    // QRect(0, 0, 9, 6) is a landscape frame inside the 10x10 image, and still no frame comes
    // back.
    EXPECT_FALSE(platform.chooseFitFrame(QImage(10, 10, QImage::Format_RGB32), QRect(0, 0, 9, 6))
                     .has_value());
}

} // namespace
} // namespace zavazo
