#pragma once

#include <QHash>
#include <QObject>
#include <QStringList>

#include <memory>

#include "app/MailCommand.h"
#include "mail/MailSettings.h"
#include "qso/LiveFeeds.h"

namespace zavazo {

class Outbox;
class SmtpSender;

// zavazo-live --email: each live card whose contact came with an address is queued in the
// outbox as soon as it is on the disk, and the queue is sent when the listener is idle.
// Every sending writes the contacts it sent as ADIF beside the cards.
class LiveMailer : public QObject {
    Q_OBJECT

public:
    explicit LiveMailer(ProgramFolder folder);
    ~LiveMailer() override;

    // Reads the settings (the command line's over the file's) and opens the outbox; false
    // with the reason when mail cannot go. Cards left queued by an earlier run go first.
    bool start(const MailCommandOptions& options, QString* error);

public slots:
    void contactsDecoded(const zavazo::LiveDecode& decode);
    void cardsMade(const QStringList& paths);

private:
    void deliver();

    ProgramFolder m_folder;
    MailSettings m_settings;
    std::unique_ptr<Outbox> m_outbox;
    std::unique_ptr<SmtpSender> m_sender;
    // Contacts with an address whose card is not made yet, by CardContactComment.
    QHash<QByteArray, LiveContact> m_waiting;
    bool m_deliveryDue = false;
};

} // namespace zavazo
