/*
 * Sends one message per call through libcurl's easy SMTP interface, reusing one handle kept in
 * Private so it can serve message after message. Upload and ReadUpload feed the message bytes to
 * curl, while Dialogue and TraceDialogue follow the verbose trace to keep the last command sent
 * and the server's reply lines to it. send then turns the curl code, that reply and that command
 * into a SendOutcome with a Spanish reason. FetchServerCertificate uses its own short-lived
 * handle, with verification off, to read the server's certificate as PEM, and
 * CertificateFingerprint turns that PEM into a colon-separated SHA-256 string.
 */
#include "mail/SmtpSender.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QStringList>

#include <curl/curl.h>

#include <mutex>

namespace zavazo {

namespace {

struct Upload {
    const QByteArray* data = nullptr;
    qsizetype offset = 0;
};

// Copies up to size*count bytes from the current offset and moves it on; returning 0 once
// everything was copied tells curl the upload is over. For example, a 1000-byte message read into
// 640-byte buffers gives 640, 360, then 0.
size_t ReadUpload(char* buffer, size_t size, size_t count, void* user)
{
    auto* upload = static_cast<Upload*>(user);
    const qsizetype left = upload->data->size() - upload->offset;
    const qsizetype n = std::min<qsizetype>(left, static_cast<qsizetype>(size * count));
    std::memcpy(buffer, upload->data->constData() + upload->offset, static_cast<size_t>(n));
    upload->offset += n;
    return static_cast<size_t>(n);
}

// What the server said to the last command, line by line.
struct Dialogue {
    QString lastCommand;
    QStringList reply;
    // After a failure curl says QUIT or RSET: their answers are not the reason.
    bool closing = false;
};

// curl's trace callback: HEADER_OUT carries the command lines sent, HEADER_IN the server's reply
// lines. A new command clears the reply so that it holds only the answer to the last real command.
// QUIT and RSET set closing, which keeps the previous command and reply and ignores what the
// server answers to them. It returns 0 as curl requires.
int TraceDialogue(CURL*, curl_infotype type, char* data, size_t size, void* user)
{
    auto* dialogue = static_cast<Dialogue*>(user);
    const QString text = QString::fromUtf8(data, static_cast<qsizetype>(size)).trimmed();
    if (type == CURLINFO_HEADER_OUT) {
        // Only the verb is kept, upper-cased: "MAIL FROM:<a@b>" becomes "MAIL".
        const QString command = text.section(u' ', 0, 0).toUpper();
        dialogue->closing = command == u"QUIT" || command == u"RSET";
        if (!dialogue->closing) {
            dialogue->lastCommand = command;
            dialogue->reply.clear();
        }
    } else if (type == CURLINFO_HEADER_IN && !dialogue->closing) {
        // A multi-line reply such as the one to EHLO arrives as one block and is stored line by
        // line.
        for (const QString& line : text.split(u'\n'))
            dialogue->reply.append(line.trimmed());
    }
    return 0;
}

// The TLS codes that stop all sending. Only a failed peer verification lets the user accept the
// certificate; see send.
bool IsTlsFailure(CURLcode code)
{
    switch (code) {
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
        return true;
    default:
        return false;
    }
}

} // namespace

// curl is created on the first send and freed in the destructor. curl writes its detailed message
// into error during each perform.
struct SmtpSender::Private {
    SmtpServer server;
    CURL* curl = nullptr;
    char error[CURL_ERROR_SIZE] = {};
};

SmtpServer ServerFrom(const MailSettings& settings, const QString& password)
{
    return { settings.host, settings.port, settings.security, settings.user, password,
        settings.acceptedCertificate };
}

SmtpSender::SmtpSender(SmtpServer server)
    : d(new Private { std::move(server) })
{
    // curl's global setup runs once per process, before the first handle, however many senders are
    // built.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

SmtpSender::~SmtpSender()
{
    if (d->curl)
        curl_easy_cleanup(d->curl);
    delete d;
}

SendResult SmtpSender::send(const QString& from, const QString& to, const QByteArray& message)
{
    // The handle is made on the first send and then kept, so later messages use the same handle.
    if (!d->curl) {
        d->curl = curl_easy_init();
        if (!d->curl)
            return { SendOutcome::Stop, QStringLiteral("No se pudo preparar el envío de correo"),
                {} };
    }
    CURL* curl = d->curl;
    const SmtpServer& server = d->server;
    const bool ssl = server.security == MailSecurity::SslTls;
    QString host = server.host;
    if (host.contains(u':'))
        host = u'[' + host + u']';
    const QByteArray url = QStringLiteral("%1://%2:%3/zavazo")
                               .arg(ssl ? QStringLiteral("smtps") : QStringLiteral("smtp"), host)
                               .arg(server.port)
                               .toUtf8();
    const QByteArray mailFrom = '<' + from.toLatin1() + '>';
    const QByteArray rcpt = '<' + to.toLatin1() + '>';
    const QByteArray user = server.user.toUtf8();
    const QByteArray password = server.password.toUtf8();
    const QByteArray certificate = server.acceptedCertificate.toLocal8Bit();

    // upload, dialogue and recipients are locals whose addresses curl holds, so they must last
    // until perform returns.
    Upload upload { &message, 0 };
    Dialogue dialogue;
    curl_slist* recipients = curl_slist_append(nullptr, rcpt.constData());

    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, mailFrom.constData());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, ReadUpload);
    curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(message.size()));
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, d->error);
    // Verbose mode is what makes curl call the trace function.
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, TraceDialogue);
    curl_easy_setopt(curl, CURLOPT_DEBUGDATA, &dialogue);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
    // No signals are used for timeouts, which the handle needs when it runs outside the main
    // thread.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // A stalled server counts as a dropped one: under 100 bytes a second for a minute.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 100L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 60L);
    curl_easy_setopt(curl, CURLOPT_USE_SSL,
        server.security == MailSecurity::None ? CURLUSESSL_NONE : CURLUSESSL_ALL);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    // With an accepted certificate, verification checks against that file instead of the default
    // authorities.
    if (!certificate.isEmpty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, certificate.constData());
    // The handle keeps its options from the last send, so credentials are cleared explicitly when
    // there is no user.
    if (!user.isEmpty()) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
    } else {
        curl_easy_setopt(curl, CURLOPT_USERNAME, nullptr);
        curl_easy_setopt(curl, CURLOPT_PASSWORD, nullptr);
    }
    // Emptied so that a message left by an earlier send is not taken for this one's.
    d->error[0] = '\0';
    const CURLcode code = curl_easy_perform(curl);
    curl_slist_free_all(recipients);
    // The options point into this call's buffers.
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, nullptr);
    curl_easy_setopt(curl, CURLOPT_READDATA, nullptr);
    curl_easy_setopt(curl, CURLOPT_DEBUGDATA, nullptr);
    // Tracing is turned off so that later traffic on the handle never reaches TraceDialogue, whose
    // data pointer is now null.
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 0L);

    SendResult result;
    // A message sent: the server's last word ("250 OK: queued"), not its invitation to send
    // the data ("354 End data with ...") before it.
    result.serverReply = code == CURLE_OK && !dialogue.reply.isEmpty() ? dialogue.reply.last()
                                                                       : dialogue.reply.join(u' ');
    // curl's detailed message when it wrote one, else the generic text for the code.
    const QString curlText = QString::fromUtf8(d->error[0] ? d->error : curl_easy_strerror(code));
    // The server's own words are preferred over curl's in the reasons below.
    const QString said = result.serverReply.isEmpty() ? curlText : result.serverReply;
    if (code == CURLE_OK) {
        result.outcome = SendOutcome::Sent;
        return result;
    }
    // The specific curl codes are handled first; only what is left is judged by the SMTP status.
    if (code == CURLE_LOGIN_DENIED || code == CURLE_AUTH_ERROR) {
        result.outcome = SendOutcome::Stop;
        result.reason
            = QStringLiteral("El servidor no aceptó el usuario o la contraseña: %1").arg(said);
        return result;
    }
    if (code == CURLE_USE_SSL_FAILED) {
        result.outcome = SendOutcome::Stop;
        result.reason = QStringLiteral(
            "El servidor %1 no ofrece conexión segura con STARTTLS en el puerto %2: elija la "
            "seguridad y el puerto que indique su proveedor de correo (SSL/TLS suele ir en el 465)")
                            .arg(server.host)
                            .arg(server.port);
        return result;
    }
    if (IsTlsFailure(code)) {
        result.outcome = SendOutcome::Stop;
        // Other TLS failures, such as no common cipher, cannot be solved by accepting the
        // certificate.
        result.unverifiedCertificate = code == CURLE_PEER_FAILED_VERIFICATION;
        result.reason = QStringLiteral("No se pudo establecer una conexión segura con el servidor "
                                       "(el certificado no se pudo verificar o no se aceptó): %1")
                            .arg(curlText);
        return result;
    }
    if (code == CURLE_URL_MALFORMAT || code == CURLE_COULDNT_RESOLVE_HOST
        || code == CURLE_UNSUPPORTED_PROTOCOL) {
        result.outcome = SendOutcome::Stop;
        result.reason = QStringLiteral("No se encuentra el servidor de correo %1: %2")
                            .arg(server.host, curlText);
        return result;
    }
    // The status is the first three characters of the last reply line: "550 5.1.1 User unknown"
    // gives 550. No reply, or text that is not a number, gives 0.
    int status = dialogue.reply.isEmpty() ? 0 : dialogue.reply.last().left(3).toInt();
    if (status == 0) {
        // curl names the code it failed on ("RCPT failed: 550").
        static const QRegularExpression failedCode(QStringLiteral("failed: ([45]\\d\\d)"));
        // With no match, captured is "" and the status stays 0.
        status = failedCode.match(curlText).captured(1).toInt();
    }
    // For a 5xx, the command decides the outcome: a refused MAIL or a refused AUTH, EHLO or
    // STARTTLS stops all sending, while a refusal of RCPT or DATA rejects only this message.
    if (status >= 500 && status < 600) {
        if (dialogue.lastCommand == u"MAIL") {
            result.outcome = SendOutcome::Stop;
            result.reason
                = QStringLiteral("El servidor rechazó el remitente %1: %2").arg(from, said);
        } else if (dialogue.lastCommand == u"AUTH" || dialogue.lastCommand == u"EHLO"
            || dialogue.lastCommand == u"STARTTLS") {
            result.outcome = SendOutcome::Stop;
            result.reason = QStringLiteral("El servidor no acepta la conexión: %1").arg(said);
        } else {
            result.outcome = SendOutcome::Rejected;
            result.reason = said;
        }
        return result;
    }
    // Everything else is Temporary: a 4xx, a status of 0, or a curl code not handled above.
    result.outcome = SendOutcome::Temporary;
    // The server's answer is used only when a 4xx was found; otherwise curl's text.
    result.reason = status >= 400 ? said : curlText;
    if (code == CURLE_COULDNT_CONNECT || code == CURLE_OPERATION_TIMEDOUT) {
        // curl's own words are English; the cards wait for the server all the same.
        result.reason = QStringLiteral("no se pudo conectar con el servidor %1 en el puerto %2 "
                                       "(¿está en marcha y es ese su puerto?)")
                            .arg(server.host)
                            .arg(server.port);
    }
    // After a dropped connection the next message starts a new one.
    curl_easy_reset(curl);
    return result;
}

