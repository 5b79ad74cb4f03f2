#include "editor/BoxSchemeFrame.h"

#include "editor/DesignDocument.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>
#include <QSignalBlocker>

namespace zavazo {

BoxSchemeFrame::BoxSchemeFrame(DesignDocument& document, QWidget* parent)
    : QGroupBox(QStringLiteral("Colores de la Caja de datos ..."), parent)
    , m_document(document)
    , m_group(new QButtonGroup(this))
{
    setObjectName(QStringLiteral("BoxSchemeFrame"));
    setAccessibleName(title());

    struct Entry {
        BoxScheme scheme;
        const char* name;
        const char* caption;
    };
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
        const BoxScheme scheme = m_choices[static_cast<std::size_t>(id)].scheme;
        if (scheme != m_document.design().box())
            m_document.setBoxScheme(scheme);
        refresh();
    });
    refresh();
}

QRadioButton* BoxSchemeFrame::button(BoxScheme scheme) const
{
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
        const QSignalBlocker quiet(choice.button);
        choice.button->setChecked(choice.scheme == current);
    }
}

} // namespace zavazo
