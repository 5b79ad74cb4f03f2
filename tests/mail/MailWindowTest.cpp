/*
 * Drives the mail windows through their widgets, found by object name, against a LocalSmtpServer
 * started in each test. A ScriptedPlatform records every message shown and answers questions from
 * a queue. An answer must be queued before the click that asks for it, and platform.clear() keeps
 * each step's messages apart. Tests that need the server are skipped when HaveAiosmtpd reports it
 * missing.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include "LocalSmtpServer.h"
#include "TestSupport.h"
#include "app/DemoFolder.h"
#include "app/EntryForm.h"
#include "app/LogListWindow.h"
#include "app/MailSettingsDialog.h"
#include "editor/DesignDocument.h"
#include "mail/MailSettings.h"
#include "mail/SmtpSender.h"
#include "platform/ScriptedPlatform.h"
#include "qso/AdifReader.h"
#include "render/DesignRenderer.h"

using namespace zavazo;
using namespace zavazo::test;

namespace {

template <typename T> T* Child(QWidget& window, const char* name)
{
    // Looks anywhere below window; a missing widget is reported by its name and nullptr is
    // returned.
    T* found = window.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// "Correo ...": the fields are kept in "miCorreo.ini", "Probar" mails the sender and shows
// the server's answer; then the list window's "Enviar por e-mail" mails the selected cards
// with a summary, and asks before sending a card again.
TEST(MailWindows, SettingsTestMessageAndSendingFromTheList)
{
    if (!HaveAiosmtpd())
        GTEST_SKIP() << "python3-aiosmtpd is not installed";
    TempProgramFolder home;
    QTemporaryDir serverDir;
    LocalSmtpServer server;
    // No extra options, so the server speaks plain SMTP; the certificate test passes "--tls".
    ASSERT_TRUE(server.start(serverDir.path(), {}));
    ScriptedPlatform platform;
    {
        MailSettingsDialog dialog(home.folder(), platform);
        Child<QLineEdit>(dialog, "Servidor")->setText("127.0.0.1");
        // The server's address is host:port, and section 1 is the port.
        Child<QSpinBox>(dialog, "Puerto")->setValue(server.address().section(':', 1).toInt());
        QComboBox* security = Child<QComboBox>(dialog, "Seguridad");
        // The combo box keeps each MailSecurity value as item data, so the entry is found by its
        // int value.
        security->setCurrentIndex(security->findData(int(MailSecurity::None)));
        Child<QLineEdit>(dialog, "Remitente")->setText("n0call@example.com");
        Child<QLineEdit>(dialog, "Asunto")->setText("Tu QSL, {NAME}");
        // "Probar" mails the sender's own address, as the "to" check below shows.
        QTest::mouseClick(Child<QPushButton>(dialog, "Probar"), Qt::LeftButton);
        ASSERT_EQ(platform.messages().size(), 1u);
        // The server's last word, not its "354 End data with ..." before the message.
        EXPECT_TRUE(platform.messages()[0].text.contains("El servidor respondió: 250"))
            << platform.messages()[0].text.toStdString();
        EXPECT_FALSE(platform.messages()[0].text.contains("354"));
        ASSERT_EQ(server.messages().size(), 1);
        EXPECT_EQ(DumpMessage(server.messages()[0])["to"].toString(), "n0call@example.com");
        QTest::mouseClick(Child<QPushButton>(dialog, "Aceptar"), Qt::LeftButton);
        // The settings are read back only after the dialog's scope has closed, from the file in
        // the program folder.
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    const MailSettings saved = LoadMailSettings(MailSettingsFile(home.folder()));
    EXPECT_EQ(saved.host, "127.0.0.1");
    EXPECT_EQ(saved.security, MailSecurity::None);
    EXPECT_EQ(saved.subjectTemplate, QStringLiteral("Tu QSL, {NAME}"));
    {
        // A new dialog on the same folder must show the stored sender.
        MailSettingsDialog again(home.folder(), platform);
        EXPECT_EQ(Child<QLineEdit>(again, "Remitente")->text(), "n0call@example.com");
    }

    const QString picture = home.path("Fondos/fondo.jpg");
    // A 450 by 300 JPEG serves as the design's background picture.
    ASSERT_TRUE(DrawDemoBackground(450, 300).save(picture, "JPEG", 90));
    QslDesign design;
    design.setImagePath(picture);
    design.item(ItemKind::Call).text = "N0CALL";
    DesignDocument document;
    document.load(design, "prueba");
    DesignRenderer renderer;
    // The first contact has an e-mail and a name and the second has neither, which gives the
    // summary's "1 sin e-mail".
    const AdifLog log
        = ReadAdif(QByteArray("<EOH><CALL:6>EA1ABC<QSO_DATE:8>20240102<TIME_ON:4>1234"
                              "<BAND:3>20M<MODE:3>SSB<EMAIL:18>ea1abc@example.org"
                              "<NAME:4>Pepe<EOR><CALL:5>K1XYZ<QSO_DATE:8>20240102<EOR>"));
    LogListWindow list(
        LogKind::Adif, log.entries, { "Logger", {} }, document, renderer, platform, home.folder());
    list.setJobs(1);
    list.selection().selectAll();
    // The queued Yes answers the question makeCards asks about the station.
    platform.queueAnswer(Answer::Yes); // the log names no station: it is ours
    list.makeCards();
    // Cards are named call_date; the shown messages are printed if the file is missing.
    ASSERT_TRUE(QFileInfo::exists(home.folder().outputFolder() + "/EA1ABC_20240102.jpg"))
        << platform.messageTexts().join('\n').toStdString();
    platform.clear();
    QTest::mouseClick(Child<QPushButton>(list, "EnviarEmail"), Qt::LeftButton);
    ASSERT_EQ(platform.messages().size(), 1u);
    EXPECT_TRUE(platform.messages()[0].text.startsWith(QStringLiteral("Enviadas 1 · 1 sin e-mail")))
        << platform.messages()[0].text.toStdString();
    // One message from "Probar" and one card.
    ASSERT_EQ(server.messages().size(), 2);
    EXPECT_EQ(DumpMessage(server.messages()[1])["subject"].toString(), "Tu QSL, Pepe");

    platform.clear();
    // Answering No to the resend question leaves the server count at two; the question comes first
    // and the summary with "Enviadas 0" second.
    platform.queueAnswer(Answer::No);
    QTest::mouseClick(Child<QPushButton>(list, "EnviarEmail"), Qt::LeftButton);
    ASSERT_EQ(platform.messages().size(), 2u);
    EXPECT_EQ(platform.messages()[0].text, QStringLiteral("1 ya se envió. ¿Reenviarla?"));
    EXPECT_TRUE(platform.messages()[1].text.startsWith(QStringLiteral("Enviadas 0")));
    EXPECT_EQ(server.messages().size(), 2);

    // A design with two contacts per card: the list mails the card of both contacts once.
    BoxOptions two = design.boxOptions();
    two.contactsPerCard = 2;
    design.setBoxOptions(two);
    // The document is loaded again so that it holds the changed box options.
    document.load(design, "prueba");
    const AdifLog pair = ReadAdif(
        QByteArray("<EOH><CALL:5>EA2BB<QSO_DATE:8>20240105<TIME_ON:4>0900<BAND:3>40M<MODE:2>CW"
                   "<EOR><CALL:5>EA2BB<QSO_DATE:8>20240106<TIME_ON:4>1000<BAND:3>40M<MODE:2>CW"
                   "<EMAIL:15>ea2bb@example.org<EOR>"));
    LogListWindow pairList(
        LogKind::Adif, pair.entries, { "Logger", {} }, document, renderer, platform, home.folder());
    pairList.setJobs(1);
    pairList.selection().selectAll();
    platform.clear();
    platform.queueAnswer(Answer::Yes);
    pairList.makeCards();
    platform.clear();
    QTest::mouseClick(Child<QPushButton>(pairList, "EnviarEmail"), Qt::LeftButton);
    ASSERT_EQ(platform.messages().size(), 1u);
    EXPECT_TRUE(platform.messages()[0].text.startsWith(QStringLiteral("Enviadas 1")))
        << platform.messages()[0].text.toStdString();
    ASSERT_EQ(server.messages().size(), 3);
    const QJsonArray attached = DumpMessage(server.messages()[2])["attachments"].toArray();
    ASSERT_EQ(attached.size(), 1);
    EXPECT_EQ(attached[0]["name"].toString(), "EA2BB_20240105.jpg");
}

} // namespace

namespace {

// The entry form's "E-mail": an address that could add a header is refused with the form
// left open; a good one is kept with the contact, and Esc brings back the accepted one.
TEST(MailWindows, EntryFormKeepsOnlyASafeAddress)
{
    DesignDocument document;
    ScriptedPlatform platform;
    EntryForm form(document, platform);
    const char* values[] = { "EA1ABC", "02/01/2024", "12:34", "SSB", "20m", "59" };
    for (EntryField field : { EntryField::CallSign, EntryField::Date, EntryField::Time,
             EntryField::Mode, EntryField::Band, EntryField::Report })
        form.field(field)->setText(QString::fromLatin1(values[static_cast<int>(field)]));
    // A comma-separated list is refused, and neither the address nor the contact is taken.
    form.emailField()->setText("ea1abc@example.org, all@example.org");
    form.acceptEntry();
    ASSERT_EQ(platform.messages().size(), 1u);
    EXPECT_TRUE(platform.messages()[0].text.startsWith(
        QStringLiteral("La dirección de e-mail no es válida")));
    EXPECT_TRUE(form.currentEmail().isEmpty());
    EXPECT_TRUE(form.currentQso().CallSign.isEmpty()) << "nothing is accepted";

    // The surrounding spaces are trimmed before the address is checked and kept.
    form.emailField()->setText(" ea1abc@example.org ");
    form.acceptEntry();
    EXPECT_EQ(form.currentEmail(), "ea1abc@example.org");
    EXPECT_EQ(form.currentQso().CallSign, "EA1ABC");
    form.emailField()->setText("other@example.org");
    // Reject, as Esc does, puts back the last accepted address.
    form.reject();
    EXPECT_EQ(form.emailField()->text(), "ea1abc@example.org");
}

} // namespace

namespace {

// A server with a certificate of its own: "Probar" shows its fingerprint and sends nothing
// until the user accepts it; accepted, it is kept and trusted, with verification still on.
TEST(MailWindows, SelfSignedCertificateIsAcceptedOnlyByTheUser)
{
    if (!HaveAiosmtpd())
        GTEST_SKIP() << "python3-aiosmtpd is not installed";
    TempProgramFolder home;
    QTemporaryDir serverDir;
    LocalSmtpServer server;
    ASSERT_TRUE(server.start(serverDir.path(), { "--tls" }));
    ScriptedPlatform platform;
    MailSettingsDialog dialog(home.folder(), platform);
    Child<QLineEdit>(dialog, "Servidor")->setText("127.0.0.1");
    Child<QSpinBox>(dialog, "Puerto")->setValue(server.address().section(':', 1).toInt());
    Child<QLineEdit>(dialog, "Remitente")->setText("n0call@example.com");
    const QString fingerprint = CertificateFingerprint(ReadBytes(server.certificate()));
    // 32 bytes, each as two characters, joined by 31 separators: 32*2+31=95.
    ASSERT_EQ(fingerprint.size(), 32 * 3 - 1);

    // Each click shows two messages: the fingerprint question, then the result. With No nothing
    // reaches the server and no 250 is shown; with Yes one message goes.
    for (Answer answer : { Answer::No, Answer::Yes }) {
        platform.clear();
        platform.queueAnswer(answer);
        QTest::mouseClick(Child<QPushButton>(dialog, "Probar"), Qt::LeftButton);
        ASSERT_EQ(platform.messages().size(), 2u)
            << platform.messageTexts().join('\n').toStdString();
        EXPECT_TRUE(platform.messages()[0].text.contains(fingerprint))
            << platform.messages()[0].text.toStdString();
        EXPECT_EQ(server.messages().size(), answer == Answer::Yes ? 1 : 0);
        EXPECT_EQ(platform.messages()[1].text.contains("250"), answer == Answer::Yes)
            << platform.messages()[1].text.toStdString();
    }
    // The accepted certificate is stored as miCorreo.pem in the program folder, and the dialog
    // points its "Certificado" field at that file.
    EXPECT_EQ(Child<QLineEdit>(dialog, "Certificado")->text(), home.path("miCorreo.pem"));
    EXPECT_EQ(CertificateFingerprint(ReadBytes(home.path("miCorreo.pem"))), fingerprint);
}

} // namespace
