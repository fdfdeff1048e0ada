#pragma once
// The wait cursor on the window once a run has gone on for half a second, taken off
// when it ends (or this goes): a quick run shows none. Both bottom panes' runs use it.

#include <QObject>
#include <QTimer>

class QWidget;

class CWaitCursorLater : public QObject {
    Q_OBJECT
public:
    static constexpr int kDelayMs = 500;

    // owner: the cursor goes on its window.
    explicit CWaitCursorLater(QWidget* owner);
    ~CWaitCursorLater() override;

    // A run began: the cursor shows once it has gone on for the delay.
    void Start();
    // The run ended: the cursor goes, if it showed.
    void Stop();

signals:
    // The run has gone on for the delay; the wait cursor shows.
    void slow();

private:
    QWidget* m_pOwner;
    QTimer m_timer;
    bool m_bShown = false;
};
