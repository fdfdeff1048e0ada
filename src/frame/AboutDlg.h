#pragma once
// The About box: the program's logo, name and version, the rights notice and the
// maker's name and address, on the dialogs' texture. Closed by Close, Enter or Escape.

#include <string>
#include <string_view>

#include "widgets/BitmapDialog.h"

class QLabel;
class QPushButton;

class CAboutDlg : public CBitmapDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);

    // "Veltrin Version 1.2" for the version "1.2.0": its major and minor parts.
    static std::string VersionText(std::string_view version);

    QLabel* LogoLabel() const { return m_pLogo; }
    QLabel* VersionLabel() const { return m_pVersion; }
    QLabel* RightsLabel() const { return m_pRights; }
    QPushButton* CloseButton() const { return m_pClose; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    // A centred text: where the face needs more room than the layout gives, it grows
    // on both sides, so it stays centred.
    void PlaceCentred(QLabel* label, int x, int y, int cx, int cy) const;

    QLabel* m_pLogo = nullptr;
    QLabel* m_pVersion = nullptr;
    QLabel* m_pRights = nullptr;
    QPushButton* m_pClose = nullptr;
};
