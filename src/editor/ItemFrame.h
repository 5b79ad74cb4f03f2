#pragma once

#include <QGroupBox>

#include "design/QslDesign.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace zavazo {

class DesignDocument;
class Platform;

// One item's frame of the editor panel: its text box, the font and colour buttons, what the
// font is (size, face, bold, italic) and the four arrows that move it by 100 twips. The
// frame only asks the document for changes and shows what the document holds.
class ItemFrame : public QGroupBox {
    Q_OBJECT

public:
    ItemFrame(
        ItemKind item, DesignDocument& document, Platform& platform, QWidget* parent = nullptr);

    ItemKind item() const { return m_item; }
    QLineEdit* textBox() const { return m_text; }
    QPushButton* colorButton() const { return m_colorButton; }

    // Shows the item as the document holds it, without editing anything.
    void refresh();

    // One step of an arrow button, in twips.
    static constexpr double kNudge = 100;

protected:
    // The text box's own undo and redo go to the document's history instead.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onTextChanged(const QString& text);
    void nudge(double dx, double dy);
    void chooseFont();
    void chooseColor();

    ItemKind m_item;
    DesignDocument& m_document;
    Platform& m_platform;
    QLineEdit* m_text;
    QToolButton* m_fontButton;
    QPushButton* m_colorButton;
    QCheckBox* m_bold;
    QCheckBox* m_italic;
    QLabel* m_size;
    QLabel* m_face;
    bool m_refreshing = false;
};

} // namespace zavazo
