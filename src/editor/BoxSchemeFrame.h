#pragma once

#include <QGroupBox>

#include "design/QslDesign.h"

#include <array>

class QCheckBox;

namespace zavazo {

class DesignDocument;

// "Colores de la Caja de datos ...": six check boxes of which at most one is ticked, as
// the design holds one scheme or none. Ticking one clears the others, and clicking the
// ticked one leaves the box without colours; each click is one undo step.
class BoxSchemeFrame : public QGroupBox {
    Q_OBJECT

public:
    explicit BoxSchemeFrame(DesignDocument& document, QWidget* parent = nullptr);

    QCheckBox* checkBox(BoxScheme scheme) const;

    // Ticks the document's scheme and clears the others, without editing anything.
    void refresh();

private:
    struct Choice {
        BoxScheme scheme;
        QCheckBox* box;
    };

    DesignDocument& m_document;
    std::array<Choice, 6> m_choices;
};

} // namespace zavazo
