#pragma once

#include <QString>

namespace zavazo {

// One contact as the card prints it: eight texts, always in this order. The station's own
// call is not part of it.
struct QsoRecord {
    QString CallSign;
    QString Date;
    QString Time;
    QString Mode;
    QString Band;
    QString Report;
    QString Satellite;
    QString Notes;

    bool operator==(const QsoRecord&) const = default;
};

} // namespace zavazo
