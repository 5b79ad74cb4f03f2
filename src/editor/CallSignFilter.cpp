#include "editor/CallSignFilter.h"

#include <algorithm>

namespace zavazo {

namespace {

QChar CallSignChar(QChar c)
{
    if (c >= u'a' && c <= u'z')
        return QChar(c.unicode() - u'a' + u'A');
    if ((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'/' || c == u'?')
        return c;
    return QChar();
}

} // namespace

FilteredEdit FilterTypedEdit(const QString& before, const QString& after, int cursor, int maxLength,
    const std::function<QChar(QChar)>& filter)
{
    const qsizetype m = before.size();
    const qsizetype n = after.size();
    cursor = std::clamp(cursor, 0, static_cast<int>(n));

    // The edit replaced before[p, m - s) with after[p, n - s). Of the splits that fit, the
    // one whose insertion ends at the caret is what was typed ("A" typed before "A").
    qsizetype suffix = 0;
    while (suffix < std::min(m, n) && before[m - 1 - suffix] == after[n - 1 - suffix])
        ++suffix;
    suffix = std::min(suffix, n - cursor);
    qsizetype prefix = 0;
    while (prefix < std::min(m, n) - suffix && before[prefix] == after[prefix])
        ++prefix;

    const qsizetype kept = prefix + suffix;
    const qsizetype room = std::max<qsizetype>(0, maxLength - kept);
    QString inserted;
    for (qsizetype i = prefix; i < n - suffix && inserted.size() < room; ++i) {
        const QChar c = filter(after[i]);
        if (!c.isNull())
            inserted += c;
    }
    if (inserted == after.mid(prefix, n - suffix - prefix))
        return { after, cursor };
    return { after.left(prefix) + inserted + after.right(suffix),
        static_cast<int>(prefix + inserted.size()) };
}

FilteredEdit FilterCallSignEdit(const QString& before, const QString& after, int cursor)
{
    return FilterTypedEdit(before, after, cursor, kMaxTypedCallLength, CallSignChar);
}

} // namespace zavazo
