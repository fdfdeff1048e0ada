#include "qt/QtPrompt.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QScreen>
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
