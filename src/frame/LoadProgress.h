#pragma once
// The status bar's progress for a long load, save or validation: a bar with the share
// done (or, when the share cannot be told, the bytes read or a busy bar) and, for a
// load or a validation, a Cancel button (Escape does the same). It stays hidden for
// the first half second, so a file that opens quickly shows nothing.

#include <QElapsedTimer>
#include <QString>
#include <QWidget>

class QProgressBar;
class QPushButton;
class QShortcut;

class CLoadProgress : public QWidget {
    Q_OBJECT
public:
    static constexpr int kShowAfterMs = 500;

    // window: where Escape cancels.
    CLoadProgress(QWidget* window, QWidget* parent);

    // A new task; cancellable: whether the button (and Escape) can stop it, with the
    // button's tip (empty: a load's).
    void Begin(bool cancellable, const QString& cancelTip = {});
    // share done, 0 to 1, or negative when it cannot be told: then the bytes read,
    // when they are given (a load), or a busy bar.
    void SetProgress(double share, qint64 bytesRead = -1);
    void End();
    bool IsActive() const { return m_bActive; }
    // How long a task runs before the bar shows (tests shorten it).
    void SetShowDelay(int ms) { m_nShowAfterMs = ms; }

    QProgressBar* Bar() const { return m_pBar; }
    QPushButton* CancelButton() const { return m_pCancel; }

signals:
    void cancelRequested();

private:
    QProgressBar* m_pBar;
    QPushButton* m_pCancel;
    QShortcut* m_pEscape;
    QElapsedTimer m_since;
    int m_nShowAfterMs = kShowAfterMs;
    bool m_bActive = false;
};
