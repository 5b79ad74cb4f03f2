#pragma once

#include <QString>

namespace zavazo {

// The names under which each source writes its cards in "Salida". Every name passes through
// SafeFileName, so a call sign or date from a log or a request can never point outside the
// output folder, into a folder that does not exist, or at a hidden file; a "." in the call
// becomes "_" too, so that no name starts with a Windows device name ("CON.", "NUL.").

// Both batches: call + "_" + the date as the list entry holds it (YYYYMMDD) + ".jpg". The
// Cabrillo batch once wrote call + ".jpg", so a contest log kept one card per call.
QString LogCardName(const QString& call, const QString& date);
// The n-th card of one batch under the same name: "_n" before ".jpg" (n >= 2), so that two
// contacts with the same call on the same day both keep their card.
QString NumberedCardName(const QString& name, int n);
// Command-line request: call + "_" + the date with every "/" removed + ".jpg", any "/" left
// (from the call) becoming "_".
QString RequestCardName(const QString& call, const QString& date);
// The name the entry form's save dialog proposes: the call with "/" as "_", no extension.
QString EntryFormProposedName(const QString& call);

// A single file name that stays inside its folder and that Windows file systems accept:
// "/", "\", "<", ">", ":", '"', "|", "?" and "*" become "_", as do NUL and the other control
// characters; a leading "." becomes "_"; an empty name or one made of
// dots only becomes "_". The earlier program wrote calls with a portable suffix
// ("EA1ABC/P") from the two batches straight into the name, which named a missing
// sub-folder and lost the card; a name such as ".." would have left the folder.
QString SafeFileName(const QString& name);

} // namespace zavazo
