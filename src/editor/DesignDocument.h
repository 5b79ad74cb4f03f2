#pragma once

#include <QAction>
#include <QObject>
#include <QString>
#include <QUndoStack>

#include <cstdint>
#include <functional>

#include "design/QslDesign.h"

namespace zavazo {

// The design the editor works on, with the run-time state that belongs to it (the project
// name, a New still waiting for its picture, SWL) and the undo stack its edits go through.
// Widgets never change the design themselves: they call the edit functions, each of which is
// one undo step. Saved is exactly "the undo stack is at its clean point"; loading, New and
// saving set that point.
enum class EditKind;

class DesignDocument : public QObject {
    Q_OBJECT

public:
    explicit DesignDocument(QObject* parent = nullptr);
    ~DesignDocument() override;

    const QslDesign& design() const { return m_design; }

    // Run-time state. None of it is stored in the project file, so none of it is an undo step.
    const QString& projectName() const { return m_projectName; }
    void setProjectName(const QString& name);
    bool pendingNew() const { return m_pendingNew; }
    void setPendingNew(bool pending) { m_pendingNew = pending; }
    bool swlMode() const { return m_swlMode; }
    void setSwlMode(bool swl);
    bool isSaved() const { return m_undo.isClean(); }

    // "ZA VAZo", or "ZA VAZo " + the project name when one is open.
    QString caption() const;

    // Edits, one undo step each. An edit that changes nothing pushes nothing.
    void setItemText(ItemKind item, const QString& text);
    // A move by the arrow buttons or any other single step.
    void moveItem(ItemKind item, const QString& x, const QString& y);
    // The moves between beginDrag and endDrag make one step.
    void beginDrag(ItemKind item);
    void dragItemTo(const QString& x, const QString& y);
    void endDrag();
    bool dragging() const { return m_dragging; }
    ItemKind dragItem() const { return m_dragItem; }
    void setItemFont(
        ItemKind item, const QString& fontName, const QString& fontSize, int bold, int italic);
    void setItemColor(ItemKind item, std::int32_t color);
    void setBoxScheme(BoxScheme scheme);
    void setBoxOptions(const BoxOptions& options);
    void setBackground(const QString& imagePath);

    // A design read from a file, or the one New starts: no history, Saved.
    void load(const QslDesign& design, const QString& projectName);
    // The design as it is now has been saved.
    void markSaved();

    // "Deshacer ..." and "Rehacer ..." for the menu (Ctrl+Z, Ctrl+Shift+Z), named after the
    // step they undo or redo.
    QAction* undoAction() { return m_undoAction; }
    QAction* redoAction() { return m_redoAction; }
    void undo();
    void redo();
    const QUndoStack& undoStack() const { return m_undo; }

    // Only for the edit commands: puts a design in place and tells the listeners.
    void applyFromCommand(const QslDesign& design);

signals:
    // A drawn field changed (the preview redraws, the controls show the new values).
    void designChanged();
    void savedChanged(bool saved);
    // A design was loaded (designChanged follows): a project read, or the one New starts.
    void loaded();
    void captionChanged(const QString& caption);
    void swlModeChanged(bool swl);

private:
    void pushEdit(EditKind kind, ItemKind item, const QslDesign& after, int dragSerial = 0);
    // Runs a step of the undo stack; listeners hear of the change once the stack has settled,
    // so a listener may push an edit of its own.
    void runOnStack(const std::function<void()>& step);
    void updateActions();

    QslDesign m_design;
    QString m_projectName;
    bool m_pendingNew = false;
    bool m_swlMode = false;
    bool m_dragging = false;
    ItemKind m_dragItem = ItemKind::Call;
    int m_dragSerial = 0;
    // Set while the stack runs a command, so its signals go out once it has settled.
    bool m_inStack = false;
    bool m_changedInStack = false;
    QUndoStack m_undo;
    QAction* m_undoAction;
    QAction* m_redoAction;
};

} // namespace zavazo
