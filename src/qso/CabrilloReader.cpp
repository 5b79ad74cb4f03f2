#include "qso/CabrilloReader.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <new>

#include "files/InputFile.h"
#include "files/TextFile.h"
#include "qso/BandTable.h"

namespace zavazo {

namespace {

struct Designator {
    const char16_t* field;
    const char16_t* band;
};

// From 50 MHz up the frequency field names the band instead of a frequency in kilohertz.
constexpr std::array<Designator, 18> kDesignators = { {
    { u"50", u"6m" },
    { u"70", u"4m" },
    { u"144", u"2m" },
    { u"222", u"1.25m" },
    { u"432", u"70cm" },
    { u"902", u"33cm" },
    { u"1.2G", u"23cm" },
    { u"2.3G", u"13cm" },
    { u"3.4G", u"9cm" },
    { u"5.7G", u"6cm" },
    { u"10G", u"3cm" },
    { u"24G", u"1.25cm" },
    { u"47G", u"6mm" },
    { u"75G", u"4mm" },
    { u"122G", u"2.5mm" },
    { u"134G", u"2mm" },
    { u"241G", u"1mm" },
    { u"LIGHT", u"light" },
} };

constexpr qsizetype kShownLineLength = 300;

bool IsBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

bool IsDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool AllDigits(QStringView text)
{
    for (QChar c : text) {
        if (!IsDigit(c))
            return false;
    }
    return true;
}

std::vector<QStringView> Tokens(QStringView text)
{
    std::vector<QStringView> result;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        while (i < n && IsBlank(text[i]))
            ++i;
        const qsizetype start = i;
        while (i < n && !IsBlank(text[i]))
            ++i;
        if (i > start)
            result.push_back(text.sliced(start, i - start));
    }
    return result;
}

QStringView SkipBlanks(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    return text.sliced(i);
}

bool LooksLikeCall(QStringView token)
{
    if (token.size() < 3)
        return false;
    bool letter = false;
    bool digit = false;
    for (QChar c : token) {
        if (IsDigit(c))
            digit = true;
        else if (c >= u'A' && c <= u'Z')
            letter = true;
        else if (c != u'/')
            return false;
    }
    return letter && digit;
}

// RST (599, 59, or 5NN with CW's cut nines) or a digital mode's dB report (+05, -12).
bool LooksLikeReport(QStringView token)
{
    if (token.size() >= 2 && token.size() <= 3 && (token[0] == u'+' || token[0] == u'-'))
        return AllDigits(token.sliced(1));
    if (token.size() < 2 || token.size() > 3)
        return false;
    for (QChar c : token.sliced(1)) {
        if (!(c >= u'1' && c <= u'9') && c != u'N')
            return false;
    }
    return token[0] >= u'1' && token[0] <= u'5';
}

// The position of the received call among the tokens after the sent call. Exchanges differ
// from contest to contest (one grid, RST and zone, a four-part Sweepstakes exchange), but
// both stations send the same kind of exchange, so the received call stands in the middle;
// a last single digit after an even count is the transmitter number of multi-op logs.
qsizetype ReceivedCallIndex(const std::vector<QStringView>& rest)
{
    // The usual line: sent report, one exchange token, the received call, then the received
    // report and exchange. Taken as it stands whenever the eighth token is a call.
    if (rest.size() >= 5 && LooksLikeCall(rest[2]))
        return 2;
    auto count = static_cast<qsizetype>(rest.size());
    if (count % 2 == 0 && rest.back().size() == 1 && IsDigit(rest.back()[0]))
        --count;
    if (count % 2 == 1)
        return (count - 1) / 2;
    const qsizetype shorter = count / 2 - 1;
    return LooksLikeCall(rest[shorter]) ? shorter : count / 2;
}

struct QsoLine {
    LogEntry entry;
    bool ok = false;
};

QsoLine ReadQsoLine(QStringView text)
{
    QsoLine line;
    const auto t = Tokens(text);
    // Frequency, mode, date, time, sent call, an exchange, received call, an exchange.
    if (t.size() < 8)
        return line;
    LogEntry& entry = line.entry;

    const QString frequencyField = t[0].toString();
    QString band = BandFromCabrilloDesignator(frequencyField);
    QString frequency = frequencyField;
    if (band.isEmpty()) {
        frequency = KilohertzToMegahertzText(frequencyField);
        if (frequency.isEmpty())
            return line;
        band = BandFromFrequency(frequency);
    }

    QString date = t[2].toString();
    date.remove(u'-');
    if (date.size() != 8 || !AllDigits(date))
        return line;

    QStringView time = t[3];
    if (time.size() < 3 || time.size() > 6 || !AllDigits(time))
        return line;

    const std::vector<QStringView> rest(t.begin() + 5, t.end());
    const qsizetype received = ReceivedCallIndex(rest);
    if (received < 1)
        return line;
    qsizetype exchangeStart = 0;
    if (LooksLikeReport(rest[0])) {
        entry[LogField::SentReport] = rest[0].toString();
        exchangeStart = 1;
    }
    QString exchange;
    for (qsizetype i = exchangeStart; i < received; ++i) {
        if (!exchange.isEmpty())
            exchange += u' ';
        exchange += rest[i];
    }

    entry[LogField::SentCall] = t[4].toString();
    entry[LogField::Call] = rest[received].toString();
    entry[LogField::Date] = date;
    // HHMM; a time written with seconds keeps its hours and minutes.
    entry[LogField::Time] = time.size() == 3 ? u'0' + time.toString() : time.first(4).toString();
    entry[LogField::Mode] = t[1] == u"PH" ? QStringLiteral("SSB") : t[1].toString();
    entry[LogField::Band] = band;
    entry[LogField::Frequency] = frequency;
    entry[LogField::SentExchange] = exchange;
    line.ok = true;
    return line;
}

// True when the line starts with the tag; *rest is then the text after it. Tags count only
// at the start of a line (after blanks): a SOAPBOX line that mentions "QSO:" is text.
bool TakeTag(QStringView line, QStringView tag, QStringView* rest)
{
    if (!line.startsWith(tag))
        return false;
    *rest = line.sliced(tag.size());
    return true;
}

} // namespace

