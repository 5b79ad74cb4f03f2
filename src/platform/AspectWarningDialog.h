#pragma once

#include <QDialog>
#include <QRect>
#include <QSize>

class QLabel;
class QPushButton;

namespace zavazo {

// Where the sketch of the warning window puts the card and the names of its sides, for a
// sketch area of the given size. Kept apart from the painting so the layout can be checked.
struct AspectSketchLayout {
    QRect card; // the landscape card
    QRect widthLabel; // "ancho", under the long horizontal side
    QRect heightLabel; // "alto", beside the vertical side
};
AspectSketchLayout LayOutAspectSketch(QSize area);

// The modal window "Aviso Relación Ancho/Alto" (Form7): a sketch of a landscape card with
// its sides named, and the message. With `offerFit` it offers the way out: "Ajustar"
// (accepts, the default button) and "Cancelar" (rejects, as do Esc and the close box).
// Without it a lone "Aceptar" closes it.
class AspectWarningDialog : public QDialog {
    Q_OBJECT
public:
    explicit AspectWarningDialog(
        const QString& message, bool offerFit = false, QWidget* parent = nullptr);

    QLabel* messageLabel() const { return m_message; }
    QWidget* sketch() const { return m_sketch; }
    // "Ajustar", or "Aceptar" when no fit is offered.
    QPushButton* acceptButton() const { return m_accept; }
    // "Cancelar"; none when no fit is offered.
    QPushButton* cancelButton() const { return m_cancel; }

private:
    QWidget* m_sketch = nullptr;
    QLabel* m_message = nullptr;
    QPushButton* m_accept = nullptr;
    QPushButton* m_cancel = nullptr;
};

} // namespace zavazo
