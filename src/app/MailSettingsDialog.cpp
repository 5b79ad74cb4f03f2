/*
 * Shows the mail settings read from the settings file in a form, and hands them back from the
 * fields through settings() and password(). The fields start from the loaded settings and the
 * password stored for the loaded user and host. The test button sends a message with whatever the
 * fields hold; an unverifiable server certificate can be accepted, written to the program folder
 * and put in the certificate field, and then the test is tried once more. Aceptar saves the
 * settings file first, then the password, and closes the window only when both succeed.
 */
#include "app/MailSettingsDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "files/AtomicSave.h"
#include "mail/MailDelivery.h"
#include "mail/PasswordStore.h"
#include "platform/Platform.h"

namespace zavazo {

namespace {

// Returns the same widget so that creating and naming it fit in one expression; the object name is
// what lets the widget be found by name.
template <typename Widget> Widget* Named(Widget* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

} // namespace

MailSettingsDialog::MailSettingsDialog(
    const ProgramFolder& folder, Platform& platform, QWidget* parent)
    : QDialog(parent)
    , m_folder(folder)
    , m_platform(platform)
    , m_loaded(LoadMailSettings(MailSettingsFile(folder)))
{
    // The object name is set apart from the visible title.
    setWindowTitle(QStringLiteral("Correo"));
    setObjectName(QStringLiteral("Correo"));
    m_host = Named(new QLineEdit(m_loaded.host, this), "Servidor");
    m_port = Named(new QSpinBox(this), "Puerto");
    m_port->setRange(1, 65535);
    m_port->setValue(m_loaded.port);
    m_security = Named(new QComboBox(this), "Seguridad");
    m_security->addItem(QStringLiteral("STARTTLS"), int(MailSecurity::StartTls));
    m_security->addItem(QStringLiteral("SSL/TLS"), int(MailSecurity::SslTls));
    m_security->addItem(QStringLiteral("Ninguna (solo 127.0.0.1)"), int(MailSecurity::None));
    // The combo's items carry the MailSecurity values as data, so the loaded value selects its
    // item whatever their order.
    m_security->setCurrentIndex(m_security->findData(int(m_loaded.security)));
    m_user = Named(new QLineEdit(m_loaded.user, this), "Usuario");
    m_password = Named(new QLineEdit(this), "Clave");
    m_password->setEchoMode(QLineEdit::Password);
    m_passwordPlace = Named(new QLabel(this), "LugarClave");
    m_passwordPlace->setWordWrap(true);
    // A password is looked up only for a named user, under the account made of user and host. The
    // place starts as Keyring and ReadPassword may change it. The label saying where it is kept is
    // filled only when a password was found.
    if (!m_loaded.user.isEmpty()) {
        PasswordPlace place = PasswordPlace::Keyring;
        m_password->setText(
            ReadPassword(m_folder, PasswordAccount(m_loaded.user, m_loaded.host), &place));
        if (!m_password->text().isEmpty())
            m_passwordPlace->setText(PasswordPlaceText(m_folder, place));
    }
    m_from = Named(new QLineEdit(m_loaded.from, this), "Remitente");
    m_certificate = Named(new QLineEdit(m_loaded.acceptedCertificate, this), "Certificado");
    m_certificate->setPlaceholderText(
        QStringLiteral("certificado aceptado (.pem), si el servidor usa uno propio"));
    m_subject = Named(new QLineEdit(m_loaded.subjectTemplate, this), "Asunto");
    m_body = Named(new QPlainTextEdit(m_loaded.bodyTemplate, this), "Texto");
    m_perMinute = Named(new QSpinBox(this), "PorMinuto");
    // 0 shows as "sin límite" and is returned as 0 by settings().
    m_perMinute->setRange(0, 10000);
    m_perMinute->setSpecialValueText(QStringLiteral("sin límite"));
    m_perMinute->setValue(m_loaded.perMinute);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Servidor"), m_host);
    form->addRow(QStringLiteral("Puerto"), m_port);
    form->addRow(QStringLiteral("Seguridad"), m_security);
    form->addRow(QStringLiteral("Usuario"), m_user);
    form->addRow(QStringLiteral("Contraseña"), m_password);
    form->addRow(QString(), m_passwordPlace);
    form->addRow(QStringLiteral("Remitente"), m_from);
    form->addRow(QStringLiteral("Certificado"), m_certificate);
    form->addRow(QStringLiteral("Asunto"), m_subject);
    form->addRow(QStringLiteral("Texto"), m_body);
    form->addRow(QStringLiteral("Mensajes por minuto"), m_perMinute);
    auto* fields = new QLabel(
        QStringLiteral("Campos: {CALL} {MYCALL} {DATE} {TIME} {BAND} {MODE} {NAME}"), this);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Aceptar"));
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("Aceptar"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
    QPushButton* test = buttons->addButton(QStringLiteral("Probar"), QDialogButtonBox::ActionRole);
    test->setObjectName(QStringLiteral("Probar"));
    connect(test, &QPushButton::clicked, this, &MailSettingsDialog::sendTest);
    connect(buttons, &QDialogButtonBox::accepted, this, &MailSettingsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &MailSettingsDialog::reject);

    // Hides the place line when no stored password was found; save() shows it once one is stored.
    m_passwordPlace->setVisible(!m_passwordPlace->text().isEmpty());
    // Wide enough for about 32 'W' characters of the field's font, so a typical subject template
    // fits.
    m_subject->setMinimumWidth(m_subject->fontMetrics().horizontalAdvance(u'W') * 32);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(fields);
    layout->addWidget(buttons);
}

// Starts from the loaded settings so that any members this form does not show keep their loaded
// values. Host, user, sender and certificate path are trimmed, while the subject and body
// templates are kept exactly as typed.
MailSettings MailSettingsDialog::settings() const
{
    MailSettings settings = m_loaded;
    settings.host = m_host->text().trimmed();
    settings.port = m_port->value();
    settings.security = static_cast<MailSecurity>(m_security->currentData().toInt());
    settings.user = m_user->text().trimmed();
    settings.from = m_from->text().trimmed();
    settings.acceptedCertificate = m_certificate->text().trimmed();
    settings.subjectTemplate = m_subject->text();
    settings.bodyTemplate = m_body->toPlainText();
    settings.perMinute = m_perMinute->value();
    return settings;
}

QString MailSettingsDialog::password() const
{
    return m_password->text();
}

// The busy pointer is shown only around each send. The retry reads settings() again, so it uses
// the certificate path that offerCertificate has just put in the field. There is at most one
// retry.
void MailSettingsDialog::sendTest()
{
    m_platform.setBusyPointer(true);
    SendResult result = SendTestMessage(settings(), password());
    m_platform.setBusyPointer(false);
    if (result.unverifiedCertificate && offerCertificate()) {
        m_platform.setBusyPointer(true);
        result = SendTestMessage(settings(), password());
        m_platform.setBusyPointer(false);
    }
    if (result.outcome == SendOutcome::Sent) {
        m_platform.inform(
            QStringLiteral("Mensaje de prueba enviado a %1.\r\nEl servidor respondió: %2")
                .arg(settings().from, result.serverReply));
    } else {
        m_platform.warn(
            QStringLiteral("No se pudo enviar el mensaje de prueba: %1").arg(result.reason));
    }
}

bool MailSettingsDialog::offerCertificate()
{
    QString error;
    // An empty result, whether it comes from a failed fetch or an empty certificate, ends the
    // offer quietly; the reason in `error` is not shown.
    const QByteArray pem = FetchServerCertificate(ServerFrom(settings(), {}), &error);
    if (pem.isEmpty())
        return false;
    if (m_platform.ask(QStringLiteral("El certificado del servidor %1 no se puede verificar (puede "
                                      "ser uno propio del servidor).\r\nHuella SHA-256: %2\r\n\r\n"
                                      "¿Acepta este certificado para este servidor?")
                           .arg(settings().host, CertificateFingerprint(pem)))
        != Answer::Yes)
        return false;
    // The certificate file is written now, but the settings file names it only after Aceptar saves
    // the field's new path.
    const QString path = m_folder.file(QStringLiteral("miCorreo.pem"));
    if (!SaveFileAtomically(path, pem, SaveMode::Durable, &error)) {
        m_platform.error(QStringLiteral("No se pudo guardar el certificado: %1").arg(error));
        return false;
    }
    m_certificate->setText(path);
    return true;
}

// The settings file is written before the password; if storing the password then fails, the
// settings stay saved and false is returned.
bool MailSettingsDialog::save()
{
    const MailSettings current = settings();
    QString error;
    if (!SaveMailSettings(current, MailSettingsFile(m_folder), &error)) {
        m_platform.error(
            QStringLiteral("No se pudo guardar la configuración de correo: %1").arg(error));
        return false;
    }
    // An empty user or an empty password field leaves any stored password as it is. The account is
    // keyed by the current user and host, so changing the host stores the password under a new
    // account.
    if (!current.user.isEmpty() && !password().isEmpty()) {
        PasswordPlace place = PasswordPlace::Keyring;
        if (!StorePassword(m_folder, PasswordAccount(current.user, current.host), password(),
                &place, &error)) {
            m_platform.error(error);
            return false;
        }
        m_passwordPlace->setText(PasswordPlaceText(m_folder, place));
        m_passwordPlace->setVisible(true);
    }
    return true;
}

void MailSettingsDialog::accept()
{
    // The window stays open when save() fails, so the user can correct the fields.
    if (save())
        QDialog::accept();
}

} // namespace zavazo
