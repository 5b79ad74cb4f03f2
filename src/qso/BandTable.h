#pragma once

#include <QString>
#include <QStringView>

namespace zavazo {

// The band of a frequency given as text in megahertz ("14.074" -> "20m"); "" when no band
// matches.
QString BandFromFrequency(const QString& mhzText);
QString BandFromMegahertz(double mhz);

} // namespace zavazo
