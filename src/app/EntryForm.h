#pragma once

#include <QDialog>
#include <QString>

#include <array>

#include "app/EntryFields.h"
#include "design/QsoRecord.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace zavazo {

class DesignDocument;
class Platform;

// The form "Cargar datos a la QSL ..." on which the user types one contact. It is made once
// and only hidden afterwards, so the contact and the call proposed for the next "Hacer QSL"
// last until the program ends. The main window prints currentQso() into the box on every
// redraw and redraws when the form is accepted.
class EntryForm : public QDialog {
    Q_OBJECT

public:
    EntryForm(DesignDocument& document, Platform& platform, QWidget* parent = nullptr);

    // The contact of the last "Aceptar"; all empty until then.
    const QsoRecord& currentQso() const { return m_accepted; }
    // The "E-mail" of the last "Aceptar": where "Hacer QSL" offers to mail the card; "" for
    // none.
    const QString& currentEmail() const { return m_acceptedEmail; }
    QLineEdit* emailField() const { return m_email; }

    // The call of the last "Aceptar", proposed as the name of the next card saved by hand.
    const QString& pendingCall() const { return m_pendingCall; }
    // A card has been saved under that proposal: the next save proposes no name.
    void clearPendingCall() { m_pendingCall.clear(); }

    QLineEdit* field(EntryField field) const { return m_fields[static_cast<int>(field)]; }

    // Shows the form over its parent without blocking, the design's texts refreshed and the
    // cursor in the call; the parent takes no input until the form is hidden.
    void open() override;

public slots:
    void setSwlMode(bool swl);
    // "Aceptar": the first empty required field is named and gets the cursor; with all of
    // them filled the fields become the current contact and the form hides, emitting
    // accepted().
    void acceptEntry();
    // Esc: the form hides and the fields go back to the current contact.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refreshDesignTexts();
    void filterEdit(EntryField field, const QString& text);
    QsoRecord typed() const;

    DesignDocument& m_document;
    Platform& m_platform;
    std::array<QLineEdit*, 8> m_fields {};
    std::array<QString, 8> m_shown;
    QLabel* m_callLabel = nullptr;
    QLabel* m_myCall = nullptr;
    QLabel* m_nombres = nullptr;
    QLabel* m_domicilio = nullptr;
    QLabel* m_otro = nullptr;
    QPushButton* m_acceptButton = nullptr;
    QLineEdit* m_email = nullptr;
    QsoRecord m_accepted;
    QString m_acceptedEmail;
    QString m_pendingCall;
};

} // namespace zavazo
