/*
 * Sends QSL cards by e-mail from the command line and for a single card from the window. Command
 * options are read one at a time by TakeMailOption into MailCommandOptions, and
 * MailSettingsForCommand lays them over the saved mail settings and finds the password.
 * MailLogCards then queues a log's cards in the outbox, delivers them over SMTP and writes the
 * ADIF of the cards sent, reporting each problem on stderr and a summary on stdout. MailOneCard
 * takes the same route for one card, but with the saved settings only.
 */
#include "app/MailCommand.h"

#include <QDate>
#include <QFileInfo>
#include <QProcessEnvironment>

#include <cstdio>

#include "app/CommandOptions.h"
#include "mail/MailDelivery.h"
#include "mail/Outbox.h"
#include "mail/PasswordStore.h"
#include "mail/SmtpSender.h"
#include "qso/CardContact.h"

namespace zavazo {

// The help text for the mail options, in the language of the program's other messages.
const char* const kMailUsage = R"(
Correo (con --project, o --email-only para las QSLs ya hechas en la carpeta de salida):
  --email           hace las QSLs y las envía por e-mail a la dirección de cada QSO (EMAIL)
  --email-only      solo envía las QSLs ya hechas (con los QSOs por QSL de --per-card o
                    del proyecto)
  --resend          envía también los QSOs ya enviados
  --smtp HOST:PUERTO, --smtp-security none|starttls|ssl, --smtp-user USUARIO,
  --smtp-from DIRECCIÓN, --smtp-ca CERTIFICADO.pem
                    servidor de correo (gana sobre "Archivo > Correo ..."); la contraseña
                    se lee de la variable ZAVAZO_SMTP_PASSWORD
)";

OptionTaken TakeMailOption(
    const QStringList& args, qsizetype& i, MailCommandOptions& options, QString* error)
{
    const QString& arg = args[i];
    // For options that carry a value: the value is read by TakeOptionValue, and its failure is
    // reported as an error of the option.
    const auto value = [&](QString& into) {
        return TakeOptionValue(args, i, into, error) ? OptionTaken::Yes : OptionTaken::Error;
    };
    if (arg == u"--email") {
        options.email = true;
    } else if (arg == u"--email-only") {
        options.emailOnly = true;
    } else if (arg == u"--resend") {
        options.resend = true;
    } else if (arg == u"--smtp") {
        return value(options.smtp);
    } else if (arg == u"--smtp-security") {
        return value(options.security);
    } else if (arg == u"--smtp-user") {
        return value(options.user);
    } else if (arg == u"--smtp-from") {
        return value(options.from);
    } else if (arg == u"--smtp-ca") {
        return value(options.certificate);
    } else {
        // Not a mail option: No lets the caller try the argument elsewhere.
        return OptionTaken::No;
    }
    return OptionTaken::Yes;
}

bool MailSettingsForCommand(const ProgramFolder& folder, const MailCommandOptions& options,
    MailSettings* settings, QString* password, QString* error)
{
    *settings = LoadMailSettings(MailSettingsFile(folder));
    // Each option given replaces the saved setting of the same name, and an option left out keeps
    // the saved value.
    if (!options.smtp.isEmpty()) {
        // The last colon splits host from port, so a bracketed IPv6 host works: "[::1]:25" gives
        // host "[::1]", then "::1", and port 25.
        const qsizetype colon = options.smtp.lastIndexOf(u':');
        // A colon at the start means an empty host, which fails as a missing colon does.
        bool ok = colon > 0;
        const int port = ok ? options.smtp.mid(colon + 1).toInt(&ok) : 0;
        // toInt fails on anything but digits, so "host:abc" and "host:" are refused, as are ports
        // outside 1 to 65535.
        if (!ok || port <= 0 || port > 65535) {
            *error = QStringLiteral("--smtp espera SERVIDOR:PUERTO, no %1").arg(options.smtp);
            return false;
        }
        settings->host = options.smtp.left(colon);
        if (settings->host.startsWith(u'[') && settings->host.endsWith(u']'))
            settings->host = settings->host.mid(1, settings->host.size() - 2);
        settings->port = port;
    }
    if (!options.security.isEmpty() && !ParseSecurity(options.security, &settings->security)) {
        *error = QStringLiteral("--smtp-security espera none, starttls o ssl");
        return false;
    }
    if (!options.user.isEmpty())
        settings->user = options.user;
    if (!options.from.isEmpty())
        settings->from = options.from;
    // Made absolute against the current directory, so the path still names the file wherever it is
    // read later.
    if (!options.certificate.isEmpty())
        settings->acceptedCertificate = QFileInfo(options.certificate).absoluteFilePath();
    *error = MailSettingsProblem(*settings);
    // The merged settings are checked as a whole, so an override cannot leave them incomplete.
    if (!error->isEmpty())
        return false;
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString variable = QStringLiteral("ZAVAZO_SMTP_PASSWORD");
    // The environment variable wins when it is set, even set to an empty value; only when it is
    // absent is the stored password used.
    if (environment.contains(variable)) {
        *password = environment.value(variable);
    } else {
        *password = StoredPassword(folder, settings->user, settings->host);
    }
    return true;
}

