#include "props/PropertyListView.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <algorithm>
#include <memory>

#include "model/EditStep.h"
#include "model/NameRules.h"
#include "model/PropertyParser.h"
#include "model/PropertyRules.h"
#include "model/StringTable.h"
#include "props/AddPropertyDlg.h"
#include "props/InPlaceEdit.h"
#include "props/ParsePropertyDlg.h"
#include "qt/ListRowsModel.h"
#include "qt/QtString.h"
#include "services/Prompt.h"
#include "store/ListRows.h"
#include "store/TreeStore.h"

CPropertyListView::CPropertyListView(CListRows& rows, const CTreeStore& tree, QWidget* parent)
    : QTableView(parent), m_tree(tree), m_rows(rows)
{
    // A report list: full-row selection of several rows, grid lines, no sorting and
    // no editing of names; values are edited through BeginValueEdit only.
    setShowGrid(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSortingEnabled(false);
    setWordWrap(false);
    setTabKeyNavigation(false);
    setIconSize(QSize(16, 16));
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(std::max(fontMetrics().height(), 16) + 4); // a list's row height
    QHeaderView* header = horizontalHeader();
    header->setSectionsClickable(false);
    header->setHighlightSections(false);
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setMinimumSectionSize(0);

    m_pModel = new CListRowsModel(&m_rows, this);
    // Before setModel, so these run ahead of the selection model's own handling of a
    // removal, whose selection updates are not the user's.
    connect(m_pModel, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this] { ++m_nModelChanging; });
    connect(m_pModel, &QAbstractItemModel::rowsRemoved, this, [this] { --m_nModelChanging; });
    connect(m_pModel, &QAbstractItemModel::modelAboutToBeReset, this, [this] { ++m_nModelChanging; });
    // An editor over a row that goes away (or moves up) would write into another row.
    connect(m_pModel, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex&, int first) { OnRowsAboutToBeRemoved(first); });
    connect(m_pModel, &QAbstractItemModel::modelAboutToBeReset, this, [this] { OnRowsAboutToBeRemoved(0); });
    connect(m_pModel, &QAbstractItemModel::modelReset, this, [this] { --m_nModelChanging; });
    setModel(m_pModel);

    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { OnViewSelectionChanged(); });
    // An open editor follows its cell when the columns change width (scrolling moves it
    // with the viewport's contents already).
    connect(header, &QHeaderView::sectionResized, this, [this] { PlaceValueEditor(); });
    connect(m_pModel, &CListRowsModel::rowSelectionChanged, this, &CPropertyListView::OnRowSelectionChanged);
}

CPropertyListView::~CPropertyListView()
{
    // The editor must not report to a list that is going away.
    if (m_pEdit) {
        m_pEdit->disconnect(this);
        delete m_pEdit;
    }
}

void CPropertyListView::SetupColumns()
{
    if (m_bListReady)
        return;
    // Index = the row's image number (PropertyImageFor).
    m_pModel->SetImages({QIcon(QStringLiteral(":/res/row_property.svg")), QIcon(QStringLiteral(":/res/row_href.svg")),
                         QIcon(QStringLiteral(":/res/row_type.svg")), QIcon(QStringLiteral(":/res/row_value.svg"))});
    m_pModel->SetHeaders(ToQString(str::kColumnProperty), ToQString(str::kColumnValue));
    setColumnWidth(0, kPropertyColumnWidth);
    setColumnWidth(1, 130);
    m_bListReady = true;
    ResizeValueColumn();
}

void CPropertyListView::ResizeValueColumn()
{
    if (!m_bListReady)
        return;
    // Always from the initial 150, whatever the user made of the Property column.
    setColumnWidth(1, std::max(0, viewport()->width() - kPropertyColumnWidth));
}

// --- rows ---------------------------------------------------------------------------------

void CPropertyListView::AddPropertyRow(const std::string& strName, const std::string& strValue)
{
    if (const std::optional<std::string> problem = UnstorableTextProblem(strValue)) {
        Prompt().MessageBox(*problem, MsgButtons::Ok);
        return;
    }
    CEditStep step(m_pDoc, str::kStepAddProperty);
    const AddRowResult result = ::AddPropertyRow(m_rows, strName, strValue);
    // After the overwrite question, whatever the answer, the keys come back here.
    if (result == AddRowResult::Overwritten || result == AddRowResult::Kept)
        setFocus();
}

// --- the value editor -----------------------------------------------------------------------

