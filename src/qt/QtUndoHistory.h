/*
 * Forwards undo, redo and the queries to a QUndoStack. The stack's index and clean-state signals
 * both lead to Changed(), which calls the one listener. A change made directly through Stack() is
 * therefore reported too.
 */
#pragma once
// The undo history on Qt's undo framework: each step becomes one QUndoCommand on a
// QUndoStack. The history is unbounded.

#include <QUndoStack>

#include "qt/QtString.h"
#include "services/UndoHistory.h"

class CQtUndoHistory : public IUndoHistory {
public:
    CQtUndoHistory();
    ~CQtUndoHistory() override;
    CQtUndoHistory(const CQtUndoHistory&) = delete;
    CQtUndoHistory& operator=(const CQtUndoHistory&) = delete;

    // The step must already have been carried out, since pushing does not run it; null is ignored.
    void Push(std::unique_ptr<IUndoStep> step) override;
    bool CanUndo() const override { return m_stack.canUndo(); }
    bool CanRedo() const override { return m_stack.canRedo(); }
    std::string UndoName() const override { return ToStdString(m_stack.undoText()); }
    std::string RedoName() const override { return ToStdString(m_stack.redoText()); }
    void Undo() override { m_stack.undo(); }
    void Redo() override { m_stack.redo(); }
    void Clear() override;
    int Count() const override { return m_stack.count(); }
    void SetClean() override { m_stack.setClean(); }
    void ResetClean() override { m_stack.resetClean(); }
    bool IsClean() const override { return m_stack.isClean(); }
    void SetChangeListener(std::function<void()> listener) override { m_listener = std::move(listener); }

    QUndoStack& Stack() { return m_stack; }

private:
    void Changed();

    QUndoStack m_stack;
    // Emptied first by the destructor, so clearing the stack there calls nobody.
    std::function<void()> m_listener;
};
