/*
 * Reads and writes numbers for designs and for people. ReadLeading finds the span of an optional
 * sign, digits, an optional fraction and, on request, an exponent, and converts only that span.
 * Design positions are read and written in a locale-independent way, and the display helpers
 * format counts and decimals.
 */
#include "design/Numbers.h"

#include <QLocale>

#include <cmath>

namespace zavazo {

namespace {

bool IsDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Example: "  -3.25E+2kHz" skips the blanks and takes "-3.25". With withExponent it also takes
// "E+2" and gives -325; without it, the result is -3.25. A lone "." or "-" has no digits and gives
// 0.
double ReadLeading(QStringView text, bool withExponent)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    const qsizetype start = i;
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    bool digits = false;
    while (i < n && IsDigit(text[i])) {
        ++i;
        digits = true;
    }
    if (i < n && text[i] == u'.') {
        ++i;
        while (i < n && IsDigit(text[i])) {
            ++i;
            digits = true;
        }
    }
    if (!digits)
        return 0;
    // The exponent is taken only when a digit follows the optional sign; otherwise i stays before
    // the "E".
    if (withExponent && i < n && (text[i] == u'E' || text[i] == u'e')) {
        qsizetype j = i + 1;
        if (j < n && (text[j] == u'+' || text[j] == u'-'))
            ++j;
        if (j < n && IsDigit(text[j])) {
            while (j < n && IsDigit(text[j]))
                ++j;
            i = j;
        }
    }
    // Only ASCII digits, signs, one "." and one "E" are in the span, so the C-locale
    // conversion cannot fail; "-.5" and "5." are valid for it as well. A huge exponent
    // gives an infinity.
    return text.mid(start, i - start).toString().toDouble();
}

} // namespace

double ReadLeadingNumber(QStringView text)
{
    return ReadLeading(text, false);
}

double ReadLeadingNumberWithExponent(QStringView text)
{
    return ReadLeading(text, true);
}

std::optional<float> ReadDesignNumber(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const QLocale c = QLocale::c();
    bool ok = false;
    float value = c.toFloat(trimmed, &ok);
    // Rewritten only when the text has exactly one comma and no dot, so "1,5" is read as "1.5"; a
    // text with a dot or several commas is never rewritten.
    if (!ok && trimmed.count(u',') == 1 && !trimmed.contains(u'.'))
        value = c.toFloat(QString(trimmed).replace(u',', u'.'), &ok);
    // The isfinite test drops any infinite or NaN result that did parse.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString WriteDesignNumber(double value)
{
    return QString::number(value, 'g', 10);
}

QString CountedText(qint64 count, QStringView one, QStringView many)
{
    return QString::number(count) + u' ' + (count == 1 ? one : many).toString();
}

QString GroupedNumber(qint64 n)
{
    QString digits = QString::number(n);
    const qsizetype first = digits.startsWith(u'-') ? 1 : 0;
    // Spaces are inserted from the right, so earlier positions stay valid. Example: "-1234567"
    // (first is 1) gets spaces before index 5 and then 2, giving "-1 234 567". Stopping at i >
    // first keeps a space from following the minus sign.
    for (qsizetype i = digits.size() - 3; i > first; i -= 3)
        digits.insert(i, QChar(0x00A0));
    return digits;
}

QString DecimalText(double value, int decimals)
{
    // QString::number always writes ".", so replacing it gives a comma whatever the locale: 1.549
    // with 2 decimals becomes "1,55".
    return QString::number(value, 'f', decimals).replace(u'.', u',');
}

} // namespace zavazo
