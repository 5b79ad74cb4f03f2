#pragma once

#include <QByteArray>
#include <QString>

#include "mail/MailSettings.h"

namespace zavazo {

// Where and as whom the messages go: the settings with the password, never stored with them.
struct SmtpServer {
    QString host;
    int port = 587;
    MailSecurity security = MailSecurity::StartTls;
    QString user;
    QString password;
    QString acceptedCertificate;
};

SmtpServer ServerFrom(const MailSettings& settings, const QString& password);

enum class SendOutcome {
    Sent, // the server accepted the message's DATA
    Temporary, // 4xx, a dropped or refused connection: try again later
    Rejected, // 5xx for this message (a bad address): it will not go
    Stop, // nothing can go: wrong password, refused sender, TLS that fails to verify
};

struct SendResult {
    SendOutcome outcome = SendOutcome::Temporary;
    // In Spanish, with the server's own answer where it gave one.
    QString reason;
    // The server's last answer ("250 OK ..."), for the settings window's "Probar".
    QString serverReply;
    // The server's certificate could not be verified (Stop): the user may accept it.
    bool unverifiedCertificate = false;
};

// Sends messages through libcurl's SMTP client, one connection kept open between messages.
// TLS is always verified: against the system's authorities, or against the one certificate
// the user accepted.
class SmtpSender {
public:
    explicit SmtpSender(SmtpServer server);
    ~SmtpSender();
    SmtpSender(const SmtpSender&) = delete;
    SmtpSender& operator=(const SmtpSender&) = delete;

    SendResult send(const QString& from, const QString& to, const QByteArray& message);

private:
    struct Private;
    Private* d;
};

// The certificate the server presents (PEM), fetched without verifying it so that the user
// can look at its fingerprint and accept it; nothing is sent. "" with *error on failure.
QByteArray FetchServerCertificate(const SmtpServer& server, QString* error);

// "AB:CD:..." : the SHA-256 of the certificate's DER bytes, as certificate viewers show it.
QString CertificateFingerprint(const QByteArray& pem);

} // namespace zavazo
