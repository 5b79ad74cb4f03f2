#include "editor/EditorPanel.h"

#include "editor/BoxSchemeFrame.h"
#include "editor/CardView.h"
#include "editor/DesignDocument.h"
#include "editor/DragController.h"
#include "editor/ItemFrame.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>

#include <cmath>

namespace zavazo {

EditorPanel::EditorPanel(DesignDocument& document, DesignRenderer& renderer, Platform& platform,
    CardView& cardView, QWidget* parent)
    : QWidget(parent)
    , m_document(document)
{
    setObjectName(QStringLiteral("EditorPanel"));
    m_drag = new DragController(document, renderer, cardView, this);

    auto* frames = new QGridLayout;
    frames->setSpacing(4);
    for (ItemKind item : kItemKinds) {
        const int index = static_cast<int>(item);
        auto* frame = new ItemFrame(item, document, platform, this);
        m_frames[index] = frame;
        frames->addWidget(frame, index / 2, index % 2);
        m_drag->addSource(frame->textBox(), item);
    }

    m_schemes = new BoxSchemeFrame(document, this);

    m_swl = new QCheckBox(QStringLiteral("SWL"), this);
    m_swl->setObjectName(QStringLiteral("Check1"));
    m_swl->setAccessibleName(QStringLiteral("SWL"));
    // Run-time state only: it is not in the project, so it is no edit and no undo step.
    connect(m_swl, &QCheckBox::toggled, &document, &DesignDocument::setSwlMode);
    connect(&document, &DesignDocument::swlModeChanged, this, [this](bool swl) {
        const QSignalBlocker quiet(m_swl);
        m_swl->setChecked(swl);
    });

    auto* readouts = new QFrame(this);
    readouts->setObjectName(QStringLiteral("PositionFrame"));
    readouts->setFrameShape(QFrame::StyledPanel);
    auto* readoutRow = new QHBoxLayout(readouts);
    readoutRow->setContentsMargins(4, 2, 4, 2);
    auto makeReadout = [readouts, readoutRow](const char* name, const QString& caption) {
        auto* label = new QLabel(QStringLiteral("0"), readouts);
        label->setObjectName(QLatin1String(name));
        label->setAccessibleName(caption);
        label->setMinimumWidth(label->fontMetrics().horizontalAdvance(QStringLiteral("-00000.0")));
        readoutRow->addWidget(new QLabel(caption + QLatin1Char(':'), readouts));
        readoutRow->addWidget(label);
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

QString EditorPanel::readoutText(double twips)
{
    // Adding 0.0 turns a rounded -0 into 0.
    const double tenths = std::round(twips * 10) + 0.0;
    if (std::fmod(tenths, 10) == 0)
        return QString::number(tenths / 10, 'f', 0);
    return QString::number(tenths / 10, 'f', 1);
}

void EditorPanel::refresh()
{
    for (ItemFrame* frame : m_frames)
        frame->refresh();
    m_schemes->refresh();
}

void EditorPanel::showPointer(QPointF twips)
{
    m_pointerX->setText(readoutText(twips.x()));
    m_pointerY->setText(readoutText(twips.y()));
}

} // namespace zavazo
