/*
 * Builds the "Imagen" group box with a choose button above a name label, and passes the button's
 * click on as chooseRequested. setImageName is how the caller shows the name of the picture in
 * use.
 */
#include "app/PictureFrame.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace zavazo {

PictureFrame::PictureFrame(QWidget* parent)
    : QGroupBox(QStringLiteral("Imagen"), parent)
    , m_chooseButton(new QPushButton(QStringLiteral("Elegir Imagen"), this))
    , m_nameLabel(new QLabel(this))
{
    setObjectName(QStringLiteral("FrameImagen"));
    setAccessibleName(title());
    m_chooseButton->setObjectName(QStringLiteral("Command8"));
    m_chooseButton->setAccessibleName(m_chooseButton->text());
    m_nameLabel->setObjectName(QStringLiteral("Label2"));
    // A long file name is cut on the label rather than widening the side of the window.
    m_nameLabel->setMinimumWidth(1);
    // The ignored horizontal policy lets the layout shrink the label below its text's width, so
    // with the minimum width of 1 the label never forces the frame wider.
    m_nameLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_chooseButton);
    layout->addWidget(m_nameLabel);

    connect(m_chooseButton, &QPushButton::clicked, this, &PictureFrame::chooseRequested);
}

void PictureFrame::setImageName(const QString& name)
{
    m_nameLabel->setText(name);
    // The tooltip carries the whole name, since the label may show it cut.
    m_nameLabel->setToolTip(name);
}

} // namespace zavazo
