#pragma once
// Find by XPath, the pane along the window's bottom: the expression field with its
// history (kept in the profile), the result list (one row per node, its path and its
// text; a number, string or boolean shows as the value), an error under the field
// with its position, and the prefix table, filled from the document and editable.
// Enter evaluates, on a worker (CXPathRunner) while the window holds edits back:
// after half a second the wait cursor shows, and Escape or Cancel stops it. The pane
// is told when the document changes (the list is then marked stale) or is replaced;
// it tells the window where a followed row leads and when it runs.

#include <QWidget>
#include <memory>
#include <vector>

#include "results/ResultRows.h"
#include "results/XPathRunner.h"

class CResultList;
class CWaitCursorLater;
class CXPathContext;
class CXPathResultRows;
class QComboBox;
class QLabel;
class QPushButton;
class QShortcut;
class QSplitter;
class QTableWidget;

class CXPathPane : public QWidget {
    Q_OBJECT
public:
    // The profile's section and key of the expressions evaluated, latest first.
    static constexpr char kSettingsSection[] = "XPath";
    static constexpr char kHistoryKey[] = "History";
    static constexpr int kHistorySize = 20;

    explicit CXPathPane(CXPathContext& context, QWidget* parent = nullptr);
    ~CXPathPane() override;

    // The field, its text selected, takes the focus.
    void FocusExpression();
    // Evaluates the field's text (kept first in the history); nothing for an empty one.
    void Evaluate();
    // Stops a run under way; the list then says it was stopped.
    void Cancel();
    bool IsRunning() const { return m_runner.IsRunning(); }
    // The rows listed, and stepping through them (F3, Shift+F3), following each.
    int HitCount() const;
    bool Step(int step);

    // The document changed (an edit, an undo, a redo): the list says so.
    void OnDocumentChanged();
    // The document is being replaced (a load, New): a run stops, the rows and the
    // prefix table go (the list says the document changed).
    void OnDocumentReplaced();
    // A document is there again: the prefix table is filled from it (while shown).
    void OnDocumentLoaded();

    // For tests: called on the worker before each evaluation, with the cancel flag.
    void SetBeforeEvaluate(CXPathRunner::Hook hook) { m_runner.SetBeforeEvaluate(std::move(hook)); }

    QComboBox* ExpressionBox() const { return m_pExpression; }
    QPushButton* EvaluateButton() const { return m_pEvaluate; }
    QPushButton* CancelButton() const { return m_pCancel; }
    QLabel* ErrorLabel() const { return m_pError; }
    CResultList* List() const { return m_pList; }
    QTableWidget* PrefixTable() const { return m_pPrefixes; }

signals:
    // A row was followed: the window selects and reveals where it leads.
    void followed(const ResultTarget& target);
    // A run began or ended; slow: it has run for half a second (the wait cursor shows).
    void runningChanged(bool running);
    void runSlow();
    // The rows listed changed (their number, or none).
    void hitsChanged();
    // The prefix table changed (paths read differently).
    void prefixesChanged();

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void Start(XPathRunRequest request);
    void OnRunFinished(unsigned run);
    void EndRun();
    void ShowOutcome(XPathRunOutcome& outcome);
    void ShowError(const XPathError& error);
    void ClearRows();
    void LearnIfShown();
    void ShowPrefixes(); // the table as the context has it, and the paths with it
    void Remember(const QString& expression);
    void LoadHistory();
    void FillPrefixTable();
    void OnPrefixEdited();
    void SetRunningLook(bool running);

    CXPathContext& m_context;
    CXPathRunner m_runner;
    unsigned m_nRun = 0;             // the run under way (finished runs of older numbers are ignored)
    bool m_bEvaluating = false;      // the run under way evaluates (not only learns)
    bool m_bFillingPrefixes = false; // the table is being filled, not edited
    bool m_bEvaluateNext = false;    // Enter was pressed while the declarations were learnt
    std::unique_ptr<CXPathResultRows> m_pRows;

    QComboBox* m_pExpression;
    QPushButton* m_pEvaluate;
    QPushButton* m_pCancel;
    QLabel* m_pError;
    QSplitter* m_pSplitter;
    CResultList* m_pList;
    QTableWidget* m_pPrefixes;
    QShortcut* m_pEscape;
    CWaitCursorLater* m_pWaitCursor;
};
