#pragma once
// The property list: a report view of the rows (the selected element's properties,
// as a working copy). Everything that works on the rows lives here: adding a row
// under the overwrite question, deleting the selected rows, the keys and clicks that
// start a value edit, the value editor itself, and the pane's context menu.

#include <QPointer>
#include <QTableView>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "props/InPlaceEdit.h"

class CListRows;
class CListRowsModel;
class CXMLEditorDoc;
class CTreeStore;
class QMenu;

class CPropertyListView : public QTableView {
    Q_OBJECT
public:
    // Command ids of the context menu; the same numbers as the main menu's commands.
    static constexpr int kIdDeleteProperty = 32771;
    static constexpr int kIdAddProperty = 32772;
    static constexpr int kIdParsePropertyString = 32784;
    static constexpr int kPropertyColumnWidth = 150;

    // tree: the document's store, which the pane only reads (the context menu's rule
    // comes from the frame).
    CPropertyListView(CListRows& rows, const CTreeStore& tree, QWidget* parent = nullptr);
    ~CPropertyListView() override;

    CListRowsModel* Model() const { return m_pModel; }
    // The document whose history records the pane's commands as steps (none: nothing
    // is recorded). The rows are written back into the record as each step ends.
    void SetDocument(CXMLEditorDoc* doc) { m_pDoc = doc; }
    CListRows& Rows() { return m_rows; }

    // Pictures, headers and column widths, once.
    void SetupColumns();
    // The Value column takes the viewport's width less the Property column's initial width.
    void ResizeValueColumn();

    // Adds a row, or, after asking, overwrites the value of the row with the same name
    // (letter case counts). An empty name or value adds nothing.
    void AddPropertyRow(const std::string& strName, const std::string& strValue);
    // Opens the value editor over a row's Value cell with the given text, the caret
    // after it. An editor still open is committed first.
    virtual void BeginValueEdit(int nRow, const std::string& text);
    // The editor's reports: its text into the row (an empty text only after the
    // zero-length question), or nothing; either way the editor closes.
    void OnInPlaceCommit();
    void OnInPlaceCancel();
    // Commits an open editor as losing the focus does (before a command runs, so the
    // command sees the rows as the user sees them). Nothing when no editor is open.
    void CommitValueEdit();
    // Closes an open editor without writing its text (before an undo or redo).
    void CancelValueEdit();
    CInPlaceEdit* InPlaceEditor() const { return m_pEdit; }

    // Command handlers.
    void OnAddProperty();
    void OnDeleteProperty();
    void OnParsePropertyString();
    void DeleteSelectedProperties();
    // Runs the parse dialog and adds its pairs; "Incorrect input!" at the first bad one.
    void ParsePropertyString();
    // One name="value" token: false when it is not a pair; otherwise adds the row
    // (unless the cleaned name is empty) and returns true.
    bool ParsePropertyPair(std::string_view strToken);

    // The context menu, built afresh with its rules; the caller owns it. Its entries
    // are enabled by the rule the frame installs (command id in, enabled out); without
    // one they are grey.
    QMenu* CreateContextMenu(QWidget* parent);
    void SetContextMenuRule(std::function<bool(int)> rule) { m_contextMenuRule = std::move(rule); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

    int m_nEditRow = -1;      // row whose value is being edited, -1 while none is
    const CTreeStore& m_tree; // the document's store: its caret is the element the rows show

private:
    void OnViewSelectionChanged();
    void OnRowSelectionChanged(int row);
    int FirstSelectedRow() const;
    void CloseValueEditor();
    void PlaceValueEditor();
    void OnRowsAboutToBeRemoved(int first);

    CListRows& m_rows;
    CXMLEditorDoc* m_pDoc = nullptr;
    CListRowsModel* m_pModel = nullptr;
    QPointer<CInPlaceEdit> m_pEdit; // the value editor while one is open
    std::function<bool(int)> m_contextMenuRule;
    bool m_bListReady = false;
    bool m_bSyncing = false;  // the view's selection is being set from the rows
    int m_nModelChanging = 0; // rows being removed: Qt's own selection updates are not the user's
};
