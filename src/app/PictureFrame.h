#pragma once

#include <QGroupBox>

class QLabel;
class QPushButton;

namespace zavazo {

// The frame "Imagen": the button that chooses the card's background and the name of the
// picture in use.
class PictureFrame : public QGroupBox {
    Q_OBJECT

public:
    explicit PictureFrame(QWidget* parent = nullptr);

    void setImageName(const QString& name);
    QPushButton* chooseButton() const { return m_chooseButton; }

signals:
    void chooseRequested();

private:
    QPushButton* m_chooseButton;
    QLabel* m_nameLabel;
};

} // namespace zavazo
