#pragma once

#include <QGroupBox>

#include "design/QslDesign.h"

#include <array>

class QButtonGroup;
class QRadioButton;

namespace zavazo {

class DesignDocument;

// "Colores de la Caja de datos ...": a choice of one among the six box schemes and "ninguno"
// (a box without colours), as the design holds one scheme or none. Choosing another one is
// one undo step; choosing the one already chosen changes nothing.
class BoxSchemeFrame : public QGroupBox {
    Q_OBJECT

public:
    explicit BoxSchemeFrame(DesignDocument& document, QWidget* parent = nullptr);

    // The button of a scheme; BoxScheme::None gives "ninguno".
    QRadioButton* button(BoxScheme scheme) const;

    // Marks the document's scheme, without editing anything.
    void refresh();

private:
    struct Choice {
        BoxScheme scheme;
        QRadioButton* button;
    };

    DesignDocument& m_document;
    QButtonGroup* m_group;
    std::array<Choice, 7> m_choices;
};

} // namespace zavazo
