#include "widgets/BitmapDialog.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStyleOptionGroupBox>

#include "services/Prompt.h"

namespace {

// The controls that draw their text straight onto the texture.
bool IsTransparentControl(const QWidget* w)
{
    return qobject_cast<const QLabel*>(w) || qobject_cast<const QCheckBox*>(w) || qobject_cast<const QRadioButton*>(w);
}

} // namespace

CBitmapDialog::CBitmapDialog(QWidget* parent)
    : QDialog(parent), m_bmpBack(BackgroundPicture()), m_bmpBack2x(QStringLiteral(":/res/dlg_texture@2x.png"))
{
    m_bmpBack2x.setDevicePixelRatio(2.0);
}

QPixmap CBitmapDialog::BackgroundPicture()
{
    return QPixmap(QStringLiteral(":/res/dlg_texture.png"));
}

QRect CBitmapDialog::DialogUnitsToPixels(int x, int y, int cx, int cy) const
{
    // The average width of the Latin letters, as dialog units are defined.
    const QFontMetrics fm(font());
    static const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    const int baseX = (fm.horizontalAdvance(letters) / 26 + 1) / 2;
    const int baseY = fm.height();
    auto hx = [baseX](int v) { return (v * baseX + 2) / 4; };
    auto hy = [baseY](int v) { return (v * baseY + 4) / 8; };
    return QRect(hx(x), hy(y), hx(cx), hy(cy));
}

void CBitmapDialog::PlaceControl(QWidget* control, int x, int y, int cx, int cy) const
{
    QRect rect = DialogUnitsToPixels(x, y, cx, cy);
    // A face wider than the one the layout was made for must not cut a caption short.
    if (IsTransparentControl(control))
        rect.setSize(rect.size().expandedTo(control->sizeHint()));
    control->setGeometry(rect);
}

void CBitmapDialog::SetDialogSize(int cx, int cy)
{
    setFixedSize(DialogUnitsToPixels(0, 0, cx, cy).size());
}

void CBitmapDialog::ApplyTransparentText()
{
    for (QWidget* child : findChildren<QWidget*>()) {
        if (!IsTransparentControl(child))
            continue;
        QPalette pal = child->palette();
        pal.setColor(QPalette::Active, QPalette::WindowText, Qt::white);
        pal.setColor(QPalette::Inactive, QPalette::WindowText, Qt::white);
        pal.setColor(QPalette::Disabled, QPalette::WindowText, QColor(160, 170, 200));
        child->setPalette(pal);
        child->setAutoFillBackground(false);
    }
}

void CBitmapDialog::showEvent(QShowEvent* event)
{
    ApplyTransparentText();
    QDialog::showEvent(event);
}

void CBitmapDialog::paintEvent(QPaintEvent*)
{
    // Without a picture the platform's plain background stays.
    if (m_bmpBack.isNull() || m_bmpBack.width() == 0 || m_bmpBack.height() == 0)
        return;
    QPainter painter(this);
    // A texture brush repeats the picture from (0, 0) without gaps or stretching; on a
    // doubled screen the picture drawn for it, elsewhere the plain one scaled with the
    // rest of the window, still without seams.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const bool doubled = devicePixelRatioF() > 1.5 && !m_bmpBack2x.isNull();
    painter.fillRect(rect(), QBrush(doubled ? m_bmpBack2x : m_bmpBack));

    // Group boxes keep the platform's colours: their titles get the window colour
    // behind them, as the platform draws a group box's caption on its own background.
    for (const QGroupBox* box : findChildren<QGroupBox*>()) {
        if (!box->isVisible() || box->title().isEmpty())
            continue;
        QStyleOptionGroupBox option;
        option.initFrom(box);
        option.text = box->title();
        option.subControls = QStyle::SC_GroupBoxLabel;
        option.textAlignment = box->alignment();
        option.lineWidth = 1;
        const QRect label = box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
        if (label.isValid()) {
            const QRect patch = QRect(box->mapTo(this, label.topLeft()), label.size()).adjusted(-2, 0, 2, 0);
            painter.fillRect(patch, box->palette().color(QPalette::Window));
        }
    }
}

void CBitmapDialog::RefuseEntry(std::string_view message, QWidget* field)
{
    Prompt().MessageBox(message, MsgButtons::Ok);
    if (!field)
        return;
    field->setFocus(Qt::OtherFocusReason);
    if (auto* line = qobject_cast<QLineEdit*>(field))
        line->selectAll();
    else if (auto* text = qobject_cast<QPlainTextEdit*>(field))
        text->selectAll();
}
