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

// What a card may print of a contact beyond its eight texts.
struct QsoExtras {
    // In MHz, as the log wrote it ("14.074000"); a Cabrillo log's kHz already turned into MHz.
    QString Frequency;
    // The QSL manager the card goes through ("via CALL").
    QString QslVia;
    // Their card came in (ADIF QSL_RCVD "Y"): the row says "TNX" rather than "PSE".
    bool QslReceived = false;

    bool operator==(const QsoExtras&) const = default;
};

// One contact of a card.
struct CardQso {
    QsoRecord record;
    QsoExtras extras;

    bool operator==(const CardQso&) const = default;
};

} // namespace zavazo
