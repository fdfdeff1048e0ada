#pragma once
// The undo history behind an interface of ours, so that the document records its
// steps without knowing Qt's undo framework (CQtUndoHistory is the one the program
// uses). A step is pushed after it was done; the history owns it from then on.

#include <functional>
#include <memory>
#include <string>

class IUndoStep {
public:
    virtual ~IUndoStep() = default;
    virtual void Undo() = 0;
    virtual void Redo() = 0;
    // What the menu shows after "Undo" and "Redo": "Delete item".
    virtual std::string Name() const = 0;
};

class IUndoHistory {
public:
    virtual ~IUndoHistory() = default;
    // Takes a step that has been done; steps undone before it are deleted.
    virtual void Push(std::unique_ptr<IUndoStep> step) = 0;
    virtual bool CanUndo() const = 0;
    virtual bool CanRedo() const = 0;
    virtual std::string UndoName() const = 0; // empty when there is nothing to undo
    virtual std::string RedoName() const = 0;
    virtual void Undo() = 0;
    virtual void Redo() = 0;
    // Deletes every step; the empty history is clean.
    virtual void Clear() = 0;
    virtual int Count() const = 0;
    // The clean state is the one last saved; ResetClean: no state of the history is.
    virtual void SetClean() = 0;
    virtual void ResetClean() = 0;
    virtual bool IsClean() const = 0;
    // Told after every change of the steps, the position or the clean state.
    virtual void SetChangeListener(std::function<void()> listener) = 0;
};
