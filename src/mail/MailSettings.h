#pragma once

#include <QString>

#include "files/ProgramFolder.h"

namespace zavazo {

enum class MailSecurity { StartTls, SslTls, None };

// How cards are mailed: the server, the sender and the texts of each message. Kept in its
// own file of the program folder ("miCorreo.ini"), never in a project, so a project handed to
// another ham carries no account of ours. The password is not here (see PasswordStore).
struct MailSettings {
    QString host;
    int port = 587;
    MailSecurity security = MailSecurity::StartTls;
    QString user;
    QString from;
    // A server certificate the user accepted once (a self-signed one): trusted besides
    // nothing else; "" trusts the system's authorities.
    QString acceptedCertificate;
    // {CALL} {MYCALL} {DATE} {TIME} {BAND} {MODE} {NAME} are filled per contact.
    QString subjectTemplate;
    QString bodyTemplate;
    // Messages a minute at most (providers throttle); 0 sends as fast as the server takes them.
    int perMinute = 0;
};

MailSettings DefaultMailSettings();

// The settings file of `folder`; missing keys keep their defaults.
QString MailSettingsFile(const ProgramFolder& folder);
MailSettings LoadMailSettings(const QString& path);
bool SaveMailSettings(const MailSettings& settings, const QString& path, QString* error);

// "none", "starttls", "ssl" (as the command lines write them) and back.
QString SecurityName(MailSecurity security);
bool ParseSecurity(const QString& name, MailSecurity* security);

// Why these settings cannot send ("" when they can): no server, no sender, a sender that
// could break the message's headers, or no encryption towards anything but this machine.
QString MailSettingsProblem(const MailSettings& settings);

} // namespace zavazo
