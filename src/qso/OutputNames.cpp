#include "qso/OutputNames.h"

namespace zavazo {

namespace {

const QString kJpeg = QStringLiteral(".jpg");
// What the folder separators and Windows file systems (a USB stick, a shared folder) refuse
// in a name.
constexpr QStringView kRefused = u"/\\<>:\"|?*";

// A call goes into a name with its dots made "_" as well: Windows reads the part of a name
// before its first dot as a device name when it is one ("CON.TXT_20240305.jpg" and
// "NUL._20240305.jpg" name the console and the null device). No call holds a dot; a damaged
// log or a typing slip may.
QString CallPart(const QString& call)
{
    QString part = call;
    part.replace(u'.', u'_');
    return part;
}

} // namespace

QString SafeFileName(const QString& name)
{
    QString safe = name;
    for (QChar& c : safe) {
        if (kRefused.contains(c) || c.category() == QChar::Other_Control)
            c = u'_';
    }
    bool onlyDots = true;
    for (QChar c : safe)
        onlyDots = onlyDots && c == u'.';
    if (onlyDots)
        return QStringLiteral("_");
    if (safe.startsWith(u'.'))
        safe[0] = u'_';
    return safe;
}

QString LogCardName(const QString& call, const QString& date)
{
    return SafeFileName(CallPart(call) + u'_' + date) + kJpeg;
}

QString NumberedCardName(const QString& name, int n)
{
    const QString stem = name.endsWith(kJpeg) ? name.chopped(kJpeg.size()) : name;
    return stem + u'_' + QString::number(n) + kJpeg;
}

QString RequestCardName(const QString& call, const QString& date)
{
    QString digits = date;
    digits.remove(u'/');
    return SafeFileName(CallPart(call) + u'_' + digits) + kJpeg;
}

QString EntryFormProposedName(const QString& call)
{
    return SafeFileName(CallPart(call));
}

} // namespace zavazo
