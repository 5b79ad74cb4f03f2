#pragma once

#include <QImage>
#include <QObject>
#include <QString>

#include <memory>

#include "files/ProgramFolder.h"
#include "platform/ConsolePlatform.h"
#include "qso/LiveListener.h"

namespace zavazo {

class LiveCardMaker;
class Platform;

// "Importar" → "en vivo": the loggers' feeds heard from the window, one card per logged
// contact with the project of "MisQSLs" whose station call is the contact's, as
// `zavazo-live` makes them. What goes wrong with one contact is told on the status line,
// not in a box: a box per datagram would stop the evening's operating.
class LiveCards : public QObject {
    Q_OBJECT

public:
    LiveCards(const ProgramFolder& folder, Platform& platform, QObject* parent = nullptr);
    ~LiveCards() override;

    // The feeds the next start listens on (the usual ports on this machine by default).
    void setOptions(const LiveListenOptions& options) { m_options = options; }

    // Starts or stops listening. A start that cannot listen says why in a box and returns
    // false, listening nowhere.
    bool setListening(bool on);
    bool isListening() const;

signals:
    // A card is in "Salida": its picture, for the preview.
    void cardMade(const QImage& card, const QString& path);
    // A contact got no card, and why.
    void problem(const QString& reason);
    // "Escuchando WSJT-X 127.0.0.1:2237 · 12 QSLs"; "" once it stops listening.
    void statusChanged(const QString& line);

private:
    ProgramFolder m_folder;
    Platform& m_platform;
    // Loading a project for a card asks nobody: its warnings go to the diagnostic stream.
    ConsolePlatform m_quiet;
    LiveListenOptions m_options;
    std::unique_ptr<LiveCardMaker> m_maker;
    std::unique_ptr<LiveListener> m_listener;
};

} // namespace zavazo
