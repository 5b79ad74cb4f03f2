#include "app/ThumbnailFrame.h"

#include "render/JpegOutput.h"

#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace zavazo {

ThumbnailFrame::ThumbnailFrame(QWidget* parent)
    : QGroupBox(QStringLiteral("Miniatura"), parent)
    , m_picture(new QLabel(this))
    , m_status(new QLabel(m_picture))
    , m_refreshButton(new QPushButton(QStringLiteral("Refrescar"), this))
{
    setObjectName(QStringLiteral("FrameMiniatura"));
    setAccessibleName(title());
    m_picture->setObjectName(QStringLiteral("Picture6"));
    m_picture->setAlignment(Qt::AlignCenter);
    m_picture->setFrameShape(QFrame::StyledPanel);
    // The box keeps the thumbnail's size while it is empty, so the frame does not jump when
    // the first picture arrives. Every card is stretched to the same size.
    const QSize box = RefreshThumbnail(QImage(16, 10, QImage::Format_RGB32)).size();
    m_picture->setFixedSize(box + QSize(2 * m_picture->frameWidth(), 2 * m_picture->frameWidth()));
    m_status->setObjectName(QStringLiteral("refresco"));
    m_status->setAlignment(Qt::AlignCenter);
    m_status->setAutoFillBackground(true);
    m_status->setMargin(4);
    m_status->hide();
    m_refreshButton->setObjectName(QStringLiteral("Command12"));
    m_refreshButton->setAccessibleName(m_refreshButton->text());

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_picture, 0, Qt::AlignHCenter);
    layout->addWidget(m_refreshButton);

    connect(m_refreshButton, &QPushButton::clicked, this, &ThumbnailFrame::refreshRequested);
}

void ThumbnailFrame::setThumbnail(const QImage& thumbnail)
{
    m_thumbnail = thumbnail;
    m_picture->setPixmap(thumbnail.isNull() ? QPixmap() : QPixmap::fromImage(thumbnail));
}

void ThumbnailFrame::setUpdating(bool updating)
{
    m_refreshButton->setEnabled(!updating);
    if (!updating) {
        m_status->hide();
        m_status->clear();
        return;
    }
    m_status->setText(QStringLiteral("Actualizando Miniatura ..."));
    m_status->adjustSize();
    m_status->move((m_picture->width() - m_status->width()) / 2,
        m_picture->height() - m_status->height() - m_picture->frameWidth());
    m_status->show();
    // The thumbnail is made before the window's events run again: paint the text now.
    m_status->repaint();
}

} // namespace zavazo
