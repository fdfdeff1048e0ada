#pragma once
// A bottom pane's result list: a line with the count (or what stands in its place)
// and the stale mark, and the rows, one per hit, in a flat view of uniform row height
// that asks for a row's texts only when it paints it. Enter or a double click on a
// row follows it (the window selects and reveals its item); Step goes to the next or
// the previous row, round the ends, and follows it. The list itself changes nothing:
// whoever owns it says what to show.

#include <QWidget>

#include "results/ResultRows.h"

class CResultListModel;
class QLabel;
class QTableView;

class CResultList : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPathColumnWidth = 320;

    explicit CResultList(QWidget* parent = nullptr);

    // New rows (null: none), not stale; the view starts at the top with no current row.
    void SetRows(IResultRows* rows);
    int Count() const;
    // The line above the rows: the count, a value, or what the last run said.
    void SetSummary(const QString& text);
    // The document changed since the rows were made.
    void SetStale(bool stale);
    bool IsStale() const { return m_bStale; }
    // Rows, or a summary, are shown.
    bool IsListed() const;
    // The document has changed (the store reports every item of a large change): once
    // the events are done, a list that shows something is marked stale and its texts
    // are asked for again, once.
    void NoteDocumentChanged();
    // The rows' texts again (their paths read differently now).
    void Refresh();

    // Makes the row step away from the current one current (+1 the next, -1 the
    // previous; from no current row the first or the last), round the ends, and
    // follows it; rows before first are passed over. False when there are no rows
    // from first on.
    bool Step(int step, int first = 0);
    // Follows the current row.
    void FollowCurrent();

    QTableView* View() const { return m_pView; }
    CResultListModel* Model() const { return m_pModel; }
    QLabel* Summary() const { return m_pSummary; }
    QLabel* StaleMark() const { return m_pStale; }

signals:
    // A row was followed (Enter, a double click, Step): where it leads.
    void followed(const ResultTarget& target);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Follow(int row);

    QLabel* m_pSummary;
    QLabel* m_pStale;
    QTableView* m_pView;
    CResultListModel* m_pModel;
    bool m_bStale = false;
    bool m_bStalePending = false; // NoteDocumentChanged's mark is on its way
};
