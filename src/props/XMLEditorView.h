#pragma once
// The right pane: the property list with its set-up for each document and the
// Value column that follows the pane's width.

#include "props/PropertyListView.h"

class CXMLEditorView : public CPropertyListView {
    Q_OBJECT
public:
    CXMLEditorView(CListRows& rows, const CTreeStore& tree, QWidget* parent = nullptr);

    // Run for each new or opened document: columns once, then no rows.
    void OnInitialUpdate();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool viewportEvent(QEvent* event) override;
};
