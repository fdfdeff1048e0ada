/*
 * Shows how far a long task has come and passes on the wish to cancel it. Begin resets the bar and
 * starts the clock, SetProgress moves the bar and is the one place that shows the widget, and End
 * hides it. The button and Escape both emit cancelRequested; stopping the task is left to the
 * receiver, and the widget stays until End.
 */
#include "frame/LoadProgress.h"

#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <algorithm>

#include "base/TextServices.h"
#include "model/ByteSizeText.h"
#include "model/StringTable.h"
#include "qt/QtString.h"

namespace {

constexpr int kSteps = 1000; // the bar's range: tenths of a percent
const QString kShareFormat = QStringLiteral("%p%");

} // namespace

CLoadProgress::CLoadProgress(QWidget* window, QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pBar = new QProgressBar(this);
    m_pBar->setRange(0, kSteps);
    m_pBar->setFixedWidth(200);
    m_pBar->setTextVisible(true);
    m_pBar->setFormat(kShareFormat);
    m_pCancel = new QPushButton(ToQString(str::kCancelLoad), this);
    m_pCancel->setCursor(Qt::ArrowCursor); // the window shows the wait cursor meanwhile
    m_pCancel->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(m_pBar);
    layout->addWidget(m_pCancel);
    connect(m_pCancel, &QPushButton::clicked, this, &CLoadProgress::cancelRequested);

    m_pEscape = new QShortcut(QKeySequence(Qt::Key_Escape), window);
    m_pEscape->setContext(Qt::WindowShortcut);
    // Enabled only during a cancellable task, so that Escape keeps its other uses in the window.
    m_pEscape->setEnabled(false);
    connect(m_pEscape, &QShortcut::activated, this, &CLoadProgress::cancelRequested);
    // An explicit hide, so showing the parent does not show this too.
    hide();
}

void CLoadProgress::Begin(bool cancellable, const QString& cancelTip)
{
    m_pCancel->setToolTip(cancelTip.isEmpty() ? ToQString(str::kCancelLoadTip) : cancelTip);
    m_bActive = true;
    m_since.start();
    m_pBar->setRange(0, kSteps);
    m_pBar->setValue(0);
    m_pBar->setFormat(kShareFormat);
    m_pCancel->setVisible(cancellable);
    m_pEscape->setEnabled(cancellable);
}

void CLoadProgress::SetProgress(double share, qint64 bytesRead)
{
    // A report that comes after End must not bring the bar back.
    if (!m_bActive)
        return;
    if (share < 0 && bytesRead >= 0) {
        // An empty bar that says what came so far.
        m_pBar->setRange(0, kSteps);
        m_pBar->setValue(0);
        const std::string read = text::Format(str::kBytesRead, {ShortByteSize(static_cast<uint64_t>(bytesRead))});
        m_pBar->setFormat(ToQString(read));
    } else if (share < 0) {
        // Qt draws a moving bar for an empty range; the other branches set the range again to
        // leave that state.
        m_pBar->setRange(0, 0); // busy
    } else {
        m_pBar->setRange(0, kSteps);
        // Capped at the full bar, then cut to a whole step: 0.4567 gives 456, shown as 45%.
        m_pBar->setValue(static_cast<int>(std::min(share, 1.0) * kSteps));
        m_pBar->setFormat(kShareFormat);
    }
    // A task that reports nothing after the delay never shows the bar.
    if (isHidden() && m_since.elapsed() >= m_nShowAfterMs)
        show();
}

void CLoadProgress::End()
{
    m_bActive = false;
    m_pEscape->setEnabled(false);
    hide();
}
