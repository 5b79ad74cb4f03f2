#pragma once

#include <QGroupBox>
#include <QImage>

class QLabel;
class QPushButton;

namespace zavazo {

// The frame "Miniatura": the whole card in small, as RefreshThumbnail makes it, and the
// button that makes it again.
class ThumbnailFrame : public QGroupBox {
    Q_OBJECT

public:
    explicit ThumbnailFrame(QWidget* parent = nullptr);

    void setThumbnail(const QImage& thumbnail);
    QImage thumbnail() const { return m_thumbnail; }
    // While a thumbnail is being made: "Actualizando Miniatura ..." over the picture, shown
    // at once, and "Refrescar" disabled.
    void setUpdating(bool updating);

signals:
    void refreshRequested();

private:
    QLabel* m_picture;
    QLabel* m_status;
    QPushButton* m_refreshButton;
    QImage m_thumbnail;
};

} // namespace zavazo
