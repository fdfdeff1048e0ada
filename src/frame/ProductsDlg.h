#pragma once
// Three other products of the maker, each a description with a picture under it;
// clicking a picture (or pressing Space or Enter on it) opens its page in the user's
// browser and leaves the dialog open. The addresses are settings of the profile.

#include <array>
#include <string>

#include "widgets/BitmapDialog.h"

class CLinkPicture;
class QLabel;
class QPushButton;

class CProductsDlg : public CBitmapDialog {
    Q_OBJECT
public:
    static constexpr int kProducts = 3;
    static constexpr int kBannerWidth = 468;
    static constexpr int kBannerHeight = 60;
    // Where the addresses are kept: section "Products", keys "Page1" to "Page3".
    static constexpr char kSection[] = "Products";

    explicit CProductsDlg(QWidget* parent = nullptr);

    // The address of product i (0 to 2): the profile's setting, else its default.
    static std::string PageAddress(int index);
    static std::string DefaultPageAddress(int index);

    CLinkPicture* Picture(int index) const { return m_pictures.at(index); }
    QLabel* Description(int index) const { return m_descriptions.at(index); }
    QPushButton* CloseButton() const { return m_pClose; }

    void OnPictureClicked(int index);
    void OnCloseButton();

private:
    std::array<CLinkPicture*, kProducts> m_pictures{};
    std::array<QLabel*, kProducts> m_descriptions{};
    QPushButton* m_pClose = nullptr;
};
