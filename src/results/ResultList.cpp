/*
 * Shows an IResultRows as a table of paths and texts under a summary line. SetRows hands the rows
 * to the model; a double click, Enter or Step ends in Follow, which emits the target of the row.
 * The rows object stays with the caller, who must replace it here before destroying it. Changes to
 * the document are gathered into one queued update that marks the list stale and refreshes it.
 */
#include "results/ResultList.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "model/StringTable.h"
#include "qt/QtString.h"
#include "results/ResultListModel.h"

namespace {

// Paths are cut at their start, where they are alike: their ends tell them apart.
class CPathDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->textElideMode = Qt::ElideLeft;
    }
};

} // namespace

CResultList::CResultList(QWidget* parent) : QWidget(parent)
{
    m_pSummary = new QLabel(this);
    m_pSummary->setTextFormat(Qt::PlainText);
    m_pStale = new QLabel(ToQString(str::kResultStale), this);
    m_pStale->setTextFormat(Qt::PlainText);
    QFont italic = m_pStale->font();
    italic.setItalic(true);
    m_pStale->setFont(italic);
    m_pStale->hide();

    m_pModel = new CResultListModel(this);
    m_pModel->SetHeaders(ToQString(str::kResultColumnPath), ToQString(str::kResultColumnText));
    m_pView = new QTableView(this);
    m_pView->setModel(m_pModel);
    m_pView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pView->setShowGrid(false);
    m_pView->setWordWrap(false);
    // The view does not take ownership of a column's delegate, so the delegate gets the view as
    // its parent, which frees it.
    m_pView->setItemDelegateForColumn(CResultListModel::kPathColumn, new CPathDelegate(m_pView));
    // Every row as high as the font's line: the view never measures one.
    QHeaderView* rows = m_pView->verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(m_pView->fontMetrics().height() + 4);
    QHeaderView* columns = m_pView->horizontalHeader();
    columns->setSectionResizeMode(QHeaderView::Interactive);
    columns->setStretchLastSection(true);
    columns->setHighlightSections(false);
    m_pView->setColumnWidth(CResultListModel::kPathColumn, kPathColumnWidth);
    m_pView->installEventFilter(this);
    connect(m_pView, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { Follow(index.row()); });

    auto* line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(m_pSummary);
    line->addWidget(m_pStale, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(line);
    layout->addWidget(m_pView, 1);
}

void CResultList::SetRows(IResultRows* rows)
{
    m_pModel->SetRows(rows);
    m_pView->scrollToTop();
    // New rows start without the stale mark; a caller that wants it sets it afterwards.
    SetStale(false);
}

int CResultList::Count() const
{
    return m_pModel->rowCount();
}

void CResultList::SetSummary(const QString& text)
{
    m_pSummary->setText(text);
}

void CResultList::SetStale(bool stale)
{
    if (stale == m_bStale)
        return;
    m_bStale = stale;
    m_pStale->setVisible(stale);
}

bool CResultList::IsListed() const
{
    // A summary alone counts as a list too, so it can also be marked stale.
    return m_pModel->Rows() || !m_pSummary->text().isEmpty();
}

void CResultList::NoteDocumentChanged()
{
    if (m_bStalePending || !IsListed())
        return;
    // Until the queued call runs, further changes add nothing: ten edits in one turn of the event
    // loop refresh the rows once.
    m_bStalePending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_bStalePending = false;
            // The list may have been cleared between the change and this call.
            if (!IsListed())
                return;
            SetStale(true);
            Refresh();
        },
        Qt::QueuedConnection);
}

void CResultList::Refresh()
{
    m_pModel->Refresh();
}

bool CResultList::Step(int step, int first)
{
    first = std::max(first, 0);
    const int count = Count() - first;
    if (count <= 0)
        return false;
    const QModelIndex current = m_pView->currentIndex();
    // No current row, or one above first, starts just outside the range: -1 going forward, count
    // going back. A step of one then lands on the first or the last row.
    const int from = current.isValid() && current.row() >= first ? current.row() - first : (step > 0 ? -1 : count);
    // Wraps round in both directions. With first 2 and 7 rows, count is 5: from row 6 a step of 1
    // gives (4 + 1) % 5 = 0, so row 2; from row 2 a step of -1 gives -1, plus 5 is 4, so row 6.
    // Count is added because % keeps the sign of a negative left side.
    const int row = first + static_cast<int>(((static_cast<long long>(from) + step) % count + count) % count);
    m_pView->setCurrentIndex(m_pModel->index(row, CResultListModel::kPathColumn));
    m_pView->scrollTo(m_pView->currentIndex());
    // Followed even when the round has a single row and the current one does not change.
    Follow(row);
    return true;
}

void CResultList::FollowCurrent()
{
    const QModelIndex current = m_pView->currentIndex();
    if (current.isValid())
        Follow(current.row());
}

void CResultList::Follow(int row)
{
    if (row >= 0 && row < Count())
        emit followed(m_pModel->TargetAt(row));
}

bool CResultList::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_pView && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Enter on the keypad carries KeypadModifier, so that one is masked out; Enter with Ctrl,
        // Shift or Alt goes on to the table. Returning true keeps the table from handling the key
        // as well.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            FollowCurrent();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
