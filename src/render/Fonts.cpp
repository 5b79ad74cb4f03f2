#include "render/Fonts.h"

#include "files/FileStamp.h"
#include "render/AnotherCore.h"
#include "render/Twips.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QPainter>
#include <QRawFont>
#include <QStandardPaths>
#include <QStringList>
#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>
#include <mutex>

#include <fontconfig/fontconfig.h>

namespace zavazo {

namespace {

// Qt draws the bold of a font that has none (a family of one weight, or of light ones only)
// by thickening its outlines, but of itself only below 64 pixels: a card's call is larger,
// and came out regular. Set before main() runs, while there is one thread, so that every
// program and test that draws has it before its first font.
const bool g_boldAtEverySize = qputenv("QT_NO_SYNTHESIZED_BOLD_LIMIT", "1");

constexpr const char* kWineFontFolder = "/usr/share/wine/fonts/";
// The faces the designs rely on that do not live in fontconfig's folders, and their files.
struct ProgramFace {
    const char* family;
    const char* files[2];
};
constexpr ProgramFace kProgramFaces[] = {
    { "Tahoma", { "tahoma.ttf", "tahomabd.ttf" } },
    { "Fixedsys", { "fixedsys.ttf", nullptr } },
};

// Total darkness of a sample line drawn in `font` at 48 pixels, on a 96-dpi picture.
double SampleInk(QFont font)
{
    font.setPixelSize(48);
    QImage sample(400, 80, QImage::Format_RGB32);
    SetCardResolution(sample);
    sample.fill(Qt::white);
    {
        QPainter painter(&sample);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(4, 60, QStringLiteral("Hamburg"));
    }
    double ink = 0;
    for (int y = 0; y < sample.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(sample.constScanLine(y));
        for (int x = 0; x < sample.width(); ++x)
            ink += 255 - qGray(line[x]);
    }
    return ink;
}

// A real bold is about two thirds darker than its regular; a bold face with regular strokes
// is exactly as dark. Qt never emboldens a font of bitmaps, and drawing one at a size it does
// not have can change the advances Qt gives it afterwards, so it is not sampled.
bool BoldIsThin(const QFont& font, bool scalable)
{
    if (!scalable)
        return true;
    QFont regular = font;
    regular.setBold(false);
    return SampleInk(font) < 1.25 * SampleInk(regular);
}

qint16 SignedAt(const QByteArray& table, int offset)
{
    return qFromBigEndian<qint16>(table.constData() + offset);
}

quint16 UnsignedAt(const QByteArray& table, int offset)
{
    return qFromBigEndian<quint16>(table.constData() + offset);
}

// Qt takes a font's typographic ascent and descent when its OS/2 table asks for them
// (USE_TYPO_METRICS) and the horizontal header's otherwise; the designs were laid out with
// the Windows ascent and descent, whose cell includes the internal leading above the
// capitals. Only where those differ is the cell changed, so every other font keeps Qt's
// pixels exactly.
void ReadCellMetrics(const QFont& font, FontTraits& traits)
{
    const QRawFont raw = QRawFont::fromFont(font);
    if (!raw.isValid())
        return;
    const QByteArray os2 = raw.fontTable("OS/2");
    const QByteArray hhea = raw.fontTable("hhea");
    const double unitsPerEm = raw.unitsPerEm();
    if (os2.size() < 78 || hhea.size() < 8 || unitsPerEm < 16)
        return;
    constexpr quint16 kUseTypoMetrics = 0x80;
    const bool typoMetrics = UnsignedAt(os2, 62) & kUseTypoMetrics;
    const int winAscent = UnsignedAt(os2, 74);
    const int winDescent = UnsignedAt(os2, 76);
    const bool headerAgrees = SignedAt(hhea, 4) == winAscent && SignedAt(hhea, 6) == -winDescent;
    // A bitmap font's tables need not describe its glyphs at all.
    const bool plausible = winAscent > 0 && winAscent + winDescent <= 3 * unitsPerEm;
    if (!plausible || (!typoMetrics && headerAgrees))
        return;
    traits.cellAscent = winAscent / unitsPerEm;
    traits.cellDescent = winDescent / unitsPerEm;
}

FontTraits MeasureTraits(const QFont& font)
{
    FontTraits traits;
    traits.scalable = QFontDatabase::isScalable(font.family());
    if (font.bold())
        traits.thinBold = BoldIsThin(font, traits.scalable);
    ReadCellMetrics(font, traits);
    return traits;
}

// Once per application: the font database of an application that has ended goes with it, so
// the window that follows an abandoned request registers its fonts again. Registering starts
// fontconfig, a good part of a short run's time, so a run registers only the faces it draws.
void RegisterProgramFace(const ProgramFace& face)
{
    static QMutex mutex;
    static bool registered[std::size(kProgramFaces)] = {};
    static bool watching = false;
    QMutexLocker lock(&mutex);
    const auto index = static_cast<std::size_t>(&face - kProgramFaces);
    if (registered[index])
        return;
    registered[index] = true;
    if (!watching) {
        if (QCoreApplication* app = QCoreApplication::instance()) {
            watching = true;
            QObject::connect(app, &QObject::destroyed, [] {
                QMutexLocker forget(&mutex);
                std::fill(std::begin(registered), std::end(registered), false);
                watching = false;
            });
        }
    }
    StartFontconfigIfAsked();
    for (const char* name : face.files) {
        if (name == nullptr)
            continue;
        const QString path = QString::fromLatin1(kWineFontFolder) + QString::fromLatin1(name);
        if (QFileInfo::exists(path))
            QFontDatabase::addApplicationFont(path);
    }
}

std::atomic<bool> g_startFontconfig { false };

// The one family to list (ListOnlyFamily), and once fontconfig has started with it, the
// characters every one of its fonts has. Written before the start, or by the start itself
// and by UseAllFonts(), which callers reach only once the start is done.
QByteArray g_onlyFamily;
FcCharSet* g_familyChars = nullptr;
bool g_fontsInUse = false;

// Every font that has `family` among its names is listed, and nothing else. The rule goes
// with the system's configuration, whose files and font folders stay the same.
bool ListOnly(FcConfig* config, const QByteArray& family)
{
    QByteArray rule = "<fontconfig><selectfont><acceptfont><pattern><patelt name=\"family\">"
                      "<string></string></patelt></pattern></acceptfont>"
                      "<rejectfont><pattern/></rejectfont></selectfont></fontconfig>";
    QByteArray escaped = family;
    escaped.replace('&', "&amp;").replace('<', "&lt;").replace('>', "&gt;");
    rule.insert(rule.indexOf("</string>"), escaped);
    return FcConfigParseAndLoadFromMemory(
               config, reinterpret_cast<const FcChar8*>(rule.constData()), FcFalse)
        != FcFalse;
}

// The characters of every font `config` lists; null when it lists none.
FcCharSet* CharactersOfAll(FcConfig* config)
{
    FcPattern* any = FcPatternCreate();
    FcObjectSet* wanted = FcObjectSetBuild(FC_CHARSET, nullptr);
    FcFontSet* fonts = FcFontList(config, any, wanted);
    FcObjectSetDestroy(wanted);
    FcPatternDestroy(any);
    FcCharSet* common = nullptr;
    for (int i = 0; fonts != nullptr && i < fonts->nfont; ++i) {
        FcCharSet* chars = nullptr;
        if (FcPatternGetCharSet(fonts->fonts[i], FC_CHARSET, 0, &chars) != FcResultMatch) {
            if (common != nullptr)
                FcCharSetDestroy(common);
            common = nullptr;
            break;
        }
        FcCharSet* both
            = common == nullptr ? FcCharSetCopy(chars) : FcCharSetIntersect(common, chars);
        if (common != nullptr)
            FcCharSetDestroy(common);
        common = both;
    }
    if (fonts != nullptr)
        FcFontSetDestroy(fonts);
    return common;
}

// What fontconfig's own start does, less the descriptions: false leaves the start to it.
// With `family`, only that family's fonts are listed, when it has any.
bool StartFontconfigNow(const QByteArray& family)
{
    FcConfig* config = FcConfigCreate();
    if (config == nullptr)
        return false;
    // No name: FONTCONFIG_FILE, else the system's fonts.conf, with everything it includes.
    bool ok = FcConfigParseAndLoad(config, nullptr, FcTrue) != FcFalse;
    if (ok) {
        // Without a cache folder fontconfig's start adds one of its own; that case is its.
        FcStrList* caches = FcConfigGetCacheDirs(config);
        ok = caches != nullptr && FcStrListNext(caches) != nullptr;
        if (caches != nullptr)
            FcStrListDone(caches);
    }
    const bool oneFamily = ok && !family.isEmpty() && ListOnly(config, family);
    ok = ok && FcConfigBuildFonts(config);
    if (ok && oneFamily) {
        g_familyChars = CharactersOfAll(config);
        if (g_familyChars == nullptr) {
            // The family is not installed: every font, as Qt would look for a stand-in.
            FcConfigDestroy(config);
            return StartFontconfigNow({});
        }
    }
    ok = ok && FcConfigSetCurrent(config);
    // The current configuration holds a reference of its own.
    FcConfigDestroy(config);
    return ok;
}

} // namespace

void StartFontconfigWithFirstDrawing()
{
    g_startFontconfig = true;
}

namespace {

std::once_flag g_fontconfigStarted;

void StartFontconfigOnce()
{
    std::call_once(g_fontconfigStarted, [] { StartFontconfigNow(g_onlyFamily); });
}

std::once_flag g_stampTaken;
QByteArray g_stamp;
std::atomic<bool> g_stampReady { false };

void TakeFontconfigStamp()
{
    std::call_once(g_stampTaken, [] {
        QCryptographicHash hash(QCryptographicHash::Sha256);
        // fontconfig's rules (antialiasing, hinting, fallbacks): every file of its
        // configuration, and below, where a user's own would be. A rule changed makes a new
        // drawing; a kept one would give a card with its box drawn under the new rule and the
        // rest under the old. And each of its font folders: a font added or replaced (a
        // package upgraded) changes only its own folder, as fontconfig itself sees it.
        for (FcStrList* files : { FcConfigGetConfigFiles(nullptr), FcConfigGetFontDirs(nullptr) }) {
            if (files == nullptr)
                continue;
            while (const FcChar8* file = FcStrListNext(files))
                AddFileStamp(hash, QFile::decodeName(reinterpret_cast<const char*>(file)));
            FcStrListDone(files);
        }
        const QString userConfig
            = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        for (const QString& path : { userConfig + QStringLiteral("/fontconfig/fonts.conf"),
                 userConfig + QStringLiteral("/fontconfig/conf.d"),
                 QDir::homePath() + QStringLiteral("/.fonts.conf"),
                 QDir::homePath() + QStringLiteral("/.fonts.conf.d"),
                 QStringLiteral("/etc/fonts/fonts.conf"), QStringLiteral("/etc/fonts/local.conf") })
            AddFileStamp(hash, path);
        g_stamp = hash.result();
        g_stampReady = true;
    });
}

} // namespace

QByteArray FontconfigStamp()
{
    StartFontconfigIfAsked();
    TakeFontconfigStamp();
    return g_stamp;
}

bool FontconfigStampReady()
{
    return g_stampReady;
}

void ListOnlyFamily(const QString& family)
{
    g_onlyFamily = family.toUtf8();
}

bool OneFamilyListed()
{
    StartFontconfigIfAsked();
    return g_familyChars != nullptr;
}

bool FontsReadyFor(QStringView texts)
{
    if (!OneFamilyListed())
        return true;
    bool drawn = true;
    for (const char32_t c : texts.toUcs4()) {
        const QChar::Script script = QChar::script(c);
        // Another script may be drawn in another family even where this one has its
        // letters, and a character this family lacks comes from another font.
        drawn = (script == QChar::Script_Latin || script == QChar::Script_Common
                    || script == QChar::Script_Inherited)
            && FcCharSetHasChar(g_familyChars, c);
        if (!drawn)
            break;
    }
    if (!drawn)
        return UseAllFonts();
    g_fontsInUse = true;
    return true;
}

bool UseAllFonts()
{
    if (!OneFamilyListed())
        return true;
    if (g_fontsInUse)
        return false;
    FcCharSetDestroy(g_familyChars);
    g_familyChars = nullptr;
    // Failing that, fontconfig's own start, which lists every font as well.
    return StartFontconfigNow({}) || FcInitReinitialize() != FcFalse;
}

void StartFontconfigIfAsked()
{
    if (!g_startFontconfig)
        return;
    // A start under way on its thread is waited for here.
    StartFontconfigOnce();
}

void StartFontconfigInBackground()
{
    if (!g_startFontconfig)
        return;
    static std::once_flag spawned;
    std::call_once(spawned, [] {
        // Whoever asks for fontconfig next waits in call_once until this start is done; the
        // thread itself needs no joining. Without a thread the start is made when asked for.
        StartOnAnotherCore(
            [](void*) -> void* {
                StartFontconfigOnce();
                TakeFontconfigStamp();
                return nullptr;
            },
            nullptr, true, nullptr);
    });
}

void RegisterProgramFonts()
{
    for (const ProgramFace& face : kProgramFaces)
        RegisterProgramFace(face);
}

// Open Sans (Debian's fonts-open-sans) is a humanist sans whose bold is about as wide as
// the face the box was laid out for: "CONFIRMO QSO CON" ends inside its coloured cell and a
// date fits its column. DejaVu Sans, wider, runs the title into the white half of the row,
// where its white letters vanish.
// One of the program's own faces is registered the first time a drawing names it.
QString ResolveFontFamily(const QString& face)
{
    if (face.compare(u"Trebuchet MS", Qt::CaseInsensitive) == 0)
        return QStringLiteral("Open Sans");
    for (const ProgramFace& own : kProgramFaces) {
        if (face.compare(QLatin1String(own.family), Qt::CaseInsensitive) == 0)
            RegisterProgramFace(own);
    }
    return face;
}

namespace {

struct TraitsMemo {
    QMutex mutex;
    // Kept for the whole run: a family registered later (after the first look) is a new key.
    QHash<QString, FontTraits> known;
};

TraitsMemo& SharedTraitsMemo()
{
    static TraitsMemo memo;
    return memo;
}

} // namespace

FontTraits TraitsOfFont(const QFont& font)
{
    const QString key = font.family() + QChar(u'\0') + QChar(font.bold() ? u'b' : u'-')
        + QChar(font.italic() ? u'i' : u'-');
    TraitsMemo& memo = SharedTraitsMemo();
    QMutexLocker lock(&memo.mutex);
    const auto found = memo.known.constFind(key);
    if (found != memo.known.constEnd())
        return *found;
    const FontTraits traits = MeasureTraits(font);
    memo.known.insert(key, traits);
    return traits;
}

// Per font: its key's length and UTF-16 units, then thinBold and scalable as one byte each
// and the cell's ascent and descent.
QByteArray KnownFontTraits()
{
    TraitsMemo& memo = SharedTraitsMemo();
    QMutexLocker lock(&memo.mutex);
    QByteArray bytes;
    // In the fonts' order, not the hash's (which differs from run to run): the same traits
    // give the same bytes in every program.
    QStringList fonts = memo.known.keys();
    fonts.sort();
    for (const QString& font : fonts) {
        const FontTraits& traits = *memo.known.constFind(font);
        const auto length = static_cast<quint32>(font.size());
        bytes.append(reinterpret_cast<const char*>(&length), sizeof length);
        bytes.append(reinterpret_cast<const char*>(font.utf16()), font.size() * 2);
        bytes.append(char(traits.thinBold ? 1 : 0));
        bytes.append(char(traits.scalable ? 1 : 0));
        bytes.append(reinterpret_cast<const char*>(&traits.cellAscent), sizeof traits.cellAscent);
        bytes.append(reinterpret_cast<const char*>(&traits.cellDescent), sizeof traits.cellDescent);
    }
    return bytes;
}

bool KnownFontTraitsFrom(QByteArrayView bytes)
{
    constexpr qsizetype kValues = 2 + 2 * sizeof(double);
    QHash<QString, FontTraits> read;
    qsizetype at = 0;
    while (at < bytes.size()) {
        quint32 length = 0;
        if (bytes.size() - at < qsizetype(sizeof length))
            return false;
        std::memcpy(&length, bytes.data() + at, sizeof length);
        at += sizeof length;
        if (bytes.size() - at < qsizetype(length) * 2 + kValues)
            return false;
        QString key(qsizetype(length), Qt::Uninitialized);
        std::memcpy(key.data(), bytes.data() + at, qsizetype(length) * 2);
        at += qsizetype(length) * 2;
        FontTraits traits;
        if (quint8(bytes[at]) > 1 || quint8(bytes[at + 1]) > 1)
            return false;
        traits.thinBold = bytes[at] != 0;
        traits.scalable = bytes[at + 1] != 0;
        std::memcpy(&traits.cellAscent, bytes.data() + at + 2, sizeof traits.cellAscent);
        std::memcpy(&traits.cellDescent, bytes.data() + at + 2 + sizeof traits.cellAscent,
            sizeof traits.cellDescent);
        at += kValues;
        read.insert(key, traits);
    }
    TraitsMemo& memo = SharedTraitsMemo();
    QMutexLocker lock(&memo.mutex);
    for (auto it = read.cbegin(); it != read.cend(); ++it) {
        if (!memo.known.contains(it.key()))
            memo.known.insert(it.key(), *it);
    }
    return true;
}

} // namespace zavazo
