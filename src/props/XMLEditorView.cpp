#include "props/XMLEditorView.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include "props/PropertyDrop.h"
#include "store/ListRows.h"
#include "widgets/DragCursors.h"

CXMLEditorView::CXMLEditorView(CListRows& rows, const CTreeStore& tree, QWidget* parent)
    : CPropertyListView(rows, tree, parent)
{
    OnInitialUpdate();
}

CXMLEditorView::~CXMLEditorView()
{
    EndDrag();
}

void CXMLEditorView::OnInitialUpdate()
{
    SetupColumns();
    Rows().DeleteAllItems();
}

void CXMLEditorView::SetDropTargets(CXMLEditorDoc* doc, std::function<TreeItem(const QPoint&)> itemAtWindowPoint)
{
    EndDrag();
    m_pDrop = doc ? std::make_unique<CPropertyDrop>(*doc, Rows()) : nullptr;
    m_itemAtWindowPoint = std::move(itemAtWindowPoint);
}

void CXMLEditorView::resizeEvent(QResizeEvent* event)
{
    CPropertyListView::resizeEvent(event);
    ResizeValueColumn();
}

bool CXMLEditorView::viewportEvent(QEvent* event)
{
    const bool result = CPropertyListView::viewportEvent(event);
    // The viewport also changes width when a scroll bar comes or goes.
    if (event->type() == QEvent::Resize)
        ResizeValueColumn();
    return result;
}

// --- dragging rows ---------------------------------------------------------------------

TreeItem CXMLEditorView::FindDropTarget(const QPoint& pt) const
{
    if (!m_pDrop || !m_itemAtWindowPoint)
        return {};
    // Over the list itself there is no target; the tree answers only over its rows.
    // Window coordinates, not the screen's: both panes share the window.
    if (rect().contains(viewport()->mapTo(this, pt)))
        return {};
    return m_pDrop->FindDropTarget(m_itemAtWindowPoint(viewport()->mapTo(window(), pt)), m_hDragSourceItem);
}

void CXMLEditorView::mousePressEvent(QMouseEvent* event)
{
    if (m_bDragging) {
        // Any other button ends the drag and does nothing else.
        EndDrag();
        event->accept();
        return;
    }
    const QModelIndex index = indexAt(event->position().toPoint());
    m_bDragPending = event->button() == Qt::LeftButton && index.isValid();
    m_ptPress = event->position().toPoint();
    m_bDeferredPress = false;
    if (m_bDragPending && event->modifiers() == Qt::NoModifier && selectionModel()->isSelected(index)) {
        // A press on a selected row may start dragging all selected rows: the selection
        // narrows to this row only if the button comes up without a drag.
        m_bDeferredPress = true;
        m_deferredIndex = index;
        setFocus(Qt::MouseFocusReason);
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        event->accept();
        return;
    }
    CPropertyListView::mousePressEvent(event);
}

void CXMLEditorView::mouseMoveEvent(QMouseEvent* event)
{
    if (m_bDragging) {
        if (!(event->buttons() & Qt::LeftButton)) {
            EndDrag(); // the release went elsewhere
            return;
        }
        m_bCopyKey = event->modifiers().testFlag(Qt::ControlModifier);
        UpdateDragCursor(event->position().toPoint());
        event->accept(); // no selecting rows under a drag
        return;
    }
    if (m_bDragPending && (event->buttons() & Qt::LeftButton) &&
        (event->position().toPoint() - m_ptPress).manhattanLength() >= QApplication::startDragDistance()) {
        m_bDragPending = false;
        m_bCopyKey = event->modifiers().testFlag(Qt::ControlModifier);
        OnBeginDrag();
        if (m_bDragging) {
            m_bDeferredPress = false;
            UpdateDragCursor(event->position().toPoint());
            event->accept();
            return;
        }
    }
    if (m_bDeferredPress)
        return; // the view saw no press: it must not select from an old one
    CPropertyListView::mouseMoveEvent(event);
}

void CXMLEditorView::OnBeginDrag()
{
    if (!m_pDrop || m_nEditRow >= 0 || state() == QAbstractItemView::EditingState)
        return;
    m_nSelectedCount = 0;
    for (int row = Rows().GetNextSelected(); row >= 0; row = Rows().GetNextSelected(row))
        ++m_nSelectedCount;
    if (m_nSelectedCount == 0)
        return;
    m_hDragSourceItem = m_tree.GetSelectedItem();
    m_bDragging = true;
    // Moves without the button reach the list too: a release it never saw ends the drag.
    m_bViewportTracked = viewport()->hasMouseTracking();
    viewport()->setMouseTracking(true);
}

void CXMLEditorView::UpdateDragCursor(const QPoint& pt)
{
    m_ptDragLast = pt;
    if (!m_bDragging)
        return;
    // For the whole application: the mouse is over the tree pane when it matters.
    ShowDragCursor(m_nDragCursor, ChooseDragCursor(bool(FindDropTarget(pt)), m_bCopyKey, m_nSelectedCount));
}

void CXMLEditorView::mouseReleaseEvent(QMouseEvent* event)
{
    m_bDragPending = false;
    if (m_bDeferredPress && event->button() == Qt::LeftButton) {
        m_bDeferredPress = false;
        if (m_deferredIndex.isValid())
            selectionModel()->setCurrentIndex(m_deferredIndex,
                                              QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        event->accept();
        return;
    }
    if (!m_bDragging || event->button() != Qt::LeftButton) {
        CPropertyListView::mouseReleaseEvent(event);
        return;
    }
    m_bCopyKey = event->modifiers().testFlag(Qt::ControlModifier);
    const TreeItem target = FindDropTarget(event->position().toPoint());
    const TreeItem source = m_hDragSourceItem;
    const bool copy = m_bCopyKey;
    EndDrag();
    // The view's own release would now select the row it was pressed on: the selection
    // stays as it was dragged.
    setState(QAbstractItemView::NoState);
    event->accept();
    if (target)
        m_pDrop->Drop(source, target, copy);
}

void CXMLEditorView::keyPressEvent(QKeyEvent* event)
{
    if (m_bDragging && event->key() == Qt::Key_Escape) {
        EndDrag();
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Control) {
        m_bCopyKey = true;
        UpdateDragCursor(m_ptDragLast);
    }
    CPropertyListView::keyPressEvent(event);
}

void CXMLEditorView::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Control) {
        m_bCopyKey = false;
        UpdateDragCursor(m_ptDragLast);
    }
    CPropertyListView::keyReleaseEvent(event);
}

void CXMLEditorView::focusOutEvent(QFocusEvent* event)
{
    CPropertyListView::focusOutEvent(event);
    EndDrag();
    m_bCopyKey = false;
}

void CXMLEditorView::EndDrag()
{
    if (m_bDragging)
        viewport()->setMouseTracking(m_bViewportTracked);
    m_bDragging = false;
    m_bDragPending = false;
    m_hDragSourceItem = {};
    m_nSelectedCount = 0;
    HideDragCursor(m_nDragCursor);
}
