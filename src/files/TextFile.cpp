#include "files/TextFile.h"

#include "files/AtomicSave.h"
#include "files/SystemError.h"

#include <QFile>
#include <QStringDecoder>

#include <array>

namespace zavazo {

namespace {

// 0x80..0x9F of Windows-1252; 0 marks the five bytes the code page leaves undefined,
// which are read as the C1 control of the same number (as Windows itself does).
constexpr std::array<char16_t, 32> kHighTable = {
    0x20AC,
    0,
    0x201A,
    0x0192,
    0x201E,
    0x2026,
    0x2020,
    0x2021,
    0x02C6,
    0x2030,
    0x0160,
    0x2039,
    0x0152,
    0,
    0x017D,
    0,
    0,
    0x2018,
    0x2019,
    0x201C,
    0x201D,
    0x2022,
    0x2013,
    0x2014,
    0x02DC,
    0x2122,
    0x0161,
    0x203A,
    0x0153,
    0,
    0x017E,
    0x0178,
};

constexpr QByteArrayView kUtf8Mark("\xEF\xBB\xBF");

} // namespace

bool IsValidUtf8(QByteArrayView bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int extra;
        char32_t minimum;
        char32_t code;
        if ((c & 0xE0) == 0xC0) {
            extra = 1, minimum = 0x80, code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2, minimum = 0x800, code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3, minimum = 0x10000, code = c & 0x07;
        } else {
            return false;
        }
        if (end - p <= extra)
            return false;
        for (int k = 1; k <= extra; ++k) {
            if ((p[k] & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (p[k] & 0x3F);
        }
        if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        p += extra + 1;
    }
    return true;
}

QString FromWindows1252(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        char16_t unit = byte;
        if (byte >= 0x80 && byte <= 0x9F && kHighTable[byte - 0x80] != 0)
            unit = kHighTable[byte - 0x80];
        out[i] = QChar(unit);
    }
    return text;
}

std::optional<QByteArray> ToWindows1252(QStringView text)
{
    QByteArray bytes(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)
            || (unit >= 0x80 && unit <= 0x9F && kHighTable[unit - 0x80] == 0)) {
            bytes[i] = static_cast<char>(unit);
            continue;
        }
        bool found = false;
        for (std::size_t k = 0; k < kHighTable.size(); ++k) {
            if (kHighTable[k] != 0 && kHighTable[k] == unit) {
                bytes[i] = static_cast<char>(0x80 + k);
                found = true;
                break;
            }
        }
        if (!found)
            return std::nullopt;
    }
    return bytes;
}

QString DecodeText(QByteArrayView bytes)
{
    if (bytes.startsWith(kUtf8Mark)) {
        // Only the first mark is the mark: a text that starts with the character keeps it.
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
        return utf8(bytes.sliced(kUtf8Mark.size()));
    }
    if (IsValidUtf8(bytes))
        return QString::fromUtf8(bytes);
    return FromWindows1252(bytes);
}

QByteArray EncodeText(QStringView text)
{
    if (auto single = ToWindows1252(text))
        return *single;
    return text.toUtf8();
}

QByteArray EncodeTextFile(QStringView text)
{
    // ASCII is valid UTF-8 too, but reads back the same either way; so do Windows-1252 bytes
    // that are not valid UTF-8. A text that starts with the mark character must carry a mark
    // of its own, or reading would take its first character for the mark.
    auto single = ToWindows1252(text);
    if (single && !single->startsWith(kUtf8Mark)
        && (!IsValidUtf8(*single) || QString::fromUtf8(*single) == text))
        return *single;
    return kUtf8Mark.toByteArray() + text.toUtf8();
}

QStringList SplitLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(text.mid(start, i - start));
        if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

QString JoinCrLf(const QStringList& lines)
{
    QString text;
    for (const auto& line : lines) {
        text += line;
        text += u"\r\n";
    }
    return text;
}

} // namespace zavazo
