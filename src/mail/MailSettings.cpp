/*
 * Reads and writes the mail settings as a UTF-8 file of key=value lines with Spanish key names,
 * and says whether they allow sending. LoadMailSettings starts from DefaultMailSettings and
 * overrides only the keys it finds and accepts; SaveMailSettings writes every key in a fixed
 * order. Multiline templates fit one line per key through EscapeLines on save and UnescapeLines on
 * load.
 */
#include "mail/MailSettings.h"

#include <QFile>
#include <QStringList>

#include "files/AtomicSave.h"
#include "mail/MailMessage.h"

namespace zavazo {

namespace {

// A template may span lines; the file keeps one line per key.
QString EscapeLines(const QString& text)
{
    QString out = text;
    // Backslashes are doubled first, so the \n escapes added below are not doubled themselves.
    out.replace(u'\\', QStringLiteral("\\\\"));
    // CR LF becomes one LF before the next step, giving one \n rather than two; a lone CR also
    // becomes \n, so a round trip leaves only LF line ends.
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    out.replace(u'\n', QStringLiteral("\\n"));
    out.replace(u'\r', QStringLiteral("\\n"));
    return out;
}

QString UnescapeLines(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A backslash takes the next character literally, except n, which becomes a line break; a
        // backslash at the very end is kept.
        if (text[i] == u'\\' && i + 1 < text.size()) {
            ++i;
            out += text[i] == u'n' ? QChar(u'\n') : text[i];
        } else {
            out += text[i];
        }
    }
    return out;
}

bool IsLocalHost(const QString& host)
{
    // Only these exact spellings count as local; any other loopback address or name is treated as
    // remote.
    return host == u"127.0.0.1" || host == u"::1"
        || host.compare(u"localhost", Qt::CaseInsensitive) == 0;
}

} // namespace

MailSettings DefaultMailSettings()
{
    // Port 587, STARTTLS, no host, no sender and no rate limit come from the struct's defaults;
    // only the templates are set here.
    MailSettings settings;
    settings.subjectTemplate = QStringLiteral("QSL de {MYCALL} para {CALL} ({DATE} {BAND} {MODE})");
    settings.bodyTemplate
        = QStringLiteral("Hola {NAME}:\n\n"
                         "Gracias por el QSO del {DATE} a las {TIME} UTC en {BAND} {MODE}.\n"
                         "Adjunto nuestra QSL.\n\n"
                         "73 de {MYCALL}\n");
    return settings;
}

QString MailSettingsFile(const ProgramFolder& folder)
{
    return folder.file(QStringLiteral("miCorreo.ini"));
}

QString SecurityName(MailSecurity security)
{
    switch (security) {
    case MailSecurity::StartTls:
        return QStringLiteral("starttls");
    case MailSecurity::SslTls:
        return QStringLiteral("ssl");
    // None, like any value outside the enum, reaches the return below.
    case MailSecurity::None:
        break;
    }
    return QStringLiteral("none");
}

bool ParseSecurity(const QString& name, MailSecurity* security)
{
    // Matching ignores case; on no match *security stays as it was, so LoadMailSettings keeps the
    // default for an unknown value.
    for (MailSecurity candidate :
        { MailSecurity::StartTls, MailSecurity::SslTls, MailSecurity::None }) {
        if (name.compare(SecurityName(candidate), Qt::CaseInsensitive) == 0) {
            *security = candidate;
            return true;
        }
    }
    return false;
}

MailSettings LoadMailSettings(const QString& path)
{
    MailSettings settings = DefaultMailSettings();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return settings;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    for (QString line : lines) {
        // Dropping a trailing CR lets files with CR LF or LF line ends load alike.
        if (line.endsWith(u'\r'))
            line.chop(1);
        const qsizetype equals = line.indexOf(u'=');
        // Lines without = or with nothing before it are skipped; unknown keys are ignored, and a
        // key given twice keeps its last value.
        if (equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed();
        const QString value = UnescapeLines(line.mid(equals + 1));
        if (key == u"Servidor") {
            settings.host = value.trimmed();
        } else if (key == u"Puerto") {
            bool ok = false;
            const int port = value.toInt(&ok);
            // A non-number or out-of-range port keeps the previous value.
            if (ok && port > 0 && port < 65536)
                settings.port = port;
        } else if (key == u"Seguridad") {
            ParseSecurity(value.trimmed(), &settings.security);
        } else if (key == u"Usuario") {
            settings.user = value;
        } else if (key == u"Remitente") {
            // Host, sender and security are trimmed; user, certificate and templates keep their
            // spaces.
            settings.from = value.trimmed();
        } else if (key == u"Certificado") {
            settings.acceptedCertificate = value;
        } else if (key == u"Asunto") {
            settings.subjectTemplate = value;
        } else if (key == u"Texto") {
            settings.bodyTemplate = value;
        } else if (key == u"PorMinuto") {
            // A negative or non-numeric rate becomes 0, no limit.
            settings.perMinute = std::max(0, value.toInt());
        }
    }
    return settings;
}

bool SaveMailSettings(const MailSettings& settings, const QString& path, QString* error)
{
    QString text;
    const auto add = [&](const char* key, const QString& value) {
        // Escaping keeps a template's line breaks from starting new key lines; each line ends in
        // CR LF.
        text += QLatin1StringView(key) + u'=' + EscapeLines(value) + QStringLiteral("\r\n");
    };
    add("Servidor", settings.host);
    add("Puerto", QString::number(settings.port));
    add("Seguridad", SecurityName(settings.security));
    add("Usuario", settings.user);
    add("Remitente", settings.from);
    add("Certificado", settings.acceptedCertificate);
    add("Asunto", settings.subjectTemplate);
    add("Texto", settings.bodyTemplate);
    add("PorMinuto", QString::number(settings.perMinute));
    return SaveFileAtomically(path, text.toUtf8(), SaveMode::Durable, error);
}

QString MailSettingsProblem(const MailSettings& settings)
{
    // Checks run in this order and only the first problem is returned, e.g. an empty host is
    // reported even when the sender is also missing.
    if (settings.host.isEmpty())
        return QStringLiteral("Falta el servidor de correo");
    if (settings.from.isEmpty())
        return QStringLiteral("Falta la dirección del remitente");
    if (!IsSafeAddress(settings.from))
        return QStringLiteral("La dirección del remitente no es válida: %1").arg(settings.from);
    // Unencrypted sending is allowed only to the names IsLocalHost accepts.
    if (settings.security == MailSecurity::None && !IsLocalHost(settings.host))
        return QStringLiteral("Sin cifrado solo se puede enviar a un servidor de esta máquina "
                              "(127.0.0.1)");
    return {};
}

} // namespace zavazo
