#include "qso/ImportSummary.h"

#include <QStringList>

namespace zavazo {

namespace {

QString Grouped(int n)
{
    QString digits = QString::number(n);
    const qsizetype first = digits.startsWith(u'-') ? 1 : 0;
    for (qsizetype i = digits.size() - 3; i > first; i -= 3)
        digits.insert(i, QChar(0x00A0));
    return digits;
}

// The count with its noun in the singular for one, in the plural otherwise.
QString Counted(int n, const char16_t* one, const char16_t* many)
{
    return Grouped(n) + u' ' + QString::fromUtf16(n == 1 ? one : many);
}

} // namespace

QString ImportSummaryLine(const ImportSummary& summary)
{
    QStringList parts { Counted(summary.contacts, u"QSO", u"QSOs") };
    if (summary.withoutCall > 0) {
        parts.append(Counted(
            summary.withoutCall, u"registro sin CALL omitido", u"registros sin CALL omitidos"));
    }
    if (summary.emptyCall > 0) {
        parts.append(Counted(summary.emptyCall, u"registro con CALL vacío omitido",
            u"registros con CALL vacío omitidos"));
    }
    if (summary.repairedLengths > 0) {
        parts.append(
            Counted(summary.repairedLengths, u"longitud corregida", u"longitudes corregidas"));
    }
    return parts.join(QStringLiteral(" · "));
}

} // namespace zavazo
