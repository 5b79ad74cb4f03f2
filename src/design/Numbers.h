#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace zavazo {

// The number at the start of a text, read the way the earlier program read values: leading
// blanks skipped, an optional sign, digits with "." as the decimal separator, stopping at the
// first character that cannot continue the number. No digits gives 0, so "14,074" is 14 and
// "USB" is 0.
double ReadLeadingNumber(QStringView text);

// The same reading with an exponent part after the digits ("E" or "e", an optional sign and
// digits), as the editor's arrow buttons read a position: "1.5E2" is 150. An "E" without
// digits after it ends the number, so "12E" is 12; too large an exponent gives an infinity.
double ReadLeadingNumberWithExponent(QStringView text);

// A position or size of the design read as a single-precision number. Positions are held as
// the text the editor or the file gave them; both "." and "," are taken as the decimal
// separator, so a design reads the same whatever the machine's locale. Nothing for an empty,
// non-numeric, infinite or out-of-range text.
std::optional<float> ReadDesignNumber(const QString& text);

// A position as the editor writes it into the design: up to ten significant digits, "." as
// the decimal separator and no grouping, whatever the locale ("4000", "1562.5", "-412.5").
QString WriteDesignNumber(double value);

// A count and its noun as a person reads them: the singular for one, the plural otherwise
// ("1 QSL", "0 QSLs", "2 QSLs").
QString CountedText(qint64 count, QStringView one, QStringView many);

// A count shown to a person among others of a log, its thousands apart by a no-break space
// ("12 866").
QString GroupedNumber(qint64 n);

// A number shown to a person, with a decimal comma and `decimals` digits after it ("1,55").
QString DecimalText(double value, int decimals);

} // namespace zavazo
