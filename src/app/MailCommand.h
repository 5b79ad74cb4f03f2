#pragma once

#include <QString>
#include <QStringList>

#include "design/QsoRecord.h"
#include "files/ProgramFolder.h"
#include "mail/MailSettings.h"
#include "qso/BatchEngine.h"
#include "qso/LogEntry.h"

namespace zavazo {

// The e-mail options of the headless commands. The server given here wins over the settings
// file; the password comes from ZAVAZO_SMTP_PASSWORD (an option would show in the process
// list), else from where the settings window keeps it.
struct MailCommandOptions {
    bool email = false; // make the cards, then mail them
    bool emailOnly = false; // mail the cards already made
    bool resend = false; // contacts already sent go again
    QString smtp; // HOST:PORT
    QString security; // none | starttls | ssl
    QString user;
    QString from;
    QString certificate; // a server certificate the user accepts (PEM)
};

enum class OptionTaken { No, Yes, Error };

// Takes the mail option at args[i] (and its value).
OptionTaken TakeMailOption(
    const QStringList& args, qsizetype& i, MailCommandOptions& options, QString* error);

// The usage lines of the mail options.
extern const char* const kMailUsage;

// The settings file's settings with the command line's server over them, and the password;
// false with the reason when they cannot send.
bool MailSettingsForCommand(const ProgramFolder& folder, const MailCommandOptions& options,
    MailSettings* settings, QString* password, QString* error);

// Queues the cards of `entries` found in `cardFolder` (grouped `contactsPerCard` to a card as
// the batch groups them), sends every queued card, writes the sent contacts' ADIF beside the
// cards and prints the summary. Returns the exit code: 0 when everything queued went, else 1.
int MailLogCards(const ProgramFolder& folder, const MailCommandOptions& options,
    const LogEntries& entries, LogKind kind, const QString& cardFolder, const QString& stationCall,
    int contactsPerCard);

struct SingleMailResult {
    bool ok = false;
    // The summary, or why nothing could be sent.
    QString text;
};

// The entry form's card at `cardPath` mailed to `address` with the settings of the window
// (and the stored password): queued in the outbox first, then everything queued is sent.
SingleMailResult MailOneCard(const ProgramFolder& folder, const QString& cardPath,
    const QsoRecord& record, const QString& address, const QString& stationCall);

} // namespace zavazo
