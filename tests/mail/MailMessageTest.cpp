/*
 * Tests the mail pieces against checks of their own rather than against the code under test.
 * Header text is decoded by the local DecodeHeader, and addresses are judged row by row from a
 * table. A built message is cut at its first blank line, and its base64 attachment is decoded
 * back. The ADIF reader is fed e-mail and name fields. SampleMessage supplies one fixed message
 * whose subject hides a CR LF and a Bcc line, and no test shares state with another.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "mail/MailMessage.h"
#include "qso/AdifReader.h"

using namespace zavazo;

namespace {

// The text of a header as a mail program shows it: encoded words decoded, folds removed.
QString DecodeHeader(const QByteArray& value)
{
    // Only the UTF-8 B form is matched, so if EncodeHeaderText emitted any other kind of encoded
    // word it would stay as raw text and the round trip would fail.
    static const QRegularExpression word(QStringLiteral("=\\?UTF-8\\?B\\?([A-Za-z0-9+/=]*)\\?="));
    QByteArray unfolded = value;
    // Removes the fold (CR LF and one space) between two encoded words, so no text is left between
    // the matches; otherwise the fold's space would show up in the decoded result.
    unfolded.replace("?=\r\n =?", "?==?");
    QByteArray out;
    // Latin-1 maps each byte to one QChar, so match offsets and toLatin1 give back exactly the
    // original bytes.
    const QString text = QString::fromLatin1(unfolded);
    qsizetype last = 0;
    for (auto it = word.globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        out += text.mid(last, match.capturedStart() - last).toLatin1();
        // Each word is decoded to raw bytes and appended; nothing is turned into text yet.
        out += QByteArray::fromBase64(match.captured(1).toLatin1());
        last = match.capturedEnd();
    }
    out += text.mid(last).toLatin1();
    // UTF-8 is decoded once, over all the joined bytes, so a two-byte letter whose bytes fall in
    // different encoded words still comes back whole.
    return QString::fromUtf8(out);
}

TEST(MailAddress, RefusesWhatCouldBreakAHeader)
{
    struct Case {
        const char* address;
        bool safe;
    };
    // Each row pairs an address with what IsSafeAddress must answer; the refused rows cover line
    // breaks, lists, display names, quoting, missing or doubled at signs, non-ASCII and empty
    // input.
    const Case cases[] = {
        { "ea1abc@example.org", true },
        { "first.last+qsl@sub.example.org", true },
        { "ea1abc@example.org\r\nBcc: all@example.org", false },
        { "ea1abc@example.org\nX", false },
        { "a@b.org, c@d.org", false },
        { "Name <a@b.org>", false },
        { "\"a\"@b.org", false },
        { "no-at-sign.example.org", false },
        { "two@@example.org", false },
        { "@example.org", false },
        { "ea1abc@", false },
        { "ñ@example.org", false },
        { "", false },
    };
    for (const Case& c : cases) {
        // Names the failing row's address in the failure output.
        SCOPED_TRACE(c.address);
        EXPECT_EQ(IsSafeAddress(QString::fromUtf8(c.address)), c.safe);
    }
}

TEST(MailHeader, Utf8TextIsEncodedAndComesBackAsWritten)
{
    const QString texts[] = {
        QStringLiteral("QSL de EA1ABC"),
        QStringLiteral("Hola Núñez, ¿qué tal? — 73"),
        QString(80, QChar(0x00F1)), // long enough for several words, two bytes a letter
        QStringLiteral("日本の局 JA1XYZ") + QString(30, u'€'),
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        const QByteArray encoded = EncodeHeaderText(text);
        EXPECT_EQ(DecodeHeader(encoded), text);
        for (const QByteArray& line : encoded.split('\n')) {
            // Trimming drops the CR and the fold's leading space before the length is checked.
            EXPECT_LE(line.trimmed().size(), 76);
            // Rejects tabs and control bytes and, where char is signed, every byte above 0x7F.
            for (char c : line.trimmed())
                EXPECT_TRUE(c > 0x20 || c == ' ') << int(c);
        }
    }
}

// One fixed message: a subject with an injected Bcc line, a non-ASCII recipient name, and a
// 3000-byte attachment where i*7%256 cycles through every byte value every 256 steps.
OutgoingMessage SampleMessage()
{
    OutgoingMessage message;
    message.fromAddress = "n0call@example.com";
    message.fromName = "N0CALL";
    message.toAddress = "ea1abc@example.org";
    message.toName = "José Núñez (EA1ABC)";
    message.subject = "QSL para EA1ABC\r\nBcc: everyone@example.org";
    message.body = "Hola Núñez:\nGracias.\n";
    message.attachmentName = "EA1ABC_20240102.jpg";
    for (int i = 0; i < 3000; ++i)
        message.attachment += char(i * 7 % 256);
    // The Message-ID depends on the current time, so the checks compare against message.messageId
    // rather than a fixed text.
    message.messageId
        = MessageIdFor("contact", QDateTime::currentDateTimeUtc(), message.fromAddress);
    message.date = QDateTime(QDate(2024, 1, 2), QTime(12, 34, 56), Qt::UTC);
    return message;
}

TEST(MailMessage, CarriesTheCardUnchangedAndNoInjectedHeader)
{
    const OutgoingMessage message = SampleMessage();
    const QByteArray built = BuildMessage(message);
    // Building twice must give identical bytes, so any boundary has to come from the message and
    // not from chance.
    EXPECT_EQ(built, BuildMessage(message)) << "the same card gives the same bytes";

    const qsizetype headerEnd = built.indexOf("\r\n\r\n");
    // Also catches -1, a message with no blank line at all.
    ASSERT_GT(headerEnd, 0);
    const QByteArray headers = built.left(headerEnd);
    // A line break in the subject must not start a header of its own.
    for (const QByteArray& line : built.split('\n'))
        EXPECT_FALSE(line.startsWith("Bcc:")) << line.constData();
    EXPECT_TRUE(headers.contains("Date: Tue, 02 Jan 2024 12:34:56 +0000\r\n"));
    EXPECT_TRUE(headers.contains("Message-ID: " + message.messageId.toLatin1() + "\r\n"));
    EXPECT_TRUE(message.messageId.endsWith("@example.com>"));
    EXPECT_TRUE(headers.contains("<ea1abc@example.org>"));
    // With CR LF endings, two line ends in a row read "\n\r\n", so a bare "\n\n" can only come
    // from an LF-only ending.
    EXPECT_FALSE(built.contains("\n\n")) << "every line ends in CR LF";
    for (const QByteArray& line : built.split('\n'))
        EXPECT_LE(line.size(), 998);

    // The attachment: the part after its headers, up to the closing boundary.
    const qsizetype part = built.indexOf("Content-Type: image/jpeg");
    ASSERT_GT(part, 0);
    EXPECT_NE(built.indexOf("filename=\"EA1ABC_20240102.jpg\"", part), -1);
    // The +4 skips the blank line; the part ends at the CR LF before the next "--" boundary line.
    const qsizetype start = built.indexOf("\r\n\r\n", part) + 4;
    const qsizetype end = built.indexOf("\r\n--", start);
    QByteArray base64 = built.mid(start, end - start);
    // The base64 lines are joined before decoding.
    base64.replace("\r\n", "");
    EXPECT_EQ(QByteArray::fromBase64(base64), message.attachment);
}

TEST(MailTemplate, FillsEveryField)
{
    const MailContact contact { "EA1ABC", "20240102", "123456", "20m", "SSB", "N0CALL", "Núñez" };
    // The date 20240102 becomes 02/01/2024 and the time 123456 becomes 12:34; the unknown {OTHER}
    // is left as written.
    EXPECT_EQ(FillTemplate("{MYCALL}>{CALL} {DATE} {TIME} {BAND} {MODE} {NAME} {OTHER}", contact),
        QStringLiteral("N0CALL>EA1ABC 02/01/2024 12:34 20m SSB Núñez {OTHER}"));
    // A contact without a name is greeted by its call.
    EXPECT_EQ(FillTemplate("Hola {NAME}", { "EA1ABC", {}, {}, {}, {}, {}, {} }), "Hola EA1ABC");
}

TEST(AdifAddress, EmailAndNameAreReadAsWrittenAndNotShownInTheList)
{
    // EMAIL:18 is exactly the 18 characters of the address, and "Núñez" is 7 bytes in UTF-8, so
    // left(7) keeps it whole and field lengths count bytes; the lower-case call is expected back
    // upper-cased.
    const QByteArray log = "<CALL:6>ea1abc<EMAIL:18>Ea1Abc@Example.org<NAME:7>"
        + QStringLiteral("Núñez").toUtf8().left(7) + "<QSO_DATE:8>20240102<EOR>"
        + "<CALL:5>K1XYZ<EOR>";
    const AdifLog read = ReadAdif(log);
    ASSERT_EQ(read.entries.size(), 2u);
    EXPECT_EQ(read.entries[0][LogField::Call], "EA1ABC");
    EXPECT_EQ(read.entries[0][LogField::Email], "Ea1Abc@Example.org");
    EXPECT_EQ(read.entries[0][LogField::Name], QStringLiteral("Núñez"));
    EXPECT_EQ(read.entries[1][LogField::Email], "");
    // Ten separators make eleven columns, and the e-mail address is not one of them.
    EXPECT_EQ(read.entries[0].displayLine().count(u'|'), 10);
    EXPECT_FALSE(read.entries[0].displayLine().contains("Example"));
}

} // namespace
