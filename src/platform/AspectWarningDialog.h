#pragma once

#include <QDialog>
#include <QRect>
#include <QSize>

class QLabel;

namespace zavazo {

// Where the sketch of the warning window puts the card and the names of its sides, for a
// sketch area of the given size. Kept apart from the painting so the layout can be checked.
struct AspectSketchLayout {
    QRect card; // the landscape card
    QRect widthLabel; // "ancho", under the long horizontal side
    QRect heightLabel; // "alto", beside the vertical side
};
AspectSketchLayout aspectSketchLayout(QSize area);

// The modal window "Aviso Relación Ancho/Alto" (Form7): a sketch of a landscape card with
// its sides named, and the message. It has no buttons; the window's close box (or Esc)
// closes it.
class AspectWarningDialog : public QDialog {
    Q_OBJECT
public:
    explicit AspectWarningDialog(const QString& message, QWidget* parent = nullptr);

    QLabel* messageLabel() const { return m_message; }
    QWidget* sketch() const { return m_sketch; }

private:
    QWidget* m_sketch = nullptr;
    QLabel* m_message = nullptr;
};

} // namespace zavazo
