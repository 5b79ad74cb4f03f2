#pragma once

#include <QString>
#include <QUndoCommand>

#include "design/QslDesign.h"

namespace zavazo {

class DesignDocument;

// What a user action did to the design, as the undo menu names it.
enum class EditKind { Text, Move, Drag, Font, Color, Box, BoxOptions, Background };

// The caption of an item's frame ("Señal Distintiva", "Nombre y Apellido", ...), which
// the undo entries name.
QString ItemCaption(ItemKind kind);

// One user action on the design: the design before and after it. Undo and redo put the
// whole design back, so every field comes back exactly as it was, whatever the edit was.
// Consecutive typing into one item merges into one step, and so do the moves of one drag.
class DesignEditCommand : public QUndoCommand {
public:
    DesignEditCommand(DesignDocument& document, EditKind kind, ItemKind item, QslDesign before,
        QslDesign after, int dragSerial = 0);

    void undo() override;
    void redo() override;
    int id() const override;
    bool mergeWith(const QUndoCommand* other) override;

    EditKind kind() const { return m_kind; }

    static QString describe(EditKind kind, ItemKind item);

private:
    DesignDocument& m_document;
    EditKind m_kind;
    ItemKind m_item;
    QslDesign m_before;
    QslDesign m_after;
    int m_dragSerial;
};

} // namespace zavazo
