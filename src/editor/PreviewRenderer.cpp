#include "editor/PreviewRenderer.h"

#include "files/ProgramFolder.h"
#include "render/CardSurface.h"

#include <QFileInfo>
#include <QPainter>

namespace zavazo {

namespace {

constexpr QSize kPlaceholderSize(1600, 1000);

} // namespace

std::vector<CardQso> PreviewContacts(const QsoRecord& current, int rows)
{
    // An empty entry form leaves a box of several rows to the samples alone.
    const bool samplesOnly = rows > 1 && current == QsoRecord();
    const QString call = samplesOnly ? QStringLiteral("EA1ABC") : current.CallSign;
    std::vector<CardQso> contacts;
    if (!samplesOnly)
        contacts.push_back(CardQso { current, {} });
    for (int k = samplesOnly ? 0 : 1; k < rows; ++k) {
        const bool odd = k % 2 == 1;
        CardQso sample;
        sample.record
            = { call, current.Date.isEmpty() ? QStringLiteral("15/03/2025") : current.Date,
                  QStringLiteral("12:%1").arg(k * 7, 2, 10, QChar(u'0')),
                  odd ? QStringLiteral("FT8") : QStringLiteral("SSB"),
                  odd ? QStringLiteral("20m") : QStringLiteral("40m"),
                  odd ? QStringLiteral("-10") : QStringLiteral("59"), {}, {} };
        sample.extras.Frequency = odd ? QStringLiteral("14.074") : QStringLiteral("7.150");
        sample.extras.QslReceived = odd;
        contacts.push_back(sample);
    }
    return contacts;
}

DesignRenderer::Result PreviewRenderer::RedrawDesign(const QslDesign& design, bool swl)
{
    m_placeholder = false;
    const QString& path = design.imagePath();
    // The preview shows the box with as many rows as the design puts contacts on a card.
    const int rows = design.boxOptions().contactsPerCard;
    if (path.isEmpty()) {
        forget();
        return m_renderer.RedrawDesign(design, swl, rows);
    }
    const QFileInfo file(path);
    const qint64 size = file.isFile() ? file.size() : -1;
    const QDateTime modified = file.isFile() ? file.lastModified() : QDateTime();
    // A picture read with damage is told once, when it is read, not on every redraw.
    QString damage;
    if (m_background.isNull() || path != m_path || size != m_size || modified != m_modified) {
        forget();
        DesignRenderer::Failure failure;
        QImage background
            = CardSurface::readPicture(path, &failure.description, &failure.number, &damage);
        if (background.isNull()) {
            // The design stays as it is; only the card stands in for the picture.
            m_placeholder = true;
            (void)m_renderer.RedrawDesign(
                design, placeholderPicture(failure.pictureText(FileNamePart(path))), swl, rows);
            return { failure, {} };
        }
        m_background = std::move(background);
        m_path = path;
        m_size = size;
        m_modified = modified;
    }
    DesignRenderer::Result drawn = m_renderer.RedrawDesign(design, m_background, swl, rows);
    if (drawn.ok())
        m_toldFailure.clear();
    if (drawn.warning.isEmpty())
        drawn.warning = damage;
    return drawn;
}

void PreviewRenderer::forget()
{
    m_background = QImage();
    m_path.clear();
    m_size = -1;
    m_modified = QDateTime();
}

bool PreviewRenderer::isNewFailure(const QString& message)
{
    if (message == m_toldFailure)
        return false;
    m_toldFailure = message;
    return true;
}

void PreviewRenderer::forgetToldFailure()
{
    m_toldFailure.clear();
}

QImage PreviewRenderer::placeholderPicture(const QString& text)
{
    // A dark slate, on which both the light and the strong colours of the texts show.
    QImage picture(kPlaceholderSize, QImage::Format_RGB32);
    picture.fill(QColor(0x4a, 0x55, 0x60));
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x8a, 0x95, 0x9f), 6, Qt::DashLine));
    painter.drawRect(picture.rect().adjusted(12, 12, -13, -13));
    QFont font;
    font.setPixelSize(52);
    painter.setFont(font);
    painter.setPen(QColor(0xc8, 0xd0, 0xd8));
    // Across the middle, below where the texts usually start and above the box.
    painter.drawText(
        QRect(40, picture.height() * 2 / 5, picture.width() - 80, picture.height() / 5),
        Qt::AlignCenter | Qt::TextWordWrap, text);
    return picture;
}

} // namespace zavazo
