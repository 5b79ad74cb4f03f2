#include "app/LiveCards.h"

#include "files/DebugLog.h"
#include "platform/Platform.h"
#include "qso/LiveCardMaker.h"

namespace zavazo {

LiveCards::LiveCards(const ProgramFolder& folder, Platform& platform, QObject* parent)
    : QObject(parent)
    , m_folder(folder)
    , m_platform(platform)
{
}

LiveCards::~LiveCards()
{
    // The window's status line may be gone already; the listener closes without a word.
    if (m_listener)
        m_listener->disconnect(this);
}

bool LiveCards::setListening(bool on)
{
    if (!on) {
        m_listener.reset();
        m_maker.reset();
        emit statusChanged({});
        return true;
    }
    if (isListening())
        return true;
    // A new maker per start: projects edited in between are read again.
    auto maker
        = std::make_unique<LiveCardMaker>(m_folder, m_quiet, DebugLog(m_folder.debugLogFile()));
    auto listener = std::make_unique<LiveListener>(*maker);
    LiveCardMaker* makerPtr = maker.get();
    // A burst shows its last card once, not every card of it.
    connect(
        listener.get(), &LiveListener::cardsMade, this, [this, makerPtr](const QStringList& paths) {
            if (!paths.isEmpty())
                emit cardMade(makerPtr->lastCard(), paths.last());
        });
    connect(listener.get(), &LiveListener::cardFailed, this, &LiveCards::problem);
    LiveListener* listenerPtr = listener.get();
    connect(listener.get(), &LiveListener::statusChanged, this, [this, listenerPtr] {
        emit statusChanged(listenerPtr->isListening() ? listenerPtr->statusLine() : QString());
    });
    QString error;
    if (!listener->start(m_options, &error)) {
        m_platform.warn(QStringLiteral("No se pueden hacer QSLs en vivo.\r\n") + error);
        return false;
    }
    m_maker = std::move(maker);
    m_listener = std::move(listener);
    emit statusChanged(m_listener->statusLine());
    return true;
}

bool LiveCards::isListening() const
{
    return m_listener && m_listener->isListening();
}

} // namespace zavazo
