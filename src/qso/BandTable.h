#pragma once

#include <QString>
#include <QStringView>

namespace zavazo {

// The number at the start of a text, read the way the earlier program read values: leading
// blanks skipped, an optional sign, digits with "." as the decimal separator, stopping at the
// first character that cannot continue the number. No digits gives 0, so "14,074" is 14 and
// "USB" is 0.
double ReadLeadingNumber(QStringView text);

// The band of a frequency given as text in megahertz ("14.074" -> "20m"); "" when no band
// matches.
QString BandFromFrequency(const QString& mhzText);
QString BandFromMegahertz(double mhz);

} // namespace zavazo
