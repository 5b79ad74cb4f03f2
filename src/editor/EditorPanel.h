#pragma once

#include <QPointF>
#include <QSize>
#include <QWidget>

#include "design/QslDesign.h"

#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace zavazo {

class BoxSchemeFrame;
class CardView;
class DesignDocument;
class DesignRenderer;
class DragController;
class ItemFrame;
class Platform;

// The editing controls beside the card: the four item frames, the box colours, "SWL" and the
// pointer's position over the card. Every control shows what the document holds and changes
// it only through the document's edits; the window redraws the card on designChanged.
class EditorPanel : public QWidget {
    Q_OBJECT

public:
    EditorPanel(DesignDocument& document, DesignRenderer& renderer, Platform& platform,
        CardView& cardView, QWidget* parent = nullptr);
    ~EditorPanel() override;

    // Without a picture there is nothing to edit: the item frames, the box colours and "SWL"
    // are disabled. Enabling them puts the keyboard in the call-sign box.
    void setEditorEnabled(bool hasPicture);

    QLineEdit* textBox(ItemKind item) const;
    ItemFrame* itemFrame(ItemKind item) const { return m_frames[static_cast<int>(item)]; }
    BoxSchemeFrame* boxSchemeFrame() const { return m_schemes; }
    QCheckBox* swlBox() const { return m_swl; }
    const DragController& dragController() const { return *m_drag; }

    // The readouts' form of a position given in twips: millimetres on the printed card, one
    // decimal, and whole pixels of the picture ("29,2 mm · 334 px"); pixels alone when the
    // card's size is unknown (`mmPerPixel` 0).
    static QString readoutText(double twips, double mmPerPixel);
    // Millimetres per picture pixel when the card is printed as large as fits in 14 x 9 cm.
    static double millimetresPerPixel(QSize card);

public slots:
    // Shows the document's design in every control, without editing anything.
    void refresh();

private:
    void showPointer(QPointF twips);

    DesignDocument& m_document;
    CardView& m_cardView;
    std::array<ItemFrame*, 4> m_frames {};
    BoxSchemeFrame* m_schemes;
    QCheckBox* m_swl;
    QLabel* m_pointerX;
    QLabel* m_pointerY;
    DragController* m_drag;
};

} // namespace zavazo