QByteArray FetchServerCertificate(const SmtpServer& server, QString* error)
{
    // A handle of its own, freed after perform on every path past this check.
    CURL* curl = curl_easy_init();
    if (!curl) {
        *error = QStringLiteral("No se pudo preparar la conexión");
        return {};
    }
    const bool ssl = server.security == MailSecurity::SslTls;
    QString host = server.host.contains(u':') ? u'[' + server.host + u']' : server.host;
    const QByteArray url = QStringLiteral("%1://%2:%3/zavazo")
                               .arg(ssl ? QStringLiteral("smtps") : QStringLiteral("smtp"), host)
                               .arg(server.port)
                               .toUtf8();
    char message[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_USE_SSL, CURLUSESSL_ALL);
    // Only to show the user what the server presents; nothing is sent over this connection.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 0L);
    // curl gathers certificate information; certinfo[0] is the server's own certificate, not its
    // issuers.
    curl_easy_setopt(curl, CURLOPT_CERTINFO, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 60L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, message);
    // A NOOP with no body runs a single command, so no mail is sent.
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "NOOP");
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    const CURLcode code = curl_easy_perform(curl);
    QByteArray pem;
    curl_certinfo* info = nullptr;
    // Read whatever code perform returned; only an empty PEM counts as failure.
    if (curl_easy_getinfo(curl, CURLINFO_CERTINFO, &info) == CURLE_OK && info
        && info->num_of_certs > 0) {
        for (curl_slist* item = info->certinfo[0]; item; item = item->next) {
            const QByteArray line(item->data);
            if (line.startsWith("Cert:"))
                pem = line.mid(5);
        }
    }
    if (pem.isEmpty())
        *error = QString::fromUtf8(message[0] ? message : curl_easy_strerror(code));
    curl_easy_cleanup(curl);
    return pem;
}

// Drops the "-----BEGIN/END" lines, joins the base64 text, decodes it to the DER bytes and hashes
// them. The 32-byte digest becomes 95 characters: 64 upper-case hex digits with 31 colons.
QString CertificateFingerprint(const QByteArray& pem)
{
    QByteArray base64;
    for (const QByteArray& line : pem.split('\n')) {
        if (!line.startsWith("-----"))
            base64 += line.trimmed();
    }
    const QByteArray digest
        = QCryptographicHash::hash(QByteArray::fromBase64(base64), QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.toHex(':').toUpper());
}

} // namespace zavazo
