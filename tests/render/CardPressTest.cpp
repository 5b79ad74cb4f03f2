#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include "CardFixtures.h"
#include "TestSupport.h"
#include "render/CardPress.h"
#include "render/JpegComment.h"
#include "render/JpegEncoder.h"
#include "render/LayerCache.h"

using namespace zavazo;

namespace {

class Press : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (int i = 0; i < 2; ++i) {
            const QString picture = m_home.path(QStringLiteral("Fondos/fondo%1.png").arg(i));
            ASSERT_TRUE(test::WritePicture(test::GradientBackground(700 + 64 * i, 460), picture));
            QslDesign design;
            design.setImagePath(picture);
            design.item(ItemKind::Call).text = "N0CALL";
            design.setBox(i == 0 ? BoxScheme::Celeste : BoxScheme::Rojo);
            DesignRenderer renderer;
            m_drawn[i] = DrawDesign(design, renderer, false, true);
            ASSERT_TRUE(m_drawn[i] && m_drawn[i]->layer);
        }
    }

    // Contacts alternating between the two designs, each text a different length, so that a
    // card left over from the one before would show.
    std::vector<CardJob> jobs(const QString& folder, int count) const
    {
        QDir().mkpath(folder);
        std::vector<CardJob> made;
        for (int i = 0; i < count; ++i) {
            CardJob job;
            job.drawn = m_drawn[i % 2];
            job.record = { QStringLiteral("EA%1ABC").arg(i), "01/02/2024", "12:00", "SSB", "20m",
                "59", {}, QStringLiteral("nota ").repeated(i % 5) };
            job.comment = QByteArray("contacto ") + QByteArray::number(i);
            job.path = folder + QStringLiteral("/card%1.jpg").arg(i);
            made.push_back(std::move(job));
        }
        return made;
    }

    // Runs `all` through the press, returning the paths handed back, in the order given.
    QStringList run(CardPress& press, std::vector<CardJob> all, const std::function<bool()>& abort)
    {
        std::size_t next = 0;
        QStringList done;
        press.run(
            [&]() -> std::optional<CardJob> {
                if (next == all.size())
                    return std::nullopt;
                return all[next++];
            },
            [&](const CardJob& job) {
                EXPECT_TRUE(job.written) << job.error.toStdString();
                done << job.path;
            },
            abort);
        return done;
    }

    test::TempProgramFolder m_home;
    std::shared_ptr<const DrawnDesign> m_drawn[2];
};

// Cards of two designs mixed, on one thread and on three: every card comes back in the jobs'
// order and is byte for byte the card of a full redraw of its design, encoded whole.
TEST_F(Press, CardsOnAnyNumberOfThreadsAreThoseOfAFullRedrawInTheJobsOrder)
{
    constexpr int kCards = 40;
    for (const int threads : { 1, 3 }) {
        SCOPED_TRACE(threads);
        const QString folder = m_home.path(QStringLiteral("hilos%1").arg(threads));
        std::vector<CardJob> all = jobs(folder, kCards);
        QStringList expected;
        for (const CardJob& job : all)
            expected << job.path;
        CardPress press(threads);
        EXPECT_EQ(run(press, all, {}), expected);
        // A second run on the same threads (a live run's next burst).
        EXPECT_EQ(run(press, jobs(folder + "b", 4), {}).size(), 4);

        for (int i = 0; i < kCards; i += 7) {
            DesignRenderer renderer;
            renderer.surface().setCard(all[i].drawn->image);
            renderer.FillQsoData(all[i].record);
            const QString whole = folder + QStringLiteral("/whole%1.jpg").arg(i);
            ASSERT_TRUE(SaveJpeg(
                renderer.surface().image(), whole, kCardJpegQuality, nullptr, all[i].comment));
            EXPECT_EQ(test::ReadBytes(all[i].path), test::ReadBytes(whole)) << i;
        }
    }
}

