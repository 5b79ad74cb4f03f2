/*
 * Tests MakeCardFromForm, which asks for a place to save the card and writes it there as a JPEG.
 * ScriptedPlatform records each file dialog request, message box, opened path and busy state, and
 * answers from queues, so each test queues its answers first and checks the record afterwards. The
 * fixture holds a 300×200 card in one color and a temporary program folder whose Salida folder the
 * dialog starts in.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>

#include "TestSupport.h"
#include "app/SingleCard.h"
#include "platform/ScriptedPlatform.h"

using namespace zavazo;
using namespace zavazo::test;

namespace {

class SingleCardTest : public ::testing::Test {
protected:
    SingleCardTest()
        : m_card(300, 200, QImage::Format_RGB32)
    {
        // A filled card has a known size, which the JPEG read back is compared with.
        m_card.fill(QColor(20, 120, 220));
    }

    QString salida(const QString& name) const
    {
        return m_home.folder().outputFolder() + u'/' + name;
    }
    bool make(const QString& call)
    {
        return MakeCardFromForm(m_card, call, m_home.folder(), m_platform);
    }

    TempProgramFolder m_home;
    ScriptedPlatform m_platform;
    QImage m_card;
};

TEST_F(SingleCardTest, TheDialogOpensInSalidaProposingTheCall)
{
    // With no file result queued, the dialog counts as cancelled: make returns false, shows no
    // message, writes nothing and clears busy. The proposed name turns "/" into "_", so "EA1ABC/P"
    // becomes "EA1ABC_P".
    EXPECT_FALSE(make("EA1ABC/P"));
    ASSERT_EQ(m_platform.fileRequests().size(), 1u);
    const FileDialogRequest& request = m_platform.fileRequests()[0];
    EXPECT_EQ(request.title, "Selecciona un directorio donde guardar la QSL");
    EXPECT_EQ(request.initialFolder, m_home.folder().outputFolder());
    EXPECT_EQ(request.proposedName, "EA1ABC_P");
    EXPECT_TRUE(m_platform.messages().empty());
    EXPECT_TRUE(QDir(m_home.folder().outputFolder()).isEmpty());
    EXPECT_FALSE(m_platform.busy());

    EXPECT_FALSE(make(""));
    EXPECT_EQ(m_platform.fileRequests()[1].proposedName, "");
}

TEST_F(SingleCardTest, AnExistingFileIsAskedAboutAndNoAsksForAnotherName)
{
    const QString path = salida("EA1ABC.jpg");
    WriteBytes(path, "not yet a card");
    // The same existing file is chosen twice. The first overwrite question is answered No, which
    // opens a second dialog. The second is answered Yes, and the final Yes opens the saved card.
    const FileDialogResult chosen { true, path, "EA1ABC.jpg" };
    m_platform.queueFile(chosen);
    m_platform.queueAnswer(Answer::No);
    m_platform.queueFile(chosen);
    m_platform.queueAnswer(Answer::Yes);
    m_platform.queueAnswer(Answer::Yes);

    EXPECT_TRUE(make("EA1ABC"));

    ASSERT_EQ(m_platform.fileRequests().size(), 2u);
    // The second dialog proposes the call again, not the name chosen the first time.
    EXPECT_EQ(m_platform.fileRequests()[1].proposedName, "EA1ABC");
    const QString asked = QDir::toNativeSeparators(path) + " ya existe, ¿sobregraba?";
    ASSERT_EQ(m_platform.messageTexts(),
        QStringList({ asked, asked, "¡QSL EA1ABC.jpg guardada!\n\n¿Desea verla?" }));
    for (const MessageBox& box : m_platform.messages()) {
        EXPECT_EQ(box.icon, MessageIcon::Question);
        EXPECT_EQ(box.buttons, MessageButtons::YesNo);
        EXPECT_EQ(box.defaultButton, Answer::No);
    }
    EXPECT_EQ(m_platform.openedPaths(), QStringList({ path }));
    // The placeholder bytes were replaced by a real JPEG of the card's size.
    const QImage written(path, "JPEG");
    EXPECT_EQ(written.size(), m_card.size());
    EXPECT_FALSE(m_platform.busy());
}

TEST_F(SingleCardTest, ANameWithoutExtensionGetsJpg)
{
    // A name ending in ".jpg" or ".jpeg", in any case, is kept. Any other gets ".jpg" added, so
    // "tarjeta.png" becomes "tarjeta.png.jpg".
    const struct {
        const char* typed;
        const char* written;
    } cases[] = {
        { "tarjeta", "tarjeta.jpg" },
        { "tarjeta.JPG", "tarjeta.JPG" },
        { "tarjeta.jpeg", "tarjeta.jpeg" },
        { "tarjeta.png", "tarjeta.png.jpg" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Recorded calls and queues are cleared, so each case's messages are checked alone.
        m_platform.clear();
        const QString folder = m_home.path("otra");
        QDir().mkpath(folder);
        m_platform.queueFile({ true, folder + u'/' + c.typed, c.typed });
        EXPECT_TRUE(make("EA1ABC"));
        EXPECT_TRUE(QFileInfo::exists(folder + u'/' + c.written));
        EXPECT_EQ(m_platform.messageTexts(),
            QStringList({ QStringLiteral("¡QSL %1 guardada!\n\n¿Desea verla?").arg(c.written) }));
        // No is the default: nothing is opened.
        EXPECT_TRUE(m_platform.openedPaths().isEmpty());
    }
}

TEST_F(SingleCardTest, AFailedWriteIsSaidAndKeepsTheProposal)
{
    // The folders "no/existe" are missing, so the JPEG cannot be written.
    const QString path = m_home.path("no/existe/tarjeta.jpg");
    m_platform.queueFile({ true, path, "tarjeta.jpg" });
    EXPECT_FALSE(make("EA1ABC"));
    ASSERT_EQ(m_platform.messages().size(), 1u);
    EXPECT_EQ(m_platform.messages()[0].icon, MessageIcon::Critical);
    // The critical message starts with the path in native separators. No file is left, and make
    // returns false.
    EXPECT_TRUE(m_platform.messages()[0].text.startsWith(
        "No se pudo guardar la QSL en: " + QDir::toNativeSeparators(path)));
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_FALSE(m_platform.busy());
}

} // namespace
