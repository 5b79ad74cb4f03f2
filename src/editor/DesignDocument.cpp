/*
 * Holds the design, runs every change to it through a QUndoStack and tells widgets afterwards.
 * Each edit function copies the design, changes the copy and hands it to pushEdit, which pushes
 * nothing when the copy equals the current design. Pushing, undoing and redoing all go through
 * runOnStack: while the stack works, applyFromCommand only records that the design changed, and
 * designChanged goes out once, after the undo and redo actions have been updated. load() clears
 * the history and sets the clean point, and isSaved follows that point.
 */
#include "editor/DesignDocument.h"

#include "editor/EditCommands.h"

namespace zavazo {

DesignDocument::DesignDocument(QObject* parent)
    : QObject(parent)
    , m_undoAction(new QAction(this))
    , m_redoAction(new QAction(this))
{
    // The document starts on the design that ResetDesign gives, not on a default-constructed one.
    ResetDesign(m_design);
    m_undoAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    m_redoAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    m_undoAction->setObjectName(QStringLiteral("deshacer"));
    m_redoAction->setObjectName(QStringLiteral("rehacer"));
    connect(m_undoAction, &QAction::triggered, this, &DesignDocument::undo);
    connect(m_redoAction, &QAction::triggered, this, &DesignDocument::redo);
    // QUndoStack reports when it reaches or leaves its clean point, and that is passed on as
    // savedChanged.
    connect(&m_undo, &QUndoStack::cleanChanged, this, &DesignDocument::savedChanged);
    // Disables both actions and sets their plain texts, since the stack starts empty.
    updateActions();
}

DesignDocument::~DesignDocument()
{
    // The commands refer to this document; let them go while it is whole.
    m_undo.clear();
}

void DesignDocument::setProjectName(const QString& name)
{
    // Only a real change of name emits captionChanged.
    if (name == m_projectName)
        return;
    m_projectName = name;
    emit captionChanged(caption());
}

void DesignDocument::setSwlMode(bool swl)
{
    if (swl == m_swlMode)
        return;
    m_swlMode = swl;
    emit swlModeChanged(swl);
}

QString DesignDocument::caption() const
{
    return m_projectName.isEmpty() ? QStringLiteral("ZA VAZo")
                                   : QStringLiteral("ZA VAZo ") + m_projectName;
}

void DesignDocument::pushEdit(EditKind kind, ItemKind item, const QslDesign& after, int dragSerial)
{
    // Comparing whole designs makes an edit that changes nothing (the same text, the same
    // position) leave the history untouched.
    if (after == m_design)
        return;
    runOnStack([&] {
        // QUndoStack::push runs the new command's redo at once, which is why the push goes through
        // runOnStack.
        m_undo.push(new DesignEditCommand(*this, kind, item, m_design, after, dragSerial));
    });
}

void DesignDocument::runOnStack(const std::function<void()>& step)
{
    m_inStack = true;
    // Reset before each step, so designChanged goes out only when this step changed the design.
    m_changedInStack = false;
    step();
    m_inStack = false;
    // The actions are updated before designChanged goes out, so listeners already see the new
    // "Deshacer"/"Rehacer" texts.
    updateActions();
    if (m_changedInStack)
        emit designChanged();
}

void DesignDocument::setItemText(ItemKind item, const QString& text)
{
    QslDesign after = m_design;
    after.item(item).text = text;
    pushEdit(EditKind::Text, item, after);
}

void DesignDocument::moveItem(ItemKind item, const QString& x, const QString& y)
{
    QslDesign after = m_design;
    after.item(item).x = x;
    after.item(item).y = y;
    pushEdit(EditKind::Move, item, after);
}

void DesignDocument::beginDrag(ItemKind item)
{
    m_dragging = true;
    m_dragItem = item;
    // Each drag gets a new serial, which is passed with every move of that drag and tells one drag
    // apart from the next.
    ++m_dragSerial;
}

void DesignDocument::dragItemTo(const QString& x, const QString& y)
{
    // A move with no beginDrag before it, or after endDrag, undo or redo, is ignored.
    if (!m_dragging)
        return;
    QslDesign after = m_design;
    after.item(m_dragItem).x = x;
    after.item(m_dragItem).y = y;
    pushEdit(EditKind::Drag, m_dragItem, after, m_dragSerial);
}

void DesignDocument::endDrag()
{
    m_dragging = false;
}

void DesignDocument::setItemFont(
    ItemKind item, const QString& fontName, const QString& fontSize, int bold, int italic)
{
    QslDesign after = m_design;
    TextItem& changed = after.item(item);
    changed.fontName = fontName;
    changed.fontSize = fontSize;
    changed.bold = bold;
    changed.italic = italic;
    pushEdit(EditKind::Font, item, after);
}

void DesignDocument::setItemColor(ItemKind item, std::int32_t color)
{
    QslDesign after = m_design;
    after.item(item).color = color;
    pushEdit(EditKind::Color, item, after);
}

void DesignDocument::setBoxScheme(BoxScheme scheme)
{
    QslDesign after = m_design;
    after.setBox(scheme);
    // A box edit has no text item of its own, and ItemKind::Call only fills the argument.
    pushEdit(EditKind::Box, ItemKind::Call, after);
}

void DesignDocument::setBoxOptions(const BoxOptions& options)
{
    QslDesign after = m_design;
    after.setBoxOptions(options);
    pushEdit(EditKind::BoxOptions, ItemKind::Call, after);
}

void DesignDocument::setBackground(const QString& imagePath)
{
    QslDesign after = m_design;
    after.setImagePath(imagePath);
    pushEdit(EditKind::Background, ItemKind::Call, after);
}

void DesignDocument::load(const QslDesign& design, const QString& projectName)
{
    m_dragging = false;
    // Clearing the history and then setting the clean point makes the loaded design count as
    // saved, with nothing to undo.
    m_undo.clear();
    m_undo.setClean();
    m_design = design;
    updateActions();
    setProjectName(projectName);
    emit loaded();
    // loaded goes out before designChanged, so a listener can reset its own state before it
    // redraws.
    emit designChanged();
}

void DesignDocument::markSaved()
{
    m_undo.setClean();
}

void DesignDocument::undo()
{
    if (!m_undo.canUndo())
        return;
    // Stopping the drag keeps later drag moves from editing the design that was just restored.
    m_dragging = false;
    runOnStack([this] { m_undo.undo(); });
}

void DesignDocument::redo()
{
    if (!m_undo.canRedo())
        return;
    m_dragging = false;
    runOnStack([this] { m_undo.redo(); });
}

void DesignDocument::applyFromCommand(const QslDesign& design)
{
    m_design = design;
    // Inside runOnStack the signal is held back until the stack has settled. Outside it, the
    // change is announced at once.
    if (m_inStack)
        m_changedInStack = true;
    else
        emit designChanged();
}

void DesignDocument::updateActions()
{
    m_undoAction->setEnabled(m_undo.canUndo());
    m_redoAction->setEnabled(m_undo.canRedo());
    // The action's text names the step it would undo or redo, for example "Deshacer " followed by
    // that step's name.
    m_undoAction->setText(m_undo.canUndo() ? QStringLiteral("Deshacer ") + m_undo.undoText()
                                           : QStringLiteral("Deshacer"));
    m_redoAction->setText(m_undo.canRedo() ? QStringLiteral("Rehacer ") + m_undo.redoText()
                                           : QStringLiteral("Rehacer"));
}

} // namespace zavazo
