/*
 * Builds an about box of fixed layout, its parts placed in dialog units by the constructor. The
 * logo's label stays empty until showEvent, which renders the picture to fit the frame, anew on
 * each show. Text too large for its rectangle makes PlaceCentred enlarge the rectangle, so
 * translated or larger type is not cut.
 */
#include "frame/AboutDlg.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include "base/TextServices.h"
#include "model/StringTable.h"
#include "qt/QtString.h"
#include "widgets/Pictures.h"

namespace {

constexpr char kLogo[] = ":/res/logo.svg";
constexpr int kLogoWidth = 160; // the logo's own proportions
constexpr int kLogoHeight = 120;

} // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : CBitmapDialog(parent)
{
    setWindowTitle(ToQString(str::kCaptionAbout));

    m_pLogo = new QLabel(this);
    m_pLogo->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_pLogo->setLineWidth(2);
    m_pLogo->setAlignment(Qt::AlignCenter);
    m_pLogo->setGeometry(DialogUnitsToPixels(7, 7, 111, 78));

    auto* frame = new QFrame(this);
    frame->setFrameStyle(QFrame::Box | QFrame::Sunken); // etched
    frame->setGeometry(DialogUnitsToPixels(125, 7, 99, 55));

    m_pVersion = new QLabel(ToQString(VersionText(VELTRIN_VERSION)), this);
    m_pVersion->setTextFormat(Qt::PlainText);
    m_pVersion->setAlignment(Qt::AlignCenter);
    PlaceCentred(m_pVersion, 134, 18, 82, 8);

    auto* line = new QFrame(this);
    line->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    QRect lineRect = DialogUnitsToPixels(130, 28, 89, 1);
    // One dialog unit may come to a single pixel, too thin for the dark and light halves of a
    // sunken line.
    lineRect.setHeight(qMax(lineRect.height(), 2));
    line->setGeometry(lineRect);

    m_pRights = new QLabel(ToQString(str::kAboutRights), this);
    m_pRights->setTextFormat(Qt::PlainText);
    m_pRights->setAlignment(Qt::AlignCenter);
    PlaceCentred(m_pRights, 132, 30, 85, 25);

    m_pClose = new QPushButton(ToQString(str::kButtonClose), this);
    m_pClose->setDefault(true);
    PlaceControl(m_pClose, 174, 72, 50, 14);
    connect(m_pClose, &QPushButton::clicked, this, &QDialog::accept);

    SetDialogSize(231, 94);
    m_pClose->setFocus();
}

std::string CAboutDlg::VersionText(std::string_view version)
{
    // Up to the second dot: "1.2.0" gives "1.2"; a version without one stays whole.
    const size_t first = version.find('.');
    // Without a first dot, second is npos as well, and substr(0, npos) takes the whole text.
    const size_t second = first == std::string_view::npos ? first : version.find('.', first + 1);
    return text::Format(str::kAboutVersion, {version.substr(0, second)});
}

void CAboutDlg::PlaceCentred(QLabel* label, int x, int y, int cx, int cy) const
{
    QRect rect = DialogUnitsToPixels(x, y, cx, cy);
    const QSize hint = label->sizeHint();
    // Both sides move out equally, rounded up, so the centre stays: a hint of 105 in a width of
    // 100 moves each by 3, giving 106.
    if (hint.width() > rect.width())
        rect.adjust(-(hint.width() - rect.width() + 1) / 2, 0, (hint.width() - rect.width() + 1) / 2, 0);
    // Height grows downwards only; the top edge stays at y.
    if (hint.height() > rect.height())
        rect.setHeight(hint.height());
    label->setGeometry(rect);
}

void CAboutDlg::showEvent(QShowEvent* event)
{
    // Drawn for the screen it shows on, as large as the frame allows in its proportions.
    const QRect inner = m_pLogo->contentsRect();
    QSize size(kLogoWidth, kLogoHeight);
    // An inner area of 204 by 124 leaves 200 by 120, where the height limits the logo to 160 by
    // 120.
    size.scale(inner.size() - QSize(4, 4), Qt::KeepAspectRatio);
    m_pLogo->setPixmap(pictures::Render(ToQString(kLogo), size, devicePixelRatioF()));
    CBitmapDialog::showEvent(event);
}
