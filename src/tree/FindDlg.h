#pragma once
// The modeless Find dialog. The frame creates it hidden and keeps it for its whole
// life; its search options persist between searches.

#include <QDialog>
#include <string>

class CFindDlg : public QDialog {
    Q_OBJECT
public:
    explicit CFindDlg(QWidget* parent = nullptr);

    std::string m_strFind;
    int m_nDirection = 1; // 0 up, 1 down
    bool m_bItemNames = true;
    bool m_bItemValues = true;
    bool m_bProperties = true;
    bool m_bMatchCase = false;
    bool m_bWholeWords = false;
};
