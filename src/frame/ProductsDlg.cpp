/*
 * Builds a fixed-size dialog that stacks product panels above a Close button, each with a
 * description, a clickable banner and an etched line. A constant table supplies the texts,
 * pictures and default addresses, and a running y in the constructor places each widget below the
 * one before. A click passes its panel's index on, and the address is looked up at that moment: a
 * settings entry wins over the table's, and the result goes to UrlOpener.
 */
#include "frame/ProductsDlg.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSettings>

#include "model/StringTable.h"
#include "qt/QtString.h"
#include "services/UrlOpener.h"
#include "widgets/LinkPicture.h"

namespace {

struct Product {
    const char* description;
    const char* name;
    const char* banner;
    const char* page; // default address
    int textHeight;   // room for the description, in dialog units
};

// The position in this table is also the index of the panel and of its settings key, so reordering
// the entries would attach a stored address to another product.
const Product kProductList[CProductsDlg::kProducts] = {
    {str::kProduct1Text, str::kProduct1Name, ":/res/banner_tessel.svg", "https://example.com/quenmark/tessel/download",
     18},
    {str::kProduct2Text, str::kProduct2Name, ":/res/banner_parallax.svg",
     "https://example.com/quenmark/parallax/download", 15},
    {str::kProduct3Text, str::kProduct3Name, ":/res/banner_ledgerline.svg", "https://example.com/quenmark/ledgerline",
     24},
};

// Keys count from 1: index 0 gives Page1 under the section.
QString PageKey(int index)
{
    return QStringLiteral("%1/Page%2").arg(QLatin1String(CProductsDlg::kSection)).arg(index + 1);
}

} // namespace

CProductsDlg::CProductsDlg(QWidget* parent) : CBitmapDialog(parent)
{
    setWindowTitle(ToQString(str::kCaptionProducts));

    // The panels one under the other: the description, the picture under it, an etched
    // line closing the panel. The pictures keep their own size (468 by 60), so the
    // panels follow them down rather than fixed dialog units.
    const QRect margin = DialogUnitsToPixels(7, 7, 312, 0);
    const int gap = DialogUnitsToPixels(0, 0, 0, 1).height();
    int y = margin.top();
    for (int i = 0; i < kProducts; ++i) {
        auto* text = new QLabel(ToQString(kProductList[i].description), this);
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        const int width = qMax(margin.width(), kBannerWidth);
        // The table's height is only a minimum: a text that wraps to more lines at this width gets
        // the height it needs, and y carries the panels below down with it.
        const int height =
            qMax(DialogUnitsToPixels(0, 0, 0, kProductList[i].textHeight).height(), text->heightForWidth(width));
        text->setGeometry(margin.left(), y, width, height);
        m_descriptions[i] = text;
        y += height + gap;

        auto* picture = new CLinkPicture(this);
        picture->SetPicture(ToQString(kProductList[i].banner), QSize(kBannerWidth, kBannerHeight));
        picture->setAccessibleName(ToQString(kProductList[i].name));
        picture->setToolTip(ToQString(PageAddress(i)));
        picture->move(margin.left(), y);
        // The index is captured by value, as the loop variable is gone by the time a click
        // arrives.
        connect(picture, &CLinkPicture::clicked, this, [this, i] { OnPictureClicked(i); });
        m_pictures[i] = picture;
        y += kBannerHeight + 3 * gap;

        auto* line = new QFrame(this);
        line->setFrameStyle(QFrame::HLine | QFrame::Sunken);
        line->setGeometry(margin.left(), y, width, 2);
        y += 2 + 7 * gap;
    }

    m_pClose = new QPushButton(ToQString(str::kButtonCloseAccel), this);
    m_pClose->setAutoDefault(false);
    const QRect button = DialogUnitsToPixels(269, 0, 50, 14);
    // Wide enough for the banner with a margin on both sides: with a left margin of 11 pixels, at
    // least 468 + 22 = 490.
    const int clientWidth = qMax(DialogUnitsToPixels(0, 0, 326, 0).width(), kBannerWidth + 2 * margin.left());
    m_pClose->setGeometry(clientWidth - margin.left() - button.width(), y, button.width(), button.height());
    connect(m_pClose, &QPushButton::clicked, this, &CProductsDlg::OnCloseButton);
    setFixedSize(clientWidth, qMax(DialogUnitsToPixels(0, 0, 0, 231).height(), y + button.height() + margin.top()));

    // Tab goes through the pictures, then Close.
    setTabOrder(m_pictures[0], m_pictures[1]);
    setTabOrder(m_pictures[1], m_pictures[2]);
    setTabOrder(m_pictures[2], m_pClose);
    m_pClose->setFocus();
}

std::string CProductsDlg::DefaultPageAddress(int index)
{
    return index >= 0 && index < kProducts ? kProductList[index].page : std::string();
}

std::string CProductsDlg::PageAddress(int index)
{
    if (index < 0 || index >= kProducts)
        return {};
    // The default stands in only for a missing key. An entry stored as empty comes back empty, so
    // a click on that picture opens nothing.
    return ToStdString(QSettings().value(PageKey(index), ToQString(kProductList[index].page)).toString());
}

void CProductsDlg::OnPictureClicked(int index)
{
    // An empty address or a browser that does not start is not reported; the dialog stays.
    const std::string address = PageAddress(index);
    if (!address.empty())
        UrlOpener().OpenUrl(address);
}

void CProductsDlg::OnCloseButton()
{
    accept();
}