SingleMailResult MailOneCard(const ProgramFolder& folder, const QString& cardPath,
    const QsoRecord& record, const QString& address, const QString& stationCall)
{
    const MailSettings settings = LoadMailSettings(MailSettingsFile(folder));
    if (QString problem = MailSettingsProblem(settings); !problem.isEmpty())
        return { false,
            problem + QStringLiteral("\r\nConfigure el correo en Archivo > Correo ...") };
    const QString password = StoredPassword(folder, settings.user, settings.host);
    Outbox outbox;
    QString error;
    // The outbox file lives in the program folder, shared with the other sending paths.
    if (!outbox.open(folder.file(OutboxFileName()), &error))
        return { false, error };
    OutboxCard card;
    card.contact = CardContactComment(record);
    card.address = address;
    card.cardPath = cardPath;
    card.details = MailContactFromRecord(record, stationCall);
    // A card made again by hand is meant to go again.
    QueueOutcome outcome {};
    // The third argument forces the queueing, so a contact already sent is queued again.
    if (!outbox.queue(card, settings.from, true, &outcome, &error))
        return { false, error };
    SmtpSender sender(ServerFrom(settings, password));
    // Default delivery options: no progress callback and no rate from the settings.
    const DeliveryResult delivered = DeliverQueued(outbox, sender, settings, {});
    QString text = DeliverySummary({}, delivered);
    QString adif;
    // The ADIF is written beside the card, and a failure to write it is added to the text without
    // changing ok.
    if (!ReportSentCards(outbox, QFileInfo(cardPath).absolutePath(), &adif, &error))
        text += QStringLiteral("\r\nNo se pudo escribir el ADIF de las enviadas: ") + error;
    // Success means delivery did not stop early and no message was rejected.
    const bool ok = delivered.stopReason.isEmpty() && delivered.rejections.isEmpty();
    return { ok, text };
}

int MailLogCards(const ProgramFolder& folder, const MailCommandOptions& options,
    const LogEntries& entries, LogKind kind, const QString& cardFolder, const QString& stationCall,
    int contactsPerCard)
{
    MailSettings settings;
    QString password;
    QString error;
    if (!MailSettingsForCommand(folder, options, &settings, &password, &error)) {
        std::fprintf(stderr, "%s\n", error.toUtf8().constData());
        return 1;
    }
    Outbox outbox;
    if (!outbox.open(folder.file(OutboxFileName()), &error)) {
        std::fprintf(stderr, "%s\n", error.toUtf8().constData());
        return 1;
    }
    // Resend decides whether contacts already sent are queued again; contactsPerCard tells which
    // contacts share one card file.
    const MailQueueResult queued = QueueLogCards(outbox, entries, kind, cardFolder, stationCall,
        settings.from, options.resend, contactsPerCard);
    if (!queued.error.isEmpty()) {
        std::fprintf(stderr, "%s\n", queued.error.toUtf8().constData());
        return 1;
    }
    // Contacts left out of the queue are reported one per line, and sending goes on with the rest.
    for (const QString& call : queued.withoutEmail)
        std::fprintf(stderr, "%s: sin e-mail\n", call.toUtf8().constData());
    for (const QString& bad : queued.badAddresses)
        std::fprintf(stderr, "Dirección no válida, no se envía: %s\n", bad.toUtf8().constData());
    for (const QString& call : queued.withoutCard)
        std::fprintf(stderr, "%s: no se encuentra su QSL en %s\n", call.toUtf8().constData(),
            cardFolder.toUtf8().constData());

    SmtpSender sender(ServerFrom(settings, password));
    DeliveryOptions delivery;
    delivery.perMinute = settings.perMinute;
    delivery.progress = [](int done, int total, const QString& call) {
        std::fprintf(stderr, "%d/%d %s\n", done, total, call.toUtf8().constData());
    };
    // The delivery may be paced by the per-minute limit from the settings, and it prints
    // done/total and the call for each message.
    const DeliveryResult delivered = DeliverQueued(outbox, sender, settings, delivery);
    for (const QString& rejection : delivered.rejections)
        std::fprintf(stderr, "Rechazada %s\n", rejection.toUtf8().constData());

    QString adif;
    // Called even when nothing went, so the cards sent by earlier runs are reported too.
    if (!ReportSentCards(outbox, cardFolder, &adif, &error))
        std::fprintf(stderr, "No se pudo escribir el ADIF de las enviadas: %s\n",
            error.toUtf8().constData());
    else if (!adif.isEmpty())
        std::fprintf(stderr, "Enviadas para el logger: %s\n", adif.toUtf8().constData());
    std::printf("%s\n", DeliverySummary(queued, delivered).toUtf8().constData());
    // Exit code 1 unless every queued card went and the ADIF was written: a bad address, a
    // rejection, an abort, a stop, a card still waiting or a failed report each turn it to 1.
    const bool allWent = delivered.stopReason.isEmpty() && !delivered.aborted
        && delivered.rejections.isEmpty() && queued.badAddresses.isEmpty() && delivered.waiting == 0
        && error.isEmpty();
    return allWent ? 0 : 1;
}

} // namespace zavazo
