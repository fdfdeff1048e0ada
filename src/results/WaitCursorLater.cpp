/*
 * Runs a single-shot timer whose timeout sets the wait cursor on the owner's window and emits
 * slow; m_bShown records that, so Stop unsets only a cursor set here.
 */
#include "results/WaitCursorLater.h"

#include <QWidget>

CWaitCursorLater::CWaitCursorLater(QWidget* owner) : QObject(owner), m_pOwner(owner)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(kDelayMs);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_pOwner->window()->setCursor(Qt::WaitCursor);
        m_bShown = true;
        emit slow();
    });
}

CWaitCursorLater::~CWaitCursorLater()
{
    Stop();
}

void CWaitCursorLater::Start()
{
    m_timer.start();
}

void CWaitCursorLater::Stop()
{
    m_timer.stop();
    if (m_bShown) {
        m_pOwner->window()->unsetCursor();
        m_bShown = false;
    }
}