// Cards of six contacts with every box option, pressed from the design's drawing on one
// thread and on three, and from the drawing kept on disk (only the rows of the taller box):
// each is byte for byte the whole encode of a full redraw with six rows.
TEST_F(Press, CardsOfSeveralContactsAreThoseOfAFullRedraw)
{
    const QString picture = m_home.path(QStringLiteral("Fondos/seis.png"));
    ASSERT_TRUE(test::WritePicture(test::GradientBackground(720, 480), picture));
    QslDesign design;
    design.setImagePath(picture);
    design.item(ItemKind::Call).text = "EA4ZZZ";
    design.setBox(BoxScheme::Verde);
    const BoxOptions options = test::EveryBoxOption();
    design.setBoxOptions(options);
    constexpr int kRows = 6;
    DesignRenderer renderer;
    const auto drawn = DrawDesign(design, renderer, false, true, nullptr, kRows);
    ASSERT_TRUE(drawn && drawn->layer);
    EXPECT_EQ(drawn->box, CardBoxFor(design, kRows));

    LayerCache cache(m_home.path("capas"));
    const QByteArray key(32, 'k');
    ASSERT_TRUE(cache.keep(key, *drawn));
    const auto found = cache.find(key);
    ASSERT_TRUE(found);
    auto fromDisk = std::make_shared<DrawnDesign>(*found);
    fromDisk->box = drawn->box;
    EXPECT_GT(fromDisk->firstKeptRow, 0);
    EXPECT_LE(fromDisk->firstKeptRow, LayerCache::firstBoxRow(480));

    const auto contactsOf = [](int card) {
        std::vector<CardQso> contacts;
        for (int i = 0; i < kRows; ++i) {
            CardQso contact;
            contact.record
                = { QStringLiteral("EA%1XY").arg(card), QStringLiteral("0%1/02/2024").arg(i + 1),
                      "12:00", "SSB", "20m", "59", {}, QStringLiteral("nota ").repeated(i % 3) };
            contact.extras.Frequency = QStringLiteral("14.%1").arg(100 + 17 * i);
            contact.extras.QslReceived = (card + i) % 3 != 0;
            contact.extras.QslVia = card == 1 ? "EA1MGR" : "";
            contacts.push_back(contact);
        }
        return contacts;
    };
    int made = 0;
    for (const auto& source : { drawn, std::shared_ptr<const DrawnDesign>(fromDisk) }) {
        for (const int threads : { 1, 3 }) {
            const QString folder = m_home.path(QStringLiteral("seis%1").arg(made));
            QDir().mkpath(folder);
            std::vector<CardJob> all;
            for (int card = 0; card < 4; ++card) {
                const std::vector<CardQso> contacts = contactsOf(card);
                CardJob job;
                job.drawn = source;
                job.record = contacts[0].record;
                job.extras = contacts[0].extras;
                job.more.assign(contacts.begin() + 1, contacts.end());
                job.comment = QByteArray("tarjeta ") + QByteArray::number(card);
                job.path = folder + QStringLiteral("/card%1.jpg").arg(card);
                all.push_back(std::move(job));
            }
            CardPress press(threads);
            EXPECT_EQ(run(press, all, {}).size(), all.size());
            for (int card = 0; card < 4; ++card) {
                SCOPED_TRACE(card);
                DesignRenderer full;
                ASSERT_TRUE(full.RedrawDesign(design, false, kRows).ok());
                full.FillQsoData(contactsOf(card), CardBoxFor(design, kRows));
                // Several contacts on a card: a marker every few MCUs, not only at each row.
                JpegEncoder encoder;
                const QByteArrayView jpeg = encoder.encode(full.surface().image(), kCardJpegQuality,
                    nullptr, 0, -1, JpegEncoder::Restarts::Intervals);
                const qsizetype at = JpegCommentOffset(jpeg);
                ASSERT_GT(at, 0);
                const QByteArray whole = jpeg.first(at).toByteArray()
                    + JpegCommentSegment(all[card].comment) + jpeg.sliced(at).toByteArray();
                EXPECT_EQ(test::ReadBytes(all[card].path), whole);
            }
            ++made;
        }
    }
}

