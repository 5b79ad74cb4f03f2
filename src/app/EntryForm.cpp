/*
 * Dialog where the user types one contact for the card. Each field's textEdited signal goes to
 * filterEdit, which compares the new text with m_shown, the text last let through, so the shared
 * filter can tell what the edit inserted. Accepting checks the required fields in kRequired order
 * and the optional e-mail, then keeps the record as m_accepted; cancelling puts every field back
 * to that record. A group box shows the current design's texts, refreshed each time the dialog
 * opens, and the call label follows the document's SWL mode.
 */
#include "app/EntryForm.h"

#include "editor/DesignDocument.h"
#include "mail/MailMessage.h"
#include "platform/Platform.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zavazo {

namespace {

struct RequiredField {
    EntryField field;
    const char16_t* warning;
};

// Checked in this order; the first empty one is named.
constexpr RequiredField kRequired[] = {
    { EntryField::CallSign, u"¡Falta el corresponsal!" },
    { EntryField::Date, u"¡Falta la fecha!" },
    { EntryField::Time, u"¡Falta la hora!" },
    { EntryField::Mode, u"¡Falta el Modo!" },
    { EntryField::Band, u"¡Falta la Banda!" },
    { EntryField::Report, u"¡Falta el Reporte!" },
};

QString FieldName(EntryField field)
{
    // Indexed by the enum's value, so the names must stay in EntryField order; they become the
    // edits' object names and, with "Label" added, their labels'.
    static const char* const kNames[]
        = { "CallSign", "Date", "Time", "Mode", "Band", "Report", "Satellite", "Notes" };
    return QString::fromLatin1(kNames[static_cast<int>(field)]);
}

QLabel* MakeLabel(const QString& name, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

EntryForm::EntryForm(DesignDocument& document, Platform& platform, QWidget* parent)
    : QDialog(parent)
    , m_document(document)
    , m_platform(platform)
{
    setObjectName(QStringLiteral("Form4"));
    setWindowTitle(QStringLiteral("Cargar datos a la QSL ..."));

    auto* fields = new QGridLayout;
    for (EntryField field : kEntryFields) {
        // The enum value is both the grid row and the index into m_fields and m_shown.
        const int row = static_cast<int>(field);
        auto* edit = new QLineEdit(this);
        edit->setObjectName(FieldName(field));
        // The filter keeps the length; a paste is cut to what fits after filtering.
        edit->setMaxLength(32767);
        if (field != EntryField::Notes)
            edit->setMaximumWidth(
                edit->fontMetrics().horizontalAdvance(u'W') * (EntryFieldMaxLength(field) + 2));
        m_fields[row] = edit;
        auto* label = MakeLabel(FieldName(field) + QStringLiteral("Label"), this);
        label->setText(EntryFieldLabel(field));
        label->setBuddy(edit);
        if (field == EntryField::CallSign)
            m_callLabel = label;
        fields->addWidget(label, row, 0);
        fields->addWidget(edit, row, 1);
        // textEdited fires only for user edits, not for the setText in filterEdit, so filtering
        // does not re-enter itself.
        connect(edit, &QLineEdit::textEdited, this,
            [this, field](const QString& text) { filterEdit(field, text); });
    }

    // Not on the card: where it may be mailed.
    m_email = new QLineEdit(this);
    m_email->setObjectName(QStringLiteral("Email"));
    auto* emailLabel = MakeLabel(QStringLiteral("EmailLabel"), this);
    emailLabel->setText(QStringLiteral("E-mail"));
    emailLabel->setBuddy(m_email);
    // The e-mail goes in the row after the last entry field, row 8.
    fields->addWidget(emailLabel, static_cast<int>(kEntryFields.size()), 0);
    fields->addWidget(m_email, static_cast<int>(kEntryFields.size()), 1);

    // The design the contact goes onto, for reference.
    auto* design = new QGroupBox(this);
    design->setObjectName(QStringLiteral("Diseno"));
    auto* designLayout = new QGridLayout(design);
    auto* myCallCaption = MakeLabel(QStringLiteral("MiCallLabel"), design);
    myCallCaption->setText(QStringLiteral("Mi Call"));
    m_myCall = MakeLabel(QStringLiteral("MiCall"), design);
    m_nombres = MakeLabel(QStringLiteral("Nombres"), design);
    m_domicilio = MakeLabel(QStringLiteral("Domicilio"), design);
    m_otro = MakeLabel(QStringLiteral("Otro"), design);
    designLayout->addWidget(myCallCaption, 0, 0);
    designLayout->addWidget(m_myCall, 0, 1);
    designLayout->addWidget(m_nombres, 1, 0, 1, 2);
    designLayout->addWidget(m_domicilio, 2, 0, 1, 2);
    designLayout->addWidget(m_otro, 3, 0, 1, 2);

    m_acceptButton = new QPushButton(QStringLiteral("Aceptar"), this);
    m_acceptButton->setObjectName(QStringLiteral("Aceptar"));
    m_acceptButton->setDefault(true);
    connect(m_acceptButton, &QPushButton::clicked, this, &EntryForm::acceptEntry);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_acceptButton);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(design);
    layout->addLayout(fields);
    layout->addLayout(buttons);

    // Sets the call label for the current mode before listening for later changes.
    setSwlMode(m_document.swlMode());
    connect(&m_document, &DesignDocument::swlModeChanged, this, &EntryForm::setSwlMode);
}

void EntryForm::open()
{
    refreshDesignTexts();
    QDialog::open();
    // Focus goes to the call sign after the dialog is open, so typing starts there.
    field(EntryField::CallSign)->setFocus();
}

void EntryForm::showEvent(QShowEvent* event)
{
    // A plain show() skips open(), so the design texts are refreshed here as well.
    refreshDesignTexts();
    QDialog::showEvent(event);
}

void EntryForm::setSwlMode(bool swl)
{
    m_callLabel->setText(EntryFieldLabel(EntryField::CallSign, swl));
}

void EntryForm::refreshDesignTexts()
{
    const QslDesign& design = m_document.design();
    m_myCall->setText(design.item(ItemKind::Call).text);
    m_nombres->setText(design.item(ItemKind::Nombres).text);
    m_domicilio->setText(design.item(ItemKind::Domicilio).text);
    m_otro->setText(design.item(ItemKind::Otro).text);
}

void EntryForm::filterEdit(EntryField field, const QString& text)
{
    const int index = static_cast<int>(field);
    QLineEdit* edit = m_fields[index];
    // m_shown holds the text as it stood after the previous filtered edit, the before that
    // FilterEntryEdit diffs against.
    const EntryEdit filtered = FilterEntryEdit(field, m_shown[index], text, edit->cursorPosition());
    // The text is rewritten only when the filter changed something, so an edit that passes keeps
    // the caret where QLineEdit left it.
    if (filtered.text != text) {
        edit->setText(filtered.text);
        edit->setCursorPosition(filtered.cursor);
    }
    m_shown[index] = filtered.text;
}

QsoRecord EntryForm::typed() const
{
    QsoRecord record;
    for (EntryField f : kEntryFields)
        EntryFieldValue(record, f) = field(f)->text();
    return record;
}

void EntryForm::acceptEntry()
{
    const QsoRecord record = typed();
    for (const RequiredField& required : kRequired) {
        // The first empty required field gets its warning and the focus; Satellite and Notes may
        // stay empty.
        if (EntryFieldValue(record, required.field).isEmpty()) {
            m_platform.warn(QString::fromUtf16(required.warning));
            field(required.field)->setFocus();
            return;
        }
    }
    const QString email = m_email->text().trimmed();
    // An empty e-mail is allowed; any other is accepted only if IsSafeAddress passes it.
    if (!email.isEmpty() && !IsSafeAddress(email)) {
        m_platform.warn(QStringLiteral("La dirección de e-mail no es válida: ") + email);
        m_email->setFocus();
        return;
    }
    m_accepted = record;
    m_acceptedEmail = email;
    m_pendingCall = record.CallSign;
    QDialog::accept();
}

void EntryForm::reject()
{
    // Restores each field to the last accepted record, and m_shown with it, so the next edit is
    // filtered against the restored text.
    for (EntryField f : kEntryFields) {
        const QString& value = EntryFieldValue(m_accepted, f);
        field(f)->setText(value);
        m_shown[static_cast<int>(f)] = value;
    }
    m_email->setText(m_acceptedEmail);
    QDialog::reject();
}

} // namespace zavazo
