/*
 * Turns an ImportSummary into one line for the user. The contact count always comes first,
 * followed by each nonzero tally with a Spanish noun in the singular or plural, all joined by a
 * middle dot.
 */
#include "qso/ImportSummary.h"

#include "design/Numbers.h"

#include <QStringList>

namespace zavazo {

namespace {

// The count with its noun in the singular for one, in the plural otherwise.
QString Counted(int n, const char16_t* one, const char16_t* many)
{
    // Only exactly 1 takes the singular, so zero reads "0 QSOs".
    return GroupedNumber(n) + u' ' + QString::fromUtf16(n == 1 ? one : many);
}

} // namespace

QString ImportSummaryLine(const ImportSummary& summary)
{
    QStringList parts { Counted(summary.contacts, u"QSO", u"QSOs") };
    // Each extra part is added only when positive, and always in this fixed order, whatever the
    // sizes.
    if (summary.notClaimed > 0) {
        parts.append(Counted(summary.notClaimed, u"X-QSO (no reclamado) incluido",
            u"X-QSO (no reclamados) incluidos"));
    }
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
