#pragma once
// The value editor: a borderless single-line field laid over a row's Value cell.
// Enter reports a commit and Escape a cancel, each time; losing the focus reports a
// commit once, unless the end has been reported already (so the focus changes that
// the list's handling causes never report a second end). The reports are sent
// synchronously to the list, which then closes the editor. The field's own editing
// keys (Ctrl+Delete, Shift+Delete, Ctrl+Insert, Shift+Insert, ...) stay with it
// rather than reaching the window's commands bound to the same keys.

#include <QLineEdit>

class CInPlaceEdit : public QLineEdit {
    Q_OBJECT
public:
    // The text begins this far inside the Value column; a frameless line edit keeps
    // kFieldMargin pixels of its own before the text.
    static constexpr int kTextIndent = 6;
    static constexpr int kFieldMargin = 2;

    explicit CInPlaceEdit(QWidget* parent);

    // 8 points of the platform's sans-serif face, in pixels of the screen's resolution
    // (11 at 96 dots per inch, 13 at 120, 16 at 144).
    static QFont EditorFont(int logicalDpiY);

    bool IsEnded() const { return m_bEnded; }
    // Reports a commit as losing the focus does: once.
    void EndByFocusLoss();

signals:
    void commitRequested();
    void cancelRequested();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool m_bEnded = false; // the end of this edit has been reported
};
