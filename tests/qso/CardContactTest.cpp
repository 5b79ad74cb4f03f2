#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include "TestSupport.h"
#include "qso/CardContact.h"
#include "qso/OutputNames.h"
#include "render/JpegComment.h"
#include "render/JpegOutput.h"

using namespace zavazo;

namespace {

const QsoRecord kSsb { "EA1XYZ/P", "05/03/2024", "09:07", "SSB", "20m", "59", "", "" };
const QsoRecord kCw { "EA1XYZ/P", "05/03/2024", "10:15", "CW", "40m", "599", "", "" };
const QsoRecord kFt8 { "EA1XYZ/P", "05/03/2024", "11:30", "FT8", "20m", "-10", "", "" };

QImage SmallCard()
{
    QImage card(64, 48, QImage::Format_RGB32);
    card.fill(Qt::darkCyan);
    return card;
}

} // namespace

// The same contact in another case or with another report is the same contact; a change of
// any of call, date, time, band or mode is another one. Separators and line breaks in a
// field cannot make two contacts look alike.
TEST(CardContact, CommentTellsContactsApart)
{
    QsoRecord resent = kSsb;
    resent.CallSign = "ea1xyz/p";
    resent.Mode = "ssb";
    resent.Band = "20M";
    resent.Report = "57";
    resent.Notes = "otra nota";
    EXPECT_EQ(CardContactComment(resent), CardContactComment(kSsb));
    EXPECT_EQ(CardContactComment(kSsb), "ZAVAZO-QSO:1;EA1XYZ/P;05/03/2024;09:07;20m;SSB");

    QsoRecord shifted = kSsb;
    shifted.CallSign = "EA1XYZ/P;05/03/2024";
    shifted.Date = "09:07";
    shifted.Time = "";
    EXPECT_NE(CardContactComment(shifted), CardContactComment(kSsb));
    QsoRecord odd = kSsb;
    odd.Mode = QString::fromUtf8("S%B\n;Ñ");
    EXPECT_TRUE(CardContactComment(odd).endsWith(QByteArray("S%25B%0A%3B") + "\xC3\x91"));
}

// Only the header segments are read: a card cut short after them still tells its contact,
// and the rest of the file is the bytes a card without a comment has.
TEST(CardContact, CardStoresItsContactInItsHeader)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString plain = dir.filePath("plain.jpg");
    const QString card = dir.filePath("card.jpg");
    const QByteArray comment = CardContactComment(kSsb);
    ASSERT_TRUE(SaveJpeg(SmallCard(), plain, kCardJpegQuality));
    ASSERT_TRUE(SaveJpeg(SmallCard(), card, kCardJpegQuality, nullptr, comment));

    const QByteArray without = test::ReadBytes(plain);
    const QByteArray with = test::ReadBytes(card);
    const qsizetype at = JpegCommentOffset(without);
    ASSERT_EQ(at, 20); // SOI and the 16-byte JFIF segment
    EXPECT_EQ(with.left(at), without.left(at));
    EXPECT_EQ(with.mid(at, 2), "\xFF\xFE");
    EXPECT_EQ(with.mid(at + 4, comment.size()), comment);
    EXPECT_EQ(with.mid(at + 4 + comment.size()), without.mid(at));
    EXPECT_EQ(QImage(card), QImage(plain));

    EXPECT_TRUE(CardHoldsContact(card, comment));
    EXPECT_FALSE(CardHoldsContact(card, CardContactComment(kCw)));
    EXPECT_FALSE(CardHoldsContact(plain, comment));
    test::WriteBytes(card, with.left(with.indexOf("\xFF\xDA") + 2));
    EXPECT_TRUE(CardHoldsContact(card, comment));
    test::WriteBytes(card, with.left(at + 10));
    EXPECT_FALSE(CardHoldsContact(card, comment));
}

// A name is taken when it is free or holds the same contact; a card that cannot be told to be
// this contact's (no comment, an older card, a link, a folder, a pipe) is never replaced.
TEST(CardContact, ChoosesTheNameOfTheSameContactOrTheFirstFreeOne)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString base = "EA1XYZ_P_05032024.jpg";
    const auto at = [&](const QString& name) { return dir.filePath(name); };
    ASSERT_TRUE(
        SaveJpeg(SmallCard(), at(base), kCardJpegQuality, nullptr, CardContactComment(kSsb)));
    ASSERT_TRUE(SmallCard().save(at("EA1XYZ_P_05032024_2.jpg"), "JPEG")); // an older card
    ASSERT_TRUE(QDir(dir.path()).mkdir("EA1XYZ_P_05032024_3.jpg"));
    const test::HostileInputs hostile = test::MakeHostileInputs(dir.path(),
        "EA1XYZ_P_05032024_4.jpg", "EA1XYZ_P_05032024_5.jpg", "EA1XYZ_P_05032024_6.jpg", 1);
    ASSERT_FALSE(hostile.pipe.isEmpty());
    ASSERT_FALSE(hostile.device.isEmpty());
    ASSERT_FALSE(hostile.big.isEmpty());
    ASSERT_TRUE(SaveJpeg(SmallCard(), at("EA1XYZ_P_05032024_8.jpg"), kCardJpegQuality, nullptr,
        CardContactComment(kFt8)));

    struct Case {
        const char* name;
        QsoRecord record;
        PendingCards pending;
        QString reusable;
        QString chosen;
    };
    const Case cases[] = {
        { "same contact", kSsb, {}, {}, base },
        { "another contact", kCw, {}, {}, "EA1XYZ_P_05032024_7.jpg" },
        { "promised to this contact", kCw,
            { { "EA1XYZ_P_05032024_7.jpg", CardContactComment(kCw) } }, {},
            "EA1XYZ_P_05032024_7.jpg" },
        { "promised to another", kCw, { { "EA1XYZ_P_05032024_7.jpg", CardContactComment(kFt8) } },
            {}, "EA1XYZ_P_05032024_9.jpg" },
        { "the replaced card's", kCw, {}, base, base },
        { "another day", { "EA1XYZ/P", "06/03/2024", "09:07", "SSB", "20m", "", "", "" }, {}, {},
            "EA1XYZ_P_06032024.jpg" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ChooseCardName(dir.path(), RequestCardName(c.record.CallSign, c.record.Date),
                      CardContactComment(c.record), c.pending, c.reusable),
            c.chosen);
    }
}
