/*
 * Builds the panel beside the card and keeps it showing the document. The constructor puts one
 * ItemFrame per item into a two-column grid and registers each frame's text box with a
 * DragController as a drag source. It then adds the box-colour frame, the SWL check box and two
 * position readouts. designChanged refreshes every frame. The card view's pointer moves and the
 * controller's pointerOverCard both feed showPointer, which formats twips as millimetres and
 * pixels.
 */
#include "editor/EditorPanel.h"

#include "editor/BoxSchemeFrame.h"
#include "editor/CardView.h"
#include "editor/DesignDocument.h"
#include "editor/DragController.h"
#include "editor/ItemFrame.h"
#include "render/PdfOutput.h"
#include "render/Twips.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>

namespace zavazo {

EditorPanel::EditorPanel(DesignDocument& document, DesignRenderer& renderer, Platform& platform,
    CardView& cardView, QWidget* parent)
    : QWidget(parent)
    , m_document(document)
    , m_cardView(cardView)
{
    setObjectName(QStringLiteral("EditorPanel"));
    m_drag = new DragController(document, renderer, cardView, this);

    auto* frames = new QGridLayout;
    frames->setSpacing(4);
    for (ItemKind item : kItemKinds) {
        const int index = static_cast<int>(item);
        auto* frame = new ItemFrame(item, document, platform, this);
        // m_frames is indexed by the item's enum value, which textBox and itemFrame rely on.
        m_frames[index] = frame;
        // Index i goes to row i / 2 and column i % 2, so index 3 lands at row 1, column 1.
        frames->addWidget(frame, index / 2, index % 2);
        // The controller only observes the box; typing still goes through the frame.
        m_drag->addSource(frame->textBox(), item);
    }

    m_schemes = new BoxSchemeFrame(document, this);

    m_swl = new QCheckBox(QStringLiteral("SWL"), this);
    m_swl->setObjectName(QStringLiteral("Check1"));
    m_swl->setAccessibleName(QStringLiteral("SWL"));
    // Run-time state only: it is not in the project, so it is no edit and no undo step.
    connect(m_swl, &QCheckBox::toggled, &document, &DesignDocument::setSwlMode);
    connect(&document, &DesignDocument::swlModeChanged, this, [this](bool swl) {
        // The blocker keeps setChecked from emitting toggled, which would send the same value
        // straight back to setSwlMode.
        const QSignalBlocker quiet(m_swl);
        m_swl->setChecked(swl);
    });

    auto* readouts = new QFrame(this);
    readouts->setObjectName(QStringLiteral("PositionFrame"));
    readouts->setFrameShape(QFrame::StyledPanel);
    auto* readoutRows = new QGridLayout(readouts);
    readoutRows->setContentsMargins(4, 2, 4, 2);
    readoutRows->setVerticalSpacing(0);
    auto makeReadout = [readouts, readoutRows](const char* name, const QString& caption) {
        auto* label = new QLabel(QStringLiteral("0"), readouts);
        label->setObjectName(QLatin1String(name));
        label->setAccessibleName(caption);
        // Sized for the widest expected readout, so the panel's layout does not shift as the
        // values change.
        label->setMinimumWidth(
            label->fontMetrics().horizontalAdvance(QStringLiteral("-000,0 mm · -00000 px")));
        const int row = readoutRows->rowCount();
        readoutRows->addWidget(new QLabel(caption + QLatin1Char(':'), readouts), row, 0);
        readoutRows->addWidget(label, row, 1);
        return label;
    };
    m_pointerX = makeReadout("XPosta", QStringLiteral("X"));
    m_pointerY = makeReadout("YPosta", QStringLiteral("Y"));

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_schemes, 1, Qt::AlignTop);
    auto* side = new QVBoxLayout;
    side->addWidget(m_swl);
    side->addWidget(readouts);
    bottom->addLayout(side);
    bottom->setAlignment(side, Qt::AlignTop);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addLayout(frames);
    column->addLayout(bottom);
    column->addStretch(1);

    connect(&document, &DesignDocument::designChanged, this, &EditorPanel::refresh);
    connect(&cardView, &CardView::pointerMoved, this, &EditorPanel::showPointer);
    // During a drag the card view sees no moves, so the controller's signal keeps the readouts
    // moving.
    connect(m_drag, &DragController::pointerOverCard, this, &EditorPanel::showPointer);
    m_swl->setChecked(document.swlMode());
    refresh();
}

EditorPanel::~EditorPanel() = default;

void EditorPanel::setEditorEnabled(bool hasPicture)
{
    for (ItemFrame* frame : m_frames)
        frame->setEnabled(hasPicture);
    m_schemes->setEnabled(hasPicture);
    m_swl->setEnabled(hasPicture);
    if (hasPicture)
        textBox(ItemKind::Call)->setFocus(Qt::OtherFocusReason);
}

QLineEdit* EditorPanel::textBox(ItemKind item) const
{
    return m_frames[static_cast<int>(item)]->textBox();
}

double EditorPanel::millimetresPerPixel(QSize card)
{
    // An empty card gives 0, which readoutText takes as unknown and then shows pixels alone.
    if (card.isEmpty())
        return 0;
    // As the card is printed: as large as fits in 14 x 9 cm.
    return std::min(kPdfCardWidthMm / card.width(), kPdfCardHeightMm / card.height());
}

QString EditorPanel::readoutText(double twips, double mmPerPixel)
{
    // Adding 0.0 turns a rounded -0 into 0.
    const double pixels = twips / TPP;
    // The pixel count is the twips divided by TPP, rounded to a whole number.
    const QString px = QString::number(std::round(pixels) + 0.0, 'f', 0) + QStringLiteral(" px");
    if (mmPerPixel <= 0)
        return px;
    // Rounding to whole tenths and then dividing by 10 gives one decimal: 334 px at 0.0875 mm is
    // 29.225 mm, which becomes 292 tenths and prints "29,2".
    const double tenths = std::round(pixels * mmPerPixel * 10) + 0.0;
    return QString::number(tenths / 10, 'f', 1).replace(u'.', u',') + QStringLiteral(" mm · ") + px;
}

void EditorPanel::refresh()
{
    for (ItemFrame* frame : m_frames)
        frame->refresh();
    m_schemes->refresh();
}

void EditorPanel::showPointer(QPointF twips)
{
    // The scale is worked out again on each update, so it follows whatever picture the card shows
    // now.
    const double mmPerPixel = millimetresPerPixel(m_cardView.card().size());
    m_pointerX->setText(readoutText(twips.x(), mmPerPixel));
    m_pointerY->setText(readoutText(twips.y(), mmPerPixel));
}

} // namespace zavazo
