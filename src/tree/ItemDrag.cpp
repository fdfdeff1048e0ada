#include "tree/ItemDrag.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <algorithm>

#include "qt/TreeStoreModel.h"
#include "tree/DragImage.h"
#include "tree/LeftView.h"
#include "widgets/DragCursors.h"

CItemDrag::CItemDrag(CLeftView& pane) : m_pane(pane)
{
    m_scrollTimer.setInterval(kAutoScrollMs);
    QObject::connect(&m_scrollTimer, &QTimer::timeout, &m_scrollTimer, [this] { OnAutoScroll(); });
    m_expandTimer.setSingleShot(true);
    m_expandTimer.setInterval(kAutoExpandMs);
    QObject::connect(&m_expandTimer, &QTimer::timeout, &m_expandTimer, [this] { OnAutoExpand(); });
}

CItemDrag::~CItemDrag()
{
    End();
}

// --- the pane's events -------------------------------------------------------------------

void CItemDrag::OnLeftPress(const QPoint& pt, bool onRow)
{
    // A drag starts once the mouse moves far enough with the button held.
    m_bPending = onRow;
    m_ptPress = pt;
}

bool CItemDrag::OnMouseMove(QMouseEvent& event)
{
    const QPoint pt = event.position().toPoint();
    if (m_bDragging) {
        if (!(event.buttons() & Qt::LeftButton)) {
            // The release went elsewhere: no drag outlives its button.
            End();
            return true;
        }
        m_bCopyKey = event.modifiers().testFlag(Qt::ControlModifier);
        MoveTo(pt);
        event.accept(); // the view does not select rows under a drag
        return true;
    }
    if (!m_bPending || !(event.buttons() & Qt::LeftButton))
        return false;
    // Until the drag begins the view does not see the moves either: it would select the
    // rows the mouse crosses, and the caret would follow them away from the pressed row.
    event.accept();
    if ((pt - m_ptPress).manhattanLength() >= QApplication::startDragDistance()) {
        m_bPending = false;
        m_bCopyKey = event.modifiers().testFlag(Qt::ControlModifier);
        Begin(m_ptPress);
        MoveTo(pt);
    }
    return true;
}

bool CItemDrag::OnMouseRelease(const QMouseEvent& event)
{
    m_bPending = false;
    if (event.button() != Qt::LeftButton || !m_bDragging)
        return false;
    m_bCopyKey = event.modifiers().testFlag(Qt::ControlModifier);
    Drop(event.position().toPoint());
    return true;
}

bool CItemDrag::OnKeyPress(const QKeyEvent& event)
{
    if (!m_bDragging)
        return false;
    if (event.key() == Qt::Key_Escape) {
        End();
        return true;
    }
    if (event.key() == Qt::Key_Control) {
        m_bCopyKey = true;
        UpdateCursor();
    }
    return false;
}

void CItemDrag::OnKeyRelease(const QKeyEvent& event)
{
    if (event.key() == Qt::Key_Control && m_bDragging) {
        m_bCopyKey = false;
        UpdateCursor();
    }
}

void CItemDrag::OnFocusOut()
{
    // Another window, pane or a message box took the focus: the drag is over.
    End();
    m_bCopyKey = false;
}

// --- the drag's steps --------------------------------------------------------------------

