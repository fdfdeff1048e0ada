#include "qt/QtPrompt.h"

#include <QApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QMessageBox>
#include <QScreen>
#include <QSpacerItem>
#include <QStyle>
#include <algorithm>

#include "qt/QtString.h"

namespace {

QMessageBox::Icon IconFor(MsgIcon icon)
{
    switch (icon) {
    case MsgIcon::Information:
        return QMessageBox::Information;
    case MsgIcon::Warning:
        return QMessageBox::Warning;
    case MsgIcon::Error:
        return QMessageBox::Critical;
    case MsgIcon::Question:
        return QMessageBox::Question;
    case MsgIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

// The default suffix from a filter like "XML Document (*.xml)": "xml".
QString SuffixOf(const QString& filter)
{
    const qsizetype star = filter.indexOf(QLatin1String("*."));
    if (star < 0)
        return {};
    qsizetype end = star + 2;
    while (end < filter.size() && filter[end].isLetterOrNumber())
        ++end;
    return filter.mid(star + 2, end - star - 2);
}

// Makes a box wide enough for its caption in the window's title bar: the caption in
// the title font, bold as window managers draw it, beside the bar's icon and its three
// buttons, each about as wide as the bar is high (Qt allows the caption 50 pixels, and
// a box with a short text showed its caption as "V..."). The box takes its width from
// its layout's minimum, so a spacer of that width goes below its rows.
void WidenForCaption(QMessageBox& box)
{
    QGridLayout* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid)
        return;
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    const QStyle* style = box.style();
    const int bar = style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &box);
    const int frame = style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, &box);
    int width = QFontMetrics(font).horizontalAdvance(box.windowTitle()) + 4 * bar + 2 * frame;
    if (const QScreen* screen = box.screen())
        width = std::min(width, screen->availableGeometry().width());
    const QMargins margins = grid->contentsMargins() + box.contentsMargins();
    const int spacer = width - margins.left() - margins.right();
    if (spacer > 0)
        grid->addItem(new QSpacerItem(spacer, 0, QSizePolicy::Fixed, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                      grid->columnCount());
}

// Puts a box in the middle of the owner's window, as far as the screen allows. Qt
// would centre it too, but from a geometry that a window being mapped has not got
// yet, which left boxes shown at start-up hanging off the window's edge.
void CentreOn(QWidget& box, const QWidget* owner)
{
    if (!owner || !owner->isVisible())
        return;
    const QWidget* window = owner->window();
    box.adjustSize();
    QRect rect(QPoint(), box.frameGeometry().size());
    rect.moveCenter(window->frameGeometry().center());
    if (const QScreen* screen = window->screen()) {
        const QRect area = screen->availableGeometry();
        rect.moveLeft(std::max(area.left(), std::min(rect.left(), area.right() - rect.width() + 1)));
        rect.moveTop(std::max(area.top(), std::min(rect.top(), area.bottom() - rect.height() + 1)));
    }
    box.move(rect.topLeft());
}

} // namespace

MsgAnswer CQtPrompt::MessageBox(std::string_view text, MsgButtons buttons, MsgIcon icon)
{
    QMessageBox box(IconFor(icon), ToQString(m_caption), ToQString(text), QMessageBox::NoButton, m_owner);
    switch (buttons) {
    case MsgButtons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case MsgButtons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        break;
    case MsgButtons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::Cancel);
        break;
    }
    WidenForCaption(box);
    CentreOn(box, m_owner);
    switch (box.exec()) {
    case QMessageBox::Yes:
        return MsgAnswer::Yes;
    case QMessageBox::No:
        return MsgAnswer::No;
    case QMessageBox::Cancel:
        return MsgAnswer::Cancel;
    default:
        break;
    }
    // Closing a box by its frame counts as its safe answer.
    if (buttons == MsgButtons::YesNoCancel)
        return MsgAnswer::Cancel;
    return buttons == MsgButtons::YesNo ? MsgAnswer::No : MsgAnswer::Ok;
}

std::optional<std::string> CQtPrompt::AskOpenPath(std::string_view filter, std::string_view folder)
{
    const QString path = QFileDialog::getOpenFileName(m_owner, QString(), ToQString(folder), ToQString(filter));
    if (path.isEmpty())
        return std::nullopt;
    return ToStdString(path);
}

std::optional<std::string> CQtPrompt::AskSavePath(std::string_view filter, std::string_view suggested)
{
    QFileDialog dialog(m_owner, QString(), ToQString(suggested), ToQString(filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(SuffixOf(ToQString(filter)));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return ToStdString(dialog.selectedFiles().constFirst());
}
