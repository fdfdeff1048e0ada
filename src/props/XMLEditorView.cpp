#include "props/XMLEditorView.h"

#include <QEvent>

#include "platform/ListRows.h"

CXMLEditorView::CXMLEditorView(CListRows& rows, const CTreeStore& tree, QWidget* parent)
    : CPropertyListView(rows, tree, parent)
{
    OnInitialUpdate();
}

void CXMLEditorView::OnInitialUpdate()
{
    SetupColumns();
    Rows().DeleteAllItems();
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
