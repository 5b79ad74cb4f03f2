#pragma once

#include <QGroupBox>

#include "design/QslDesign.h"

#include <array>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QRadioButton;
class QSpinBox;

namespace zavazo {

class DesignDocument;

// "Colores de la Caja de datos ...": a choice of one among the six box schemes and "ninguno"
// (a box without colours), as the design holds one scheme or none. Choosing another one is
// one undo step; choosing the one already chosen changes nothing. Below them, the box's
// options (contacts per card, PSE/TNX, band or frequency, slashed zero, QR code): each
// change is one undo step too.
class BoxSchemeFrame : public QGroupBox {
    Q_OBJECT

public:
    explicit BoxSchemeFrame(DesignDocument& document, QWidget* parent = nullptr);

    // The button of a scheme; BoxScheme::None gives "ninguno".
    QRadioButton* button(BoxScheme scheme) const;

    QSpinBox* contactsPerCard() const { return m_contactsPerCard; }
    QCheckBox* pseTnx() const { return m_pseTnx; }
    QComboBox* bandShown() const { return m_bandShown; }
    QCheckBox* slashedZero() const { return m_slashedZero; }
    QCheckBox* qrCode() const { return m_qrCode; }

    // Marks the document's scheme and shows its options, without editing anything.
    void refresh();

private:
    struct Choice {
        BoxScheme scheme;
        QRadioButton* button;
    };

    // The options as the controls show them, into the document.
    void editOptions();

    DesignDocument& m_document;
    QButtonGroup* m_group;
    std::array<Choice, 7> m_choices;
    QSpinBox* m_contactsPerCard;
    QCheckBox* m_pseTnx;
    QComboBox* m_bandShown;
    QCheckBox* m_slashedZero;
    QCheckBox* m_qrCode;
};

} // namespace zavazo