void CPropertyListView::BeginValueEdit(int nRow, const std::string& text)
{
    CommitValueEdit(); // one editor at a time
    if (nRow < 0 || nRow >= m_rows.GetItemCount())
        return;
    m_nEditRow = nRow;
    scrollTo(m_pModel->index(nRow, 1));
    auto* editor = new CInPlaceEdit(viewport());
    connect(editor, &CInPlaceEdit::commitRequested, this, &CPropertyListView::OnInPlaceCommit, Qt::DirectConnection);
    connect(editor, &CInPlaceEdit::cancelRequested, this, &CPropertyListView::OnInPlaceCancel, Qt::DirectConnection);
    m_pEdit = editor;
    PlaceValueEditor();
    editor->setTextMargins(CInPlaceEdit::kTextIndent - CInPlaceEdit::kFieldMargin, 0, 0, 0);
    editor->setText(ToQString(text));
    editor->show();
    editor->setFocus(Qt::OtherFocusReason);
    editor->end(false); // caret after the text, nothing selected
}

void CPropertyListView::PlaceValueEditor()
{
    // Across the whole Value cell, as high as the row; its text begins 6 pixels inside
    // the column. (The field covers the cell from its left edge, so the cell's own
    // text, drawn nearer the edge than that, does not show beside it.)
    if (m_pEdit)
        m_pEdit->setGeometry(columnViewportPosition(1), rowViewportPosition(m_nEditRow), columnWidth(1),
                             rowHeight(m_nEditRow));
}

void CPropertyListView::OnInPlaceCommit()
{
    if (!m_pEdit)
        return;
    // Enter leaves the keys on the list; when the focus went elsewhere it stays there.
    const bool focusHere = m_pEdit->hasFocus();
    const std::string text = ToStdString(m_pEdit->text());
    CEditStep step(m_pDoc, str::kStepEditValue);
    if (const std::optional<std::string> problem = UnstorableTextProblem(text)) {
        Prompt().MessageBox(*problem, MsgButtons::Ok);
    } else if (!text.empty()) {
        m_rows.SetItemText(m_nEditRow, 1, text);
    } else if (Prompt().MessageBox(str::kZeroLengthValue, MsgButtons::YesNo, MsgIcon::None) == MsgAnswer::Yes) {
        m_rows.SetItemText(m_nEditRow, 1, std::string());
    }
    if (focusHere || !QApplication::focusWidget() || QApplication::focusWidget() == m_pEdit)
        setFocus();
    CloseValueEditor();
}

void CPropertyListView::OnInPlaceCancel()
{
    const bool focusHere = m_pEdit && m_pEdit->hasFocus();
    CloseValueEditor();
    if (focusHere)
        setFocus();
}

void CPropertyListView::CommitValueEdit()
{
    if (m_pEdit)
        m_pEdit->EndByFocusLoss();
}

void CPropertyListView::CancelValueEdit()
{
    if (m_pEdit)
        OnInPlaceCancel();
}

void CPropertyListView::CloseValueEditor()
{
    if (!m_pEdit)
        return;
    CInPlaceEdit* editor = m_pEdit;
    m_pEdit = nullptr;
    m_nEditRow = -1; // no edit under way: the rows may be dragged again
    editor->disconnect(this);
    editor->hide();
    editor->deleteLater(); // it may be inside its own key or focus handler
}

void CPropertyListView::OnRowsAboutToBeRemoved(int first)
{
    // The rows are being replaced or shifted under an open editor: its row is gone
    // (a command that does this commits the editor first).
    if (m_pEdit && first <= m_nEditRow)
        OnInPlaceCancel();
}

void CPropertyListView::DeleteSelectedProperties()
{
    if (m_rows.GetNextSelected() == -1) {
        Prompt().MessageBox(str::kSelectItemFirst, MsgButtons::Ok);
        setFocus();
        return;
    }
    // One question for all the selected rows.
    if (Prompt().MessageBox(str::kDeletePropertyAsk, MsgButtons::YesNo, MsgIcon::Question) != MsgAnswer::Yes)
        return;
    setFocus();
    CEditStep step(m_pDoc, str::kStepDeleteProperty);
    for (int row = m_rows.GetNextSelected(); row != -1; row = m_rows.GetNextSelected())
        m_rows.DeleteItem(row);
}

void CPropertyListView::OnDeleteProperty()
{
    DeleteSelectedProperties();
}

void CPropertyListView::OnAddProperty()
{
    CAddPropertyDlg dlg(window());
    if (dlg.DoModal() != QDialog::Accepted)
        return;
    setFocus();
    AddPropertyRow(dlg.m_strPropName, dlg.m_strPropValue);
}

void CPropertyListView::OnParsePropertyString()
{
    ParsePropertyString();
}

void CPropertyListView::ParsePropertyString()
{
    CParsePropertyDlg dlg(window());
    if (dlg.DoModal() != QDialog::Accepted)
        return;
    // Rows added before a bad token stay; all the pairs are one step.
    CEditStep step(m_pDoc, str::kStepParseProperties);
    if (!ParsePropertyTokens(dlg.m_strPropertyString,
                             [this](std::string_view token) { return ParsePropertyPair(token); }))
        Prompt().MessageBox(str::kIncorrectInput, MsgButtons::Ok);
}

