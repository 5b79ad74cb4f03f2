/*
 * Names the undo entries and implements the undo command that stores the whole design before and
 * after one edit. undo and redo hand one of the two stored designs back to the document. id and
 * mergeWith let Qt's undo stack fold a run of typing in one item, or the moves of one drag, into a
 * single entry that keeps the first "before" and the latest "after".
 */
#include "editor/EditCommands.h"

#include "editor/DesignDocument.h"

namespace zavazo {

QString ItemCaption(ItemKind kind)
{
    switch (kind) {
    case ItemKind::Call:
        return QStringLiteral("Señal Distintiva");
    case ItemKind::Nombres:
        return QStringLiteral("Nombre y Apellido");
    case ItemKind::Domicilio:
        return QStringLiteral("Domicilio");
    case ItemKind::Otro:
        return QStringLiteral("Otro Texto");
    }
    // A value outside the four cases gives an empty caption.
    return {};
}

QString DesignEditCommand::describe(EditKind kind, ItemKind item)
{
    switch (kind) {
    case EditKind::Text:
        return QStringLiteral("escribir ") + ItemCaption(item);
    case EditKind::Move:
    // Nudges and drags share one wording, so both read as "mover" in the undo menu.
    case EditKind::Drag:
        return QStringLiteral("mover ") + ItemCaption(item);
    case EditKind::Font:
        return QStringLiteral("fuente de ") + ItemCaption(item);
    case EditKind::Color:
        return QStringLiteral("color de ") + ItemCaption(item);
    case EditKind::Box:
        return QStringLiteral("colores de la caja");
    case EditKind::BoxOptions:
        return QStringLiteral("opciones de la caja");
    case EditKind::Background:
        return QStringLiteral("imagen de fondo");
    }
    return {};
}

DesignEditCommand::DesignEditCommand(DesignDocument& document, EditKind kind, ItemKind item,
    QslDesign before, QslDesign after, int dragSerial)
    : QUndoCommand(describe(kind, item))
    , m_document(document)
    , m_kind(kind)
    , m_item(item)
    , m_before(std::move(before))
    , m_after(std::move(after))
    , m_dragSerial(dragSerial)
{
}

void DesignEditCommand::undo()
{
    m_document.applyFromCommand(m_before);
}

void DesignEditCommand::redo()
{
    m_document.applyFromCommand(m_after);
}

int DesignEditCommand::id() const
{
    // Only typing and dragging merge; each item types on its own.
    switch (m_kind) {
    case EditKind::Text:
        return 1 + static_cast<int>(m_item);
    case EditKind::Drag:
        return 100;
    default:
        return -1;
    }
}

bool DesignEditCommand::mergeWith(const QUndoCommand* other)
{
    const auto* next = dynamic_cast<const DesignEditCommand*>(other);
    // The new command must also start exactly where this one ends, so any edit in between breaks
    // the chain.
    if (!next || next->m_kind != m_kind || next->m_item != m_item || next->m_before != m_after)
        return false;
    // Two drags of the same item in a row stay separate steps when their serials differ.
    if (m_kind == EditKind::Drag && next->m_dragSerial != m_dragSerial)
        return false;
    // m_before is kept, so undoing the merged step goes back to before the first keystroke or
    // move.
    m_after = next->m_after;
    return true;
}

} // namespace zavazo
