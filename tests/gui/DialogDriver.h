#pragma once
// Drives a modal dialog from the inside: once the dialog's event loop runs, the steps
// get it (active, with the keyboard focus where it put it) and send it real keys.
// A dialog still open a while after the steps is rejected, so a fault fails the test
// instead of hanging it.

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

namespace guitest {

struct DialogRun {
    bool reached = false;  // the steps ran on a dialog of the expected class
    bool leftOpen = false; // the dialog had to be closed by the safety timer
};

namespace detail {
// Activates the dialog, runs the steps on it and closes it a while later if they left
// it open.
template <class Dialog>
void RunSteps(Dialog* dlg, const std::shared_ptr<DialogRun>& run, const std::function<void(Dialog*)>& steps)
{
    QPointer<Dialog> guard(dlg);
    dlg->activateWindow();
    if (!QTest::qWaitForWindowActive(dlg))
        return;
    // The application's idea of the active window follows the platform's.
    for (int i = 0; i < 100 && QApplication::activeWindow() != dlg; ++i)
        QTest::qWait(10);
    run->reached = true;
    steps(dlg);
    QTimer::singleShot(3000, [run, guard] {
        if (guard && guard->isVisible()) {
            run->leftOpen = true;
            guard->reject();
        }
    });
}
} // namespace detail

template <class Dialog> std::shared_ptr<DialogRun> WhenModal(std::function<void(Dialog*)> steps)
{
    auto run = std::make_shared<DialogRun>();
    QTimer::singleShot(0, [run, steps] {
        if (auto* dlg = qobject_cast<Dialog*>(QApplication::activeModalWidget()))
            detail::RunSteps(dlg, run, steps);
    });
    return run;
}

// The same for a dialog that opens later than the event loop's next turn (from a menu
// opened meanwhile, say): looked for every 10 ms, for at most 3 s, and no longer than
// context lives (the window under test), so that no later test's dialog is taken.
template <class Dialog> std::shared_ptr<DialogRun> WhenModalOpens(QObject* context, std::function<void(Dialog*)> steps)
{
    auto run = std::make_shared<DialogRun>();
    auto* timer = new QTimer(context);
    timer->setInterval(10);
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, run, steps] {
        auto* dlg = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        if (!dlg && ++*tries < 300)
            return;
        timer->stop();
        timer->deleteLater();
        if (dlg)
            detail::RunSteps(dlg, run, steps);
    });
    timer->start();
    return run;
}

// Real key presses to whichever widget has the focus now.
inline void TypeIntoFocus(const QString& text)
{
    QTest::keyClicks(QApplication::focusWidget(), text);
}

inline void KeyIntoFocus(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QTest::keyClick(QApplication::focusWidget(), key, mods);
}

} // namespace guitest