bool CPropertyListView::ParsePropertyPair(std::string_view strToken)
{
    return ::ParsePropertyPair(
        strToken, [this](const std::string& name, const std::string& value) { AddPropertyRow(name, value); });
}

int CPropertyListView::FirstSelectedRow() const
{
    return m_rows.GetNextSelected();
}

// --- selection: the rows' flags and the view's selection in step -------------------------

void CPropertyListView::OnViewSelectionChanged()
{
    if (m_bSyncing || m_nModelChanging > 0)
        return;
    m_bSyncing = true;
    const QItemSelectionModel* sel = selectionModel();
    for (int row = 0; row < m_rows.GetItemCount(); ++row)
        m_rows.SetSelected(row, sel->isRowSelected(row, QModelIndex()));
    m_bSyncing = false;
}

void CPropertyListView::OnRowSelectionChanged(int)
{
    if (m_bSyncing)
        return;
    m_bSyncing = true;
    QItemSelection selection;
    for (int row = m_rows.GetNextSelected(); row != -1; row = m_rows.GetNextSelected(row))
        selection.select(m_pModel->index(row, 0), m_pModel->index(row, 1));
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    m_bSyncing = false;
}

// --- keys, clicks and the context menu -----------------------------------------------------

void CPropertyListView::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_F2) && mods == Qt::NoModifier) {
        const int row = FirstSelectedRow();
        if (row >= 0)
            BeginValueEdit(row, m_rows.GetItemText(row, 1));
        event->accept();
        return;
    }
    if (key == Qt::Key_Delete && mods == Qt::NoModifier) {
        DeleteSelectedProperties();
        QTableView::keyPressEvent(event);
        return;
    }
    if (key == Qt::Key_Menu || (key == Qt::Key_F10 && mods == Qt::ShiftModifier)) {
        const int row = FirstSelectedRow();
        const QRect rect = row >= 0 ? visualRect(m_pModel->index(row, 0)) : QRect();
        std::unique_ptr<QMenu> menu(CreateContextMenu(this));
        menu->exec(viewport()->mapToGlobal(rect.isValid() ? rect.bottomLeft() : QPoint(0, 0)));
        event->accept();
        return;
    }
    // Typing a character starts editing the first selected row's value with just that
    // character, so the first key replaces the value.
    const QString text = event->text();
    const bool typed =
        !text.isEmpty() && text.at(0).isPrint() && !(mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (typed) {
        const int row = FirstSelectedRow();
        if (row >= 0) {
            BeginValueEdit(row, ToStdString(text));
            event->accept();
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

void CPropertyListView::focusInEvent(QFocusEvent* event)
{
    QTableView::focusInEvent(event);
    // Entered from the keyboard (Tab, Backtab; F6 and Shift+F6 give those reasons) with
    // no row selected: the current row, or the first, becomes the selected one, so the
    // keys that act on the selected rows act at once and Down goes on from it.
    const Qt::FocusReason reason = event->reason();
    if ((reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason) || m_rows.GetItemCount() == 0 ||
        m_rows.GetNextSelected() != -1)
        return;
    const QModelIndex current = currentIndex();
    const int row = current.isValid() ? current.row() : 0;
    selectionModel()->setCurrentIndex(m_pModel->index(row, 0),
                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void CPropertyListView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Whichever column was hit; below the last row there is no row and no editor. The
    // view's own handling first, so the editor keeps the focus.
    const QModelIndex index = indexAt(event->position().toPoint());
    QTableView::mouseDoubleClickEvent(event);
    if (index.isValid())
        BeginValueEdit(index.row(), m_rows.GetItemText(index.row(), 1));
}

void CPropertyListView::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
    // The menu keys are handled in keyPressEvent, so one key opens one menu.
    if (event->reason() == QContextMenuEvent::Keyboard)
        return;
    std::unique_ptr<QMenu> menu(CreateContextMenu(this));
    menu->exec(event->globalPos());
}

QMenu* CPropertyListView::CreateContextMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    auto add = [this, menu](int id, const char* text, void (CPropertyListView::*handler)()) {
        QAction* action = menu->addAction(ToQString(text));
        action->setData(id);
        connect(action, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
        return action;
    };
    QAction* addProperty = add(kIdAddProperty, str::kMenuAddProperty, &CPropertyListView::OnAddProperty);
    QAction* deleteProperty = add(kIdDeleteProperty, str::kMenuDeleteProperty, &CPropertyListView::OnDeleteProperty);
    menu->addSeparator();
    QAction* parse =
        add(kIdParsePropertyString, str::kCtxParsePropertyString, &CPropertyListView::OnParsePropertyString);

    // The one set of update rules decides, through the frame.
    for (QAction* action : {addProperty, deleteProperty, parse})
        action->setEnabled(m_contextMenuRule && m_contextMenuRule(action->data().toInt()));
    return menu;
}
