#pragma once

#include <QDialog>

#include "files/ProgramFolder.h"
#include "mail/MailSettings.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;

namespace zavazo {

class Platform;

// "Correo ...": the mail server, the sender, the message's templates and the per-minute
// limit, kept in "miCorreo.ini"; the password goes to the keyring (or the user-only file),
// and the window says where. "Probar" sends one message to the sender's own address and
// shows the server's answer.
class MailSettingsDialog : public QDialog {
    Q_OBJECT

public:
    MailSettingsDialog(const ProgramFolder& folder, Platform& platform, QWidget* parent = nullptr);

    // The settings as the fields hold them.
    MailSettings settings() const;
    QString password() const;

    // "Probar": the answer is shown in a message box. A server certificate that cannot be
    // verified is shown by its fingerprint; accepted, it is kept ("miCorreo.pem") and trusted
    // from then on, for this server only (and verification stays on).
    void sendTest();
    // "Aceptar": saves the settings and the password; false (and the window stays) when
    // they cannot be saved.
    bool save();

public slots:
    void accept() override;

private:
    bool offerCertificate();

    ProgramFolder m_folder;
    Platform& m_platform;
    QLineEdit* m_host = nullptr;
    QSpinBox* m_port = nullptr;
    QComboBox* m_security = nullptr;
    QLineEdit* m_user = nullptr;
    QLineEdit* m_password = nullptr;
    QLabel* m_passwordPlace = nullptr;
    QLineEdit* m_from = nullptr;
    QLineEdit* m_certificate = nullptr;
    QLineEdit* m_subject = nullptr;
    QPlainTextEdit* m_body = nullptr;
    QSpinBox* m_perMinute = nullptr;
    MailSettings m_loaded;
};

} // namespace zavazo
