#include "design/ProjectFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>

#include "design/Numbers.h"
#include "files/AtomicSave.h"
#include "files/InputFile.h"
#include "files/SystemError.h"
#include "files/TextFile.h"

namespace zavazo {

namespace {

// The keys of one item, in the order the file holds them: text, X, Y, font, size, colour,
// bold, italic.
struct ItemKeys {
    ItemKind kind;
    std::array<const char16_t*, 8> keys;
};

// The positions of the names item are "NombresX=" and "NombresY=", every other key of it
// says "Nombre"; the address item says "Domi".
constexpr std::array<ItemKeys, 4> kItemKeys = { {
    { ItemKind::Call,
        { u"SuCall=", u"CallX=", u"CallY=", u"FuenteCall=", u"SizeCall=", u"ColorCall=",
            u"NegritaCall=", u"CursivaCall=" } },
    { ItemKind::Nombres,
        { u"SuNombre=", u"NombresX=", u"NombresY=", u"FuenteNombre=", u"SizeNombre=",
            u"ColorNombre=", u"NegritaNombre=", u"CursivaNombre=" } },
    { ItemKind::Domicilio,
        { u"SuDomi=", u"DomiX=", u"DomiY=", u"FuenteDomi=", u"SizeDomi=", u"ColorDomi=",
            u"NegritaDomi=", u"CursivaDomi=" } },
    { ItemKind::Otro,
        { u"SuOtro=", u"OtroX=", u"OtroY=", u"FuenteOtro=", u"SizeOtro=", u"ColorOtro=",
            u"NegritaOtro=", u"CursivaOtro=" } },
} };

enum Field { Text, X, Y, Font, Size, Color, Bold, Italic };

const QString kImageKey = QStringLiteral("Imagen=");
const QString kBoxKey = QStringLiteral("Caja=");

// The box options came after the keys above: readers that know only those skip these lines.
// None of these keys holds an older key, nor one of the others.
const QString kContactsPerCardKey = QStringLiteral("QSOsPorQSL=");
const QString kPseTnxKey = QStringLiteral("PseTnx=");
const QString kBandShownKey = QStringLiteral("BandaFrecuencia=");
const QString kSlashedZeroKey = QStringLiteral("CeroTachado=");
const QString kQrCodeKey = QStringLiteral("CodigoQR=");

struct BandShownWord {
    BandShown shown;
    const char16_t* word;
};

constexpr std::array<BandShownWord, 3> kBandShownWords = { {
    { BandShown::Band, u"Banda" },
    { BandShown::Frequency, u"Frecuencia" },
    { BandShown::Both, u"Ambas" },
} };

QString Key(const ItemKeys& item, Field field)
{
    return QString::fromUtf16(item.keys[field]);
}

// A value must stay on its own line: a line break inside a text would start a line of its
// own and could name any other field (even the picture) when the file is read back.
QString OneLine(QString value)
{
    for (QChar& c : value) {
        if (c == u'\r' || c == u'\n')
            c = u' ';
    }
    return value;
}

QString Flag(int value)
{
    return value == 1 ? QStringLiteral("1") : QStringLiteral("0");
}

QStringList ProjectLines(const QslDesign& design)
{
    QStringList lines;
    lines << kImageKey + OneLine(design.imagePath());
    for (const ItemKeys& keys : kItemKeys) {
        const TextItem& item = design.item(keys.kind);
        if (keys.kind != ItemKind::Call)
            lines << QString();
        lines << Key(keys, Text) + OneLine(item.text) << Key(keys, X) + OneLine(item.x)
              << Key(keys, Y) + OneLine(item.y) << Key(keys, Font) + OneLine(item.fontName)
              << Key(keys, Size) + OneLine(item.fontSize)
              << Key(keys, Color) + QString::number(item.color)
              << Key(keys, Bold) + Flag(item.bold);
        // Only Call's italic key carries a blank after "=", as it always has.
        const QString italicKey
            = keys.kind == ItemKind::Call ? Key(keys, Italic) + u' ' : Key(keys, Italic);
        lines << italicKey + Flag(item.italic);
    }
    if (design.box() != BoxScheme::None)
        lines << kBoxKey + BoxSchemeWord(design.box());
    // Only what differs from the card the program always made, so that a project that uses
    // none of it is saved as it always was.
    const BoxOptions& options = design.boxOptions();
    const BoxOptions defaults;
    if (options.contactsPerCard != defaults.contactsPerCard)
        lines << kContactsPerCardKey + QString::number(options.contactsPerCard);
    if (options.pseTnx != defaults.pseTnx)
        lines << kPseTnxKey + Flag(options.pseTnx ? 1 : 0);
    if (options.bandShown != defaults.bandShown) {
        for (const auto& entry : kBandShownWords) {
            if (entry.shown == options.bandShown)
                lines << kBandShownKey + QString::fromUtf16(entry.word);
        }
    }
    if (options.slashedZero != defaults.slashedZero)
        lines << kSlashedZeroKey + Flag(options.slashedZero ? 1 : 0);
    if (options.qrCode != defaults.qrCode)
        lines << kQrCodeKey + Flag(options.qrCode ? 1 : 0);
    return lines;
}

QStringList SkeletonLines()
{
    struct Style {
        const char16_t* size;
        int color;
    };
    constexpr std::array<Style, 4> styles
        = { { { u"100", 255 }, { u"10", 14737632 }, { u"10", 14737632 }, { u"10", 65280 } } };

    QStringList lines;
    lines << kImageKey;
    for (std::size_t i = 0; i < kItemKeys.size(); ++i) {
        const ItemKeys& keys = kItemKeys[i];
        if (i > 0)
            lines << QString();
        lines << Key(keys, Text) << Key(keys, Font) + QStringLiteral("Tahoma")
              << Key(keys, Size) + QString::fromUtf16(styles[i].size)
              << Key(keys, Color) + QString::number(styles[i].color) << Key(keys, Bold) + u'1'
              << Key(keys, Italic) + u'0';
    }
    return lines;
}

bool WriteLines(const QString& path, const QStringList& lines, Platform& platform,
    const QString& failureText, QString* error)
{
    QString reason;
    if (SaveFileAtomically(path, EncodeTextFile(JoinCrLf(lines)), SaveMode::Durable, &reason))
        return true;
    if (error)
        *error = reason;
    platform.error(failureText + path + QStringLiteral(": ") + reason);
    return false;
}

// Bold and italic are on only when the value reads as the number 1 ("1", " 1", "1.0").
int FlagValue(const QString& value)
{
    return ReadLeadingNumber(value) == 1.0 ? 1 : 0;
}

// A path from another computer that names a missing file is looked up by its file name in
// "Fondos", where the user keeps the backgrounds.
QString AdaptPicture(const QString& path, const ProgramFolder& folder)
{
    if (path.isEmpty() || QFileInfo::exists(path))
        return path;
    const QString name = FileNamePart(path);
    if (name.isEmpty())
        return path;
    const QString local = folder.backgroundsFolder() + u'/' + name;
    return QFileInfo(local).isFile() ? local : path;
}

void ReadItemFields(QslDesign& design, const QString& line)
{
    for (const ItemKeys& keys : kItemKeys) {
        TextItem& item = design.item(keys.kind);
        for (int field = Text; field <= Italic; ++field) {
            const QString itemKey = Key(keys, static_cast<Field>(field));
            if (!line.contains(itemKey))
                continue;
            const QString value = QString(line).remove(itemKey);
            switch (field) {
            case Text:
                item.text = value;
                break;
            case X:
                item.x = value;
                break;
            case Y:
                item.y = value;
                break;
            case Font:
                item.fontName = value;
                break;
            case Size:
                item.fontSize = value;
                break;
            case Color: {
                // A value that is not a 32-bit integer (only a hand-edited file holds one)
                // keeps the colour the design had, rather than turning the text black.
                bool ok = false;
                const int color = value.trimmed().toInt(&ok, 10);
                if (ok)
                    item.color = color;
                break;
            }
            case Bold:
                item.bold = FlagValue(value);
                break;
            case Italic:
                item.italic = FlagValue(value);
                break;
            }
        }
    }
}

// The box options a line names; values that mean nothing leave the option as it is.
void ReadBoxOptions(BoxOptions& options, const QString& line)
{
    if (line.contains(kContactsPerCardKey)) {
        bool ok = false;
        const int count = QString(line).remove(kContactsPerCardKey).trimmed().toInt(&ok);
        if (ok)
            options.contactsPerCard = std::clamp(count, 1, BoxOptions::kMaxContactsPerCard);
    }
    if (line.contains(kPseTnxKey))
        options.pseTnx = FlagValue(QString(line).remove(kPseTnxKey)) == 1;
    if (line.contains(kBandShownKey)) {
        const QString word = QString(line).remove(kBandShownKey).trimmed();
        for (const auto& entry : kBandShownWords) {
            if (word == QStringView(entry.word))
                options.bandShown = entry.shown;
        }
    }
    if (line.contains(kSlashedZeroKey))
        options.slashedZero = FlagValue(QString(line).remove(kSlashedZeroKey)) == 1;
    if (line.contains(kQrCodeKey))
        options.qrCode = FlagValue(QString(line).remove(kQrCodeKey)) == 1;
}

LoadResult ReadProjectLines(QslDesign& design, const QStringList& lines,
    const ProgramFolder& folder, Platform& platform, const ProjectReadOptions& options)
{
    // Unlike the older fields, the box options of a project that names none are the
    // defaults, not those of the project open before: a project saved before they existed
    // gives the cards it always gave.
    BoxOptions boxOptions;
    for (const QString& line : lines) {
        if (line.contains(kImageKey))
            design.setImagePath(AdaptPicture(QString(line).remove(kImageKey), folder));
        // Tested after every line: a file whose first line names no picture stops here
        // unless the design already had one.
        if (design.imagePath().isEmpty()) {
            platform.setBusyPointer(false);
            platform.error(
                QStringLiteral("No se encuentra la imagen del proyecto ") + options.shownName);
            return LoadResult::NoPicture;
        }
        ReadItemFields(design, line);
        if (line.contains(kBoxKey)) {
            const BoxScheme scheme = BoxSchemeFromWord(QString(line).remove(kBoxKey));
            if (scheme != BoxScheme::None)
                design.setBox(scheme);
        }
        ReadBoxOptions(boxOptions, line);
    }
    design.setBoxOptions(boxOptions);
    // Only the picture the project ends with is checked: a file that names a picture on
    // many lines (a hand-edited or damaged one) must not read and check each of them.
    if (options.pictureCheck)
        options.pictureCheck(design);
    return LoadResult::Loaded;
}

} // namespace

QString ProjectFilePath(const ProgramFolder& folder, const QString& projectName)
{
    // A project loaded by a request is named by its whole path.
    if (projectName.startsWith(u'/'))
        return projectName;
    return folder.projectsFolder() + u'/' + projectName;
}

std::optional<QString> ProjectStationCall(const QByteArray& projectBytes)
{
    const QString key = QStringLiteral("SuCall=");
    for (const QString& line : SplitLines(DecodeText(projectBytes))) {
        if (line.contains(key))
            return QString(line).remove(key);
    }
    return std::nullopt;
}

bool ReadProjectStationCall(const QString& path, std::optional<QString>* call, QString* error)
{
    QFile file;
    if (!OpenInputFile(file, path, kMaxProjectFileSize, error))
        return false;
    const QByteArray key("SuCall=");
    QByteArray bytes;
    bool ascii = true;
    qsizetype keyAt = -1;
    char chunk[4096];
    for (;;) {
        const qsizetype before = bytes.size();
        const qint64 got = file.read(chunk, sizeof chunk);
        if (got < 0) {
            if (error)
                *error = QStringLiteral("No se puede leer %1: %2").arg(path, FileErrorText(file));
            return false;
        }
        if (got == 0)
            break;
        bytes.append(chunk, got);
        if (bytes.size() >= kMaxProjectFileSize)
            break;
        // Enough once the first line holding the key has ended. The key is plain ASCII, so
        // it is found in the bytes whatever the file's encoding; the value decodes as the
        // whole file would only while every byte so far is ASCII.
        ascii = ascii && std::all_of(chunk, chunk + got, [](char c) {
            return static_cast<unsigned char>(c) < 0x80;
        });
        if (keyAt < 0)
            keyAt = bytes.indexOf(key, std::max<qsizetype>(0, before - key.size() + 1));
        if (keyAt < 0 || !ascii)
            continue;
        const qsizetype from = std::max(keyAt + key.size(), before);
        const QByteArrayView tail = QByteArrayView(bytes).sliced(from);
        if (tail.contains('\n') || tail.contains('\r'))
            break;
    }
    *call = ProjectStationCall(bytes);
    return true;
}

QString FindProjectForStationCall(
    const ProgramFolder& folder, const QString& stationCall, QStringList* skipped)
{
    const QDir projects(folder.projectsFolder());
    // System lists broken links too: they are projects that cannot be read, and say so.
    const QStringList files
        = projects.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& name : files) {
        const QString path = projects.filePath(name);
        std::optional<QString> call;
        QString error;
        if (!ReadProjectStationCall(path, &call, &error)) {
            if (skipped)
                skipped->append(error);
            continue;
        }
        if (call == stationCall)
            return path;
    }
    return {};
}

