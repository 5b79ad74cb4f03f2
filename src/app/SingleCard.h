#pragma once

#include <QImage>
#include <QString>

namespace zavazo {

class Platform;
class ProgramFolder;

// "Hacer QSL": asks where to save the card shown in the preview (in "Salida", proposing the
// call of the last accepted entry with "/" as "_"), asks before replacing a file, writes
// the card at quality 80 and offers to open it. A name typed without ".jpg" gets it. True
// when the card was written; then the caller drops the proposal, so the next save proposes
// no name. A cancelled dialog or a failed write keeps it. The card's path goes to *savedPath
// when one is given.
bool MakeCardFromForm(const QImage& card, const QString& pendingCall, const ProgramFolder& folder,
    Platform& platform, QString* savedPath = nullptr);

} // namespace zavazo