// A card that cannot be written is told with its reason in its place; the others are made.
TEST_F(Press, ACardThatCannotBeWrittenIsReportedInItsPlace)
{
    std::vector<CardJob> all = jobs(m_home.path("fallo"), 5);
    all[2].path = m_home.path("no/existe/card.jpg");
    std::size_t next = 0;
    std::vector<std::pair<QString, bool>> done;
    CardPress press(2);
    press.run(
        [&]() -> std::optional<CardJob> {
            return next == all.size() ? std::nullopt : std::optional(all[next++]);
        },
        [&](const CardJob& job) {
            done.emplace_back(job.path, job.written);
            if (!job.written) {
                EXPECT_FALSE(job.error.isEmpty());
            }
        });
    ASSERT_EQ(done.size(), 5U);
    for (std::size_t i = 0; i < done.size(); ++i) {
        EXPECT_EQ(done[i].first, all[i].path);
        EXPECT_EQ(done[i].second, i != 2);
    }
}

// Abort drops the jobs no thread has started: what comes back is a prefix of the jobs, and it
// is exactly what is on the disk.
TEST_F(Press, AbortDropsTheJobsNotStarted)
{
    for (const int threads : { 1, 2 }) {
        SCOPED_TRACE(threads);
        const QString folder = m_home.path(QStringLiteral("aborta%1").arg(threads));
        std::vector<CardJob> all = jobs(folder, 300);
        int asked = 0;
        CardPress press(threads);
        const QStringList done = run(press, all, [&] { return ++asked > 5; });
        EXPECT_LT(done.size(), 100);
        for (int i = 0; i < done.size(); ++i)
            EXPECT_EQ(done[i], all[i].path);
        EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), done.size());
    }
}

// Entries beyond the limit go, oldest first; the one just kept stays even alone over it.
TEST_F(Press, TheCacheKeepsItsLimitOldestFirst)
{
    const QString folder = m_home.path("cache");
    const auto key = [](char c) { return QByteArray(32, c); };
    LayerCache roomy(folder);
    ASSERT_TRUE(roomy.keep(key('a'), *m_drawn[0]));
    const qint64 entry = QFileInfo(QDir(folder).entryInfoList(QDir::Files).at(0)).size();
    QThread::msleep(20);
    ASSERT_TRUE(roomy.keep(key('b'), *m_drawn[1]));
    QThread::msleep(20);
    LayerCache tight(folder, entry * 5 / 2);
    ASSERT_TRUE(tight.keep(key('c'), *m_drawn[0]));
    EXPECT_FALSE(tight.find(key('a'))) << "the oldest goes";
    EXPECT_TRUE(tight.find(key('b')));
    ASSERT_TRUE(tight.find(key('c')));
    EXPECT_EQ(tight.find(key('c'))->firstKeptRow, LayerCache::firstBoxRow(460));
    LayerCache none(folder, 1);
    ASSERT_TRUE(none.keep(key('d'), *m_drawn[1]));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 1);
    EXPECT_TRUE(none.find(key('d')));
}

// A contact drawn above the rows a kept drawing holds would take unknown pixels into its
// card: the press writes nothing and says so.
TEST_F(Press, ACardReachingAboveTheKeptRowsIsNotWritten)
{
    auto partial = std::make_shared<DrawnDesign>(*m_drawn[0]);
    partial->firstKeptRow = partial->image.height() - 16;
    std::vector<CardJob> all = jobs(m_home.path("filas"), 1);
    all[0].drawn = partial;
    CardPress press;
    press.press(all[0]);
    EXPECT_TRUE(all[0].outsideKept);
    EXPECT_FALSE(all[0].written);
    EXPECT_FALSE(QFile::exists(all[0].path));
}

} // namespace