QStringList ListProjectFiles(const ProgramFolder& folder)
{
    QDir projects(folder.projectsFolder());
    projects.setNameFilters({ QStringLiteral("*.QSL") });
    projects.setFilter(QDir::Files | QDir::Hidden);
    projects.setSorting(QDir::Name | QDir::IgnoreCase);
    // Name filters of QDir ignore letter case unless told otherwise, so "AB.qsl" is listed.
    return projects.entryList();
}

bool SaveProject(const QslDesign& design, const QString& path, Platform& platform, QString* error)
{
    return WriteLines(path, ProjectLines(design), platform,
        QStringLiteral("No se pudo guardar el proyecto "), error);
}

bool WriteSkeletonProject(const QString& path, Platform& platform, QString* error)
{
    return WriteLines(
        path, SkeletonLines(), platform, QStringLiteral("No se pudo crear el proyecto "), error);
}

LoadResult ReadProjectFile(QslDesign& design, const QString& path, const ProgramFolder& folder,
    Platform& platform, const ProjectReadOptions& options, QString* error)
{
    const auto bytes = ReadInputFile(path, kMaxProjectFileSize, error);
    if (!bytes)
        return LoadResult::Unreadable;
    return ReadProjectLines(design, SplitLines(DecodeText(*bytes)), folder, platform, options);
}

LoadResult LoadProject(QslDesign& design, const QString& path, const ProgramFolder& folder,
    Platform& platform, const RedrawHook& redraw, QString* error)
{
    // Read before anything changes, so a file that cannot be read leaves even the caption.
    const auto bytes = ReadInputFile(path, kMaxProjectFileSize, error);
    if (!bytes)
        return LoadResult::Unreadable;
    const LoadResult result = ReadProjectLines(
        design, SplitLines(DecodeText(*bytes)), folder, platform, ProjectReadOptions { path, {} });
    if (result == LoadResult::Loaded && redraw)
        redraw(design);
    return result;
}

} // namespace zavazo