QString BandFromCabrilloDesignator(const QString& field)
{
    for (const auto& designator : kDesignators) {
        if (field.compare(QStringView(designator.field), Qt::CaseInsensitive) == 0)
            return QString::fromUtf16(designator.band);
    }
    return {};
}

QString KilohertzToMegahertzText(const QString& kilohertz)
{
    const qsizetype dot = kilohertz.indexOf(u'.');
    QStringView whole = dot < 0 ? QStringView(kilohertz) : QStringView(kilohertz).first(dot);
    const QStringView fraction = dot < 0 ? QStringView() : QStringView(kilohertz).sliced(dot + 1);
    if ((whole.isEmpty() && fraction.isEmpty()) || !AllDigits(whole) || !AllDigits(fraction))
        return {};
    while (whole.size() > 1 && whole[0] == u'0')
        whole = whole.sliced(1);
    // Moving the point three places keeps every digit exact, as no floating value would.
    QString megahertz
        = whole.size() > 3 ? whole.first(whole.size() - 3).toString() : QStringLiteral("0");
    QString decimals = whole.size() > 3 ? whole.last(3).toString()
                                        : QString(3 - whole.size(), u'0') + whole.toString();
    decimals += fraction;
    while (decimals.endsWith(u'0'))
        decimals.chop(1);
    if (!decimals.isEmpty())
        megahertz += u'.' + decimals;
    return megahertz;
}

