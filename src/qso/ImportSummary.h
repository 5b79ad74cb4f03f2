#pragma once

#include <QString>

namespace zavazo {

// What reading a log did beyond listing its contacts: the records it had to leave out and
// the values it had to mend. Shown under the list, so that a log that lost records on the
// way does not look complete.
struct ImportSummary {
    // Entries in the list.
    int contacts = 0;
    // Records with QSO fields but no CALL, and records whose CALL is empty: no card could
    // name the correspondent, so they give no entry.
    int withoutCall = 0;
    int emptyCall = 0;
    // Values whose declared length could not be right and were read up to the next tag.
    int repairedLengths = 0;
    // Cabrillo's X-QSO: contacts among the entries: logged but not claimed for the contest.
    int notClaimed = 0;

    bool operator==(const ImportSummary&) const = default;
};

// One line for the user: the contact count, then only the parts that are not zero, joined
// by " · ", e.g. "1 993 QSOs · 3 registros sin CALL omitidos · 2 longitudes corregidas".
// Numbers of four digits and more are grouped by thousands with a no-break space (U+00A0).
QString ImportSummaryLine(const ImportSummary& summary);

} // namespace zavazo
