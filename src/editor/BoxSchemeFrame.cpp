#include "editor/BoxSchemeFrame.h"

#include "editor/DesignDocument.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QSignalBlocker>

namespace zavazo {

BoxSchemeFrame::BoxSchemeFrame(DesignDocument& document, QWidget* parent)
    : QGroupBox(QStringLiteral("Colores de la Caja de datos ..."), parent)
    , m_document(document)
{
    setObjectName(QStringLiteral("BoxSchemeFrame"));
    setAccessibleName(title());

    struct Entry {
        BoxScheme scheme;
        const char* caption;
    };
    static constexpr Entry kEntries[] = {
        { BoxScheme::Negro, "Negro letras Blanco" },
        { BoxScheme::Rojo, "Rojo letras Blanco" },
        { BoxScheme::Celeste, "Celeste letras Azul" },
        { BoxScheme::Amarillo, "Amarillo letras Negro" },
        { BoxScheme::Verde, "Verde letras Blanco" },
        { BoxScheme::Azul, "Azul letras Blanco" },
    };

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(6, 4, 6, 4);
    grid->setVerticalSpacing(2);
    for (std::size_t i = 0; i < m_choices.size(); ++i) {
        const Entry& entry = kEntries[i];
        auto* box = new QCheckBox(QString::fromUtf8(entry.caption), this);
        box->setObjectName(boxSchemeWord(entry.scheme));
        box->setAccessibleName(box->text());
        m_choices[i] = { entry.scheme, box };
        grid->addWidget(box, static_cast<int>(i) / 3, static_cast<int>(i) % 3);

        // clicked comes from the user alone, never from refresh(), so one click is one edit.
        const BoxScheme scheme = entry.scheme;
        connect(box, &QCheckBox::clicked, this, [this, scheme](bool checked) {
            m_document.setBoxScheme(checked ? scheme : BoxScheme::None);
            refresh();
        });
    }
    refresh();
}

QCheckBox* BoxSchemeFrame::checkBox(BoxScheme scheme) const
{
    for (const Choice& choice : m_choices) {
        if (choice.scheme == scheme)
            return choice.box;
    }
    return nullptr;
}

void BoxSchemeFrame::refresh()
{
    const BoxScheme current = m_document.design().box();
    for (const Choice& choice : m_choices) {
        const QSignalBlocker quiet(choice.box);
        choice.box->setChecked(choice.scheme == current);
    }
}

} // namespace zavazo