void CItemDrag::Begin(const QPoint& ptDrag)
{
    End();
    // A left press selects its row first, so the dragged item is the selected one.
    m_hItem = m_pane.m_tree.GetSelectedItem();
    const QModelIndex index = m_pane.Model()->indexFor(m_hItem);
    if (!m_hItem || !index.isValid())
        return;
    if (m_pane.state() == CLeftView::EditingState)
        return;
    // The item's picture as the pane shows it: from its indentation to the end of its text.
    QWidget* viewport = m_pane.viewport();
    QRect rcItem = m_pane.visualRect(index);
    QStyleOptionViewItem option;
    m_pane.initViewItemOption(&option);
    rcItem.setWidth(std::min(rcItem.width(), m_pane.itemDelegate()->sizeHint(option, index).width() + 4));
    const qreal ratio = viewport->devicePixelRatioF();
    QPixmap image(rcItem.size() * ratio);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    viewport->render(&image, QPoint(), QRegion(rcItem), QWidget::DrawWindowBackground);
    m_pImage = new CDragImage(viewport, image, ptDrag - rcItem.topLeft());
    m_pImage->show();
    m_pImage->raise();
    m_ptLast = ptDrag;
    m_bDragging = true;
    // Moves without the button reach the pane too: a release it never saw ends the drag.
    m_bViewportTracked = viewport->hasMouseTracking();
    viewport->setMouseTracking(true);
    m_scrollTimer.start();
    UpdateCursor();
}

void CItemDrag::MoveTo(const QPoint& pt)
{
    m_ptLast = pt;
    if (m_pImage)
        m_pImage->MoveTo(pt);
    UpdateCursor();
    // Resting on a closed element opens it after a while.
    const TreeItem target = m_pane.FindDropTarget(pt);
    if (target != m_hExpandItem) {
        m_hExpandItem = target;
        const CTreeStore& tree = m_pane.m_tree;
        if (target && tree.ItemHasChildren(target) && !tree.IsExpanded(target))
            m_expandTimer.start();
        else
            m_expandTimer.stop();
    }
}

void CItemDrag::UpdateCursor()
{
    if (!m_bDragging)
        return;
    // For the whole application: the mouse may leave the pane while the button is held.
    ShowDragCursor(m_nCursor, ChooseDragCursor(bool(m_pane.FindDropTarget(m_ptLast)), m_bCopyKey));
}

void CItemDrag::OnAutoScroll()
{
    if (!m_bDragging)
        return;
    const QWidget* viewport = m_pane.viewport();
    const int y = m_ptLast.y();
    // Near an edge or past it, as long as the mouse is above or below the pane itself.
    const bool inside = m_ptLast.x() >= 0 && m_ptLast.x() < viewport->width();
    QScrollBar* bar = m_pane.verticalScrollBar();
    const int before = bar->value();
    if (inside && y < kAutoScrollMargin)
        bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    else if (inside && y >= viewport->height() - kAutoScrollMargin)
        bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    if (bar->value() == before)
        return;
    // Other rows lie under the mouse now.
    m_pImage->SaveBackground();
    UpdateCursor();
}

void CItemDrag::OnAutoExpand()
{
    if (!m_bDragging || !m_hExpandItem || m_hExpandItem != m_pane.FindDropTarget(m_ptLast))
        return;
    if (m_pane.ViewDepth(m_hExpandItem) >= CLeftView::kMaxViewDepth - 1)
        return;
    m_pane.m_tree.Expand(m_hExpandItem, TreeExpand::Expand);
    m_pane.executeDelayedItemsLayout();
    m_pImage->SaveBackground();
}

void CItemDrag::Drop(const QPoint& pt)
{
    const TreeItem source = m_hItem;
    const TreeItem target = m_pane.FindDropTarget(pt);
    const bool copy = m_bCopyKey;
    // The picture goes first: a message box may come, and the tree changes below it.
    End();
    if (!target)
        return;
    // A moved item stays selected: shown in its new place, the target opened for it.
    if (m_pane.m_commands.DropItem(source, target, copy) == CItemCommands::DropResult::Moved)
        m_pane.RevealSelected();
}

void CItemDrag::End()
{
    m_bDragging = false;
    m_bPending = false;
    m_hItem = {};
    m_hExpandItem = {};
    m_scrollTimer.stop();
    m_expandTimer.stop();
    // Deleting the picture shows the tree below it again, without a trace.
    if (m_pImage)
        m_pane.viewport()->setMouseTracking(m_bViewportTracked);
    delete m_pImage;
    m_pImage = nullptr;
    HideDragCursor(m_nCursor);
}
