#include "qt/QtUndoHistory.h"

#include <QUndoCommand>

#include "qt/QtString.h"

namespace {

// One step as a command. The step is done when it is pushed, so the push's own call
// of redo() does nothing.
class CStepCommand : public QUndoCommand {
public:
    explicit CStepCommand(std::unique_ptr<IUndoStep> step)
        : QUndoCommand(ToQString(step->Name())), m_step(std::move(step))
    {
    }
    void undo() override { m_step->Undo(); }
    void redo() override
    {
        if (m_bPushed)
            m_step->Redo();
        m_bPushed = true;
    }

private:
    std::unique_ptr<IUndoStep> m_step;
    bool m_bPushed = false;
};

} // namespace

CQtUndoHistory::CQtUndoHistory()
{
    QObject::connect(&m_stack, &QUndoStack::indexChanged, &m_stack, [this] { Changed(); });
    QObject::connect(&m_stack, &QUndoStack::cleanChanged, &m_stack, [this] { Changed(); });
}

CQtUndoHistory::~CQtUndoHistory()
{
    m_listener = {};
    // The steps go while this object is still whole (they free what they kept).
    m_stack.clear();
}

void CQtUndoHistory::Push(std::unique_ptr<IUndoStep> step)
{
    if (step)
        m_stack.push(new CStepCommand(std::move(step)));
}

void CQtUndoHistory::Clear()
{
    m_stack.clear();
    Changed();
}

void CQtUndoHistory::Changed()
{
    if (m_listener)
        m_listener();
}
