/*
 * Builds the group of seven radio buttons for the box scheme and, below them, the controls for the
 * box's options, all read from and written to the DesignDocument. A click on a button or a change
 * of an option is the only thing that calls the document's edit functions (setBoxScheme,
 * setBoxOptions). refresh() goes the other way: it copies the document's scheme and options into
 * the controls with their signals blocked, so showing the design never turns into an edit. The
 * constructor ends with refresh(), so the controls start out showing the document as it is.
 */
#include "editor/BoxSchemeFrame.h"

#include "editor/DesignDocument.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>

namespace zavazo {

BoxSchemeFrame::BoxSchemeFrame(DesignDocument& document, QWidget* parent)
    : QGroupBox(QStringLiteral("Colores de la Caja de datos ..."), parent)
    , m_document(document)
    , m_group(new QButtonGroup(this))
{
    setObjectName(QStringLiteral("BoxSchemeFrame"));
    // The group's title doubles as its accessible name, so a screen reader announces the same text
    // the user sees.
    setAccessibleName(title());

    struct Entry {
        BoxScheme scheme;
        const char* name;
        const char* caption;
    };
    // The position in this table is the button's id in m_group and its index in m_choices, so the
    // click handler can go from id to scheme by indexing alone.
    static constexpr Entry kEntries[] = {
        { BoxScheme::Negro, "Negro", "Negro letras Blanco" },
        { BoxScheme::Rojo, "Rojo", "Rojo letras Blanco" },
        { BoxScheme::Celeste, "Celeste", "Celeste letras Azul" },
        { BoxScheme::Amarillo, "Amarillo", "Amarillo letras Negro" },
        { BoxScheme::Verde, "Verde", "Verde letras Blanco" },
        { BoxScheme::Azul, "Azul", "Azul letras Blanco" },
        { BoxScheme::None, "Ninguno", "ninguno" },
    };

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(6, 4, 6, 4);
    grid->setVerticalSpacing(2);
    m_group->setExclusive(true);
    // The loop is bounded by m_choices (7) and reads kEntries at the same index, so both must keep
    // the same count. Three buttons go on each row: i = 4 lands on row 1, column 1, and "ninguno"
    // (i = 6) on row 2, column 0.
    for (std::size_t i = 0; i < m_choices.size(); ++i) {
        const Entry& entry = kEntries[i];
        auto* button = new QRadioButton(QString::fromUtf8(entry.caption), this);
        button->setObjectName(QString::fromLatin1(entry.name));
        button->setAccessibleName(button->text());
        m_choices[i] = { entry.scheme, button };
        m_group->addButton(button, static_cast<int>(i));
        grid->addWidget(button, static_cast<int>(i) / 3, static_cast<int>(i) % 3);
    }
    // idClicked comes from the user alone (a click or an arrow key), never from refresh(),
    // so one choice is one edit.
    connect(m_group, &QButtonGroup::idClicked, this, [this](int id) {
        // The id is the index given to addButton, always 0 to 6, so it is a valid index into
        // m_choices.
        const BoxScheme scheme = m_choices[static_cast<std::size_t>(id)].scheme;
        if (scheme != m_document.design().box())
            m_document.setBoxScheme(scheme);
        // The buttons are set again from the document whether or not an edit was pushed, so the
        // checked button always matches the design's scheme.
        refresh();
    });

    // The box's options. Their signals come from the user alone: refresh() blocks them.
    auto* options = new QGridLayout;
    options->setHorizontalSpacing(8);
    auto* perCardLabel = new QLabel(QStringLiteral("QSOs por QSL:"), this);
    m_contactsPerCard = new QSpinBox(this);
    m_contactsPerCard->setObjectName(QStringLiteral("QsosPorQsl"));
    m_contactsPerCard->setAccessibleName(QStringLiteral("QSOs por QSL"));
    // The spin box cannot go below one contact per card or above the design's limit, so
    // editOptions never passes an out-of-range count.
    m_contactsPerCard->setRange(1, BoxOptions::kMaxContactsPerCard);
    m_contactsPerCard->setToolTip(
        QStringLiteral("QSOs con la misma estación en una QSL; los que no caben van en otra"));
    perCardLabel->setBuddy(m_contactsPerCard);
    m_pseTnx = new QCheckBox(QStringLiteral("PSE / TNX"), this);
    m_pseTnx->setObjectName(QStringLiteral("PseTnx"));
    m_pseTnx->setAccessibleName(m_pseTnx->text());
    m_pseTnx->setToolTip(
        QStringLiteral("Cada QSO termina en TNX si ya llegó su QSL y en PSE si no"));
    m_bandShown = new QComboBox(this);
    m_bandShown->setObjectName(QStringLiteral("BandaFrecuencia"));
    m_bandShown->setAccessibleName(QStringLiteral("Banda o frecuencia"));
    m_bandShown->addItem(QStringLiteral("Banda"), int(BandShown::Band));
    m_bandShown->addItem(QStringLiteral("Frecuencia (MHz)"), int(BandShown::Frequency));
    m_bandShown->addItem(QStringLiteral("Banda y frecuencia"), int(BandShown::Both));
    m_slashedZero = new QCheckBox(QStringLiteral("Cero tachado (Ø)"), this);
    m_slashedZero->setObjectName(QStringLiteral("CeroTachado"));
    m_slashedZero->setAccessibleName(m_slashedZero->text());
    m_slashedZero->setToolTip(QStringLiteral(
        "Ø por el cero en los indicativos de la QSL; archivos y datos siguen con 0"));
    m_qrCode = new QCheckBox(QStringLiteral("Código QR"), this);
    m_qrCode->setObjectName(QStringLiteral("CodigoQR"));
    m_qrCode->setAccessibleName(m_qrCode->text());
    m_qrCode->setToolTip(QStringLiteral("Un código QR junto a la caja con los QSOs de la QSL"));
    auto* perCard = new QHBoxLayout;
    perCard->addWidget(perCardLabel);
    perCard->addWidget(m_contactsPerCard);
    perCard->addStretch();
    options->addLayout(perCard, 0, 0);
    options->addWidget(m_pseTnx, 0, 1);
    options->addWidget(m_qrCode, 0, 2);
    options->addWidget(m_bandShown, 1, 0);
    options->addWidget(m_slashedZero, 1, 1, 1, 2);
    // The options go on the first free row after the buttons (row 3 for seven buttons) and span
    // all three columns.
    grid->addLayout(options, grid->rowCount(), 0, 1, 3);

    // valueChanged fires on every step of the spin box, so each value it passes through becomes a
    // separate call to editOptions and a separate edit.
    connect(m_contactsPerCard, &QSpinBox::valueChanged, this, &BoxSchemeFrame::editOptions);
    connect(m_pseTnx, &QCheckBox::toggled, this, &BoxSchemeFrame::editOptions);
    connect(m_bandShown, &QComboBox::currentIndexChanged, this, &BoxSchemeFrame::editOptions);
    connect(m_slashedZero, &QCheckBox::toggled, this, &BoxSchemeFrame::editOptions);
    connect(m_qrCode, &QCheckBox::toggled, this, &BoxSchemeFrame::editOptions);
    refresh();
}

void BoxSchemeFrame::editOptions()
{
    // The copy starts from the document's options, so any field no control shows is kept as it
    // was. If nothing differs, the document pushes nothing.
    BoxOptions options = m_document.design().boxOptions();
    options.contactsPerCard = m_contactsPerCard->value();
    options.pseTnx = m_pseTnx->isChecked();
    // The combo box stores each BandShown value as its item data, so the cast gives back the enum
    // regardless of the items' order.
    options.bandShown = static_cast<BandShown>(m_bandShown->currentData().toInt());
    options.slashedZero = m_slashedZero->isChecked();
    options.qrCode = m_qrCode->isChecked();
    m_document.setBoxOptions(options);
}

QRadioButton* BoxSchemeFrame::button(BoxScheme scheme) const
{
    // A linear search over the seven choices. It gives nullptr only for a scheme that has no
    // button.
    for (const Choice& choice : m_choices) {
        if (choice.scheme == scheme)
            return choice.button;
    }
    return nullptr;
}

void BoxSchemeFrame::refresh()
{
    const BoxScheme current = m_document.design().box();
    for (const Choice& choice : m_choices) {
        // The blocker keeps setChecked from emitting signals while the buttons are set. idClicked
        // would not fire from here anyway.
        const QSignalBlocker quiet(choice.button);
        choice.button->setChecked(choice.scheme == current);
    }
    const BoxOptions& options = m_document.design().boxOptions();
    {
        const QSignalBlocker quiet(m_contactsPerCard);
        m_contactsPerCard->setValue(options.contactsPerCard);
    }
    {
        const QSignalBlocker quiet(m_pseTnx);
        m_pseTnx->setChecked(options.pseTnx);
    }
    {
        const QSignalBlocker quiet(m_bandShown);
        // findData gives -1 for a value that has no item, and setCurrentIndex(-1) then leaves the
        // combo box with nothing selected.
        m_bandShown->setCurrentIndex(m_bandShown->findData(int(options.bandShown)));
    }
    {
        const QSignalBlocker quiet(m_slashedZero);
        m_slashedZero->setChecked(options.slashedZero);
    }
    {
        const QSignalBlocker quiet(m_qrCode);
        m_qrCode->setChecked(options.qrCode);
    }
}

} // namespace zavazo