CabrilloLog ReadCabrillo(QByteArrayView bytes, qint64 memoryLimit)
{
    CabrilloLog log;
    log.entries.setMemoryLimit(memoryLimit);
    // Line by line, never the whole text at once: a log's lines are decoded as the whole file
    // would be (UTF-8 when all of it is, else Windows-1252), one at a time.
    constexpr QByteArrayView kUtf8Mark("\xEF\xBB\xBF");
    const bool marked = bytes.startsWith(kUtf8Mark);
    if (marked)
        bytes = bytes.sliced(kUtf8Mark.size());
    const bool utf8 = marked || IsValidUtf8(bytes);
    const qsizetype n = bytes.size();
    qsizetype start = 0;
    for (int number = 1; start < n; ++number) {
        qsizetype end = start;
        while (end < n && bytes[end] != '\r' && bytes[end] != '\n')
            ++end;
        const qsizetype next
            = end + ((end + 1 < n && bytes[end] == '\r' && bytes[end + 1] == '\n') ? 2 : 1);
        // No real line comes near the bound; the rest of a longer one is never looked at.
        QByteArrayView raw = bytes.sliced(start, std::min(end - start, kMaxLogLineSize));
        if (utf8) {
            while (raw.size() < end - start && !raw.isEmpty()
                && (static_cast<unsigned char>(bytes[start + raw.size()]) & 0xC0) == 0x80)
                raw.chop(1);
        }
        start = next;
        const QString text = utf8 ? QString::fromUtf8(raw) : FromWindows1252(raw);
        // Every value of the log is upper case, as the cards print them.
        const QString upper = text.toUpper();
        const QStringView line = SkipBlanks(upper);
        QStringView rest;
        const bool notClaimed = TakeTag(line, u"X-QSO:", &rest);
        if (notClaimed || TakeTag(line, u"QSO:", &rest)) {
            ++log.qsoCount;
            log.notClaimed += notClaimed ? 1 : 0;
            QsoLine qso = ReadQsoLine(rest);
            if (!qso.ok) {
                log.entries.clear();
                log.error = QString::fromUtf16(kCabrilloQsoError);
                log.errorLine = number;
                // Enough of the line to find it in the file; a message box is no place for more.
                log.errorText = text.trimmed().left(kShownLineLength);
                return log;
            }
            log.sentCall = qso.entry[LogField::SentCall];
            if (!log.entries.push_back(qso.entry)) {
                log.entries.clear();
                log.tooLarge = true;
                return log;
            }
        } else if (TakeTag(line, u"CONTEST:", &rest)) {
            log.contest = rest.trimmed().toString();
        } else if (TakeTag(line, u"CREATED-BY:", &rest)) {
            log.creator = rest.trimmed().toString();
        }
    }
    // Header lines may come after QSO lines; every contact belongs to the log's contest.
    log.entries.setForAll(LogField::ContestName, log.contest);
    return log;
}

CabrilloImport ImportCabrilloFile(const QString& path, qint64 memoryLimit)
{
    CabrilloImport result;
    try {
        const auto bytes = ReadInputFile(path, kMaxLogFileSize, &result.error);
        if (bytes)
            result.log = ReadCabrillo(*bytes, memoryLimit);
    } catch (const std::bad_alloc&) {
        result = CabrilloImport();
        result.error = OutOfMemoryMessage(path);
        return result;
    }
    if (result.log.tooLarge) {
        result = CabrilloImport();
        result.error = TooManyContactsMessage(path, memoryLimit);
    }
    return result;
}

QString CabrilloCaption(const CabrilloLog& log)
{
    return LoggerCaption(log.creator, log.qsoCount);
}

QString ImportSummaryLine(const CabrilloLog& log)
{
    ImportSummary summary;
    summary.contacts = static_cast<int>(log.entries.size());
    summary.notClaimed = log.notClaimed;
    return ImportSummaryLine(summary);
}

QString CabrilloErrorMessage(const CabrilloLog& log)
{
    if (log.error.isEmpty())
        return {};
    return log.error + u'\n' + QStringLiteral("Línea ") + QString::number(log.errorLine)
        + QStringLiteral(": ") + log.errorText;
}

} // namespace zavazo
