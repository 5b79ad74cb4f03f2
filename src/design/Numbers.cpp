#include "design/Numbers.h"

#include <QLocale>

#include <cmath>

namespace zavazo {

namespace {

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

double ReadLeadingNumber(QStringView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    const qsizetype start = i;
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    bool digits = false;
    while (i < n && isDigit(text[i])) {
        ++i;
        digits = true;
    }
    if (i < n && text[i] == u'.') {
        ++i;
        while (i < n && isDigit(text[i])) {
            ++i;
            digits = true;
        }
    }
    if (!digits)
        return 0;
    // Only ASCII digits, a sign and one "." are in the span, so the C-locale conversion
    // cannot fail; "-.5" and "5." are valid for it as well.
    return text.mid(start, i - start).toString().toDouble();
}

std::optional<float> readDesignNumber(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const QLocale c = QLocale::c();
    bool ok = false;
    float value = c.toFloat(trimmed, &ok);
    if (!ok && trimmed.count(u',') == 1 && !trimmed.contains(u'.'))
        value = c.toFloat(QString(trimmed).replace(u',', u'.'), &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace zavazo
