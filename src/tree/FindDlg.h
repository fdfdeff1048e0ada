#pragma once
// The modeless Find dialog. The frame creates it hidden and keeps it for its whole
// life, so its options last for the run. Find reads the controls and asks the frame
// to search (findRequested); the dialog stays open for the next press.

#include <string>

#include "widgets/BitmapDialog.h"

class QCheckBox;
class QLineEdit;
class QRadioButton;

class CFindDlg : public CBitmapDialog {
    Q_OBJECT
public:
    explicit CFindDlg(QWidget* parent = nullptr);

    // Members to controls (toControls) or controls to members.
    void UpdateData(bool fromControls);

    int m_nDirection = -1; // 0 up, 1 down, -1 neither button
    std::string m_strFind;
    bool m_bMatchCase = false;
    bool m_bItemNames = false;
    bool m_bProperties = false;
    bool m_bItemValues = false;
    bool m_bWholeWords = false;

    QLineEdit* FindEdit() const { return m_pFind; }

signals:
    void findRequested();
    void closed();

public slots:
    void accept() override; // Find
    void reject() override; // Close, Escape, the close box

private:
    QRadioButton* m_pUp;
    QRadioButton* m_pDown;
    QLineEdit* m_pFind;
    QCheckBox* m_pMatchCase;
    QCheckBox* m_pItemNames;
    QCheckBox* m_pProperties;
    QCheckBox* m_pItemValues;
    QCheckBox* m_pWholeWords;
};
