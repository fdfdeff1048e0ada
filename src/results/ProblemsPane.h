#pragma once
// The Problems pane, a bottom pane: the schema in use in its title (the one chosen
// for the document, remembered in the profile by the document's absolute path, else
// the one the document names), and the result list of the last validation: one row
// per problem, its item's path and libxml2's message, after the notes on the schema
// (why it could not be used, or its warnings), the count or "The document is valid."
// above. A validation runs in slices on the window's thread from a zero-delay timer,
// as a load does, while the window holds edits back; it tells its progress, the wait
// cursor shows after half a second, and Cancel stops it. The pane is told when the
// document changes (the list is then marked stale) or is replaced; it tells the window
// where a followed row leads, when it runs and what it found.

#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "results/ResultRows.h"

class CElidedLabel;
class CProblemRows;
class CResultList;
class CTreeStore;
class CWaitCursorLater;
class CValidationJob;
class CXPathContext;
class QPushButton;
struct CValidationResult;
struct SchemaChoice;

class CProblemsPane : public QWidget {
    Q_OBJECT
public:
    // The profile's section of the schemas chosen, one key per document.
    static constexpr char kSettingsSection[] = "Schemas";
    // The length of a slice of a validation, before the event loop runs again.
    static constexpr int kSliceMs = 25;

    // tree: the window's document; context: the paths of the rows, as the XPath pane
    // and the status bar write them.
    CProblemsPane(CTreeStore& tree, CXPathContext& context, QWidget* parent = nullptr);
    ~CProblemsPane() override;

    // Where the document is (empty for one never saved), asked whenever it matters.
    void SetDocumentPath(std::function<std::string()> path) { m_documentPath = std::move(path); }

    // Validates against the schema in use; the first slice runs before this returns,
    // so a small document is done then.
    void Validate();
    // Asks for a schema file (through the prompt layer), takes it for the document
    // (remembered for it) and validates against it; nothing when the question is
    // cancelled.
    void ChooseSchema();
    // Back to the schema the document names (the one chosen forgotten), and validates.
    void UseDocumentSchema();
    bool HasChosenSchema() const { return m_chosen.has_value(); }
    // Stops a validation under way; the list then says it was stopped.
    void Cancel();
    bool IsRunning() const { return m_job != nullptr; }
    // The problems listed (the notes on the schema not counted), and stepping through
    // them (F8, Shift+F8), following each.
    int ProblemCount() const;
    bool Step(int step);
    // The status bar's word on the last validation: the count, "The document is
    // valid.", or "Validating..." while one runs; empty when there is nothing to say.
    QString StatusText() const { return m_statusText; }

    // The document changed (an edit, an undo, a redo): the list says so, the title
    // shows the schema the document names now.
    void OnDocumentChanged();
    // The document is being replaced (a load, New): a validation stops, the rows go.
    void OnDocumentReplaced();
    // A document is there again (loaded, or the one before kept): its chosen schema
    // from the profile, the title.
    void OnDocumentLoaded();
    // The title made again: the schema in use (the document's path may have changed).
    void RefreshTitle();

    // For tests: slices of this length (0: one look at the clock, a few hundred items),
    // and slices held back until released (the validation waits meanwhile).
    void SetSliceMs(int ms) { m_nSliceMs = ms; }
    void SetHold(bool hold) { m_bHold = hold; }

    CElidedLabel* Title() const { return m_pTitle; }
    CResultList* List() const { return m_pList; }
    QPushButton* ValidateButton() const { return m_pValidate; }
    QPushButton* ChooseButton() const { return m_pChoose; }
    QPushButton* DocumentSchemaButton() const { return m_pDocumentSchema; }

signals:
    // A row was followed: the window selects and reveals where it leads.
    void followed(const ResultTarget& target);
    // A validation began or ended; slow: it has run for half a second (the wait cursor
    // shows); its share done, 0 to 1, after each slice.
    void runningChanged(bool running);
    void runSlow();
    void progress(double share);
    // What the pane says of the last validation changed (StatusText, ProblemCount), or
    // which schema is in use.
    void outcomeChanged();
    // The pane's buttons: the window runs the commands, under their rules.
    void validateRequested();
    void chooseSchemaRequested();
    void documentSchemaRequested();

private:
    std::string DocumentPath() const;
    QString ProfileKey() const; // empty for a document never saved
    void Remember();            // the chosen schema under the document's path
    std::optional<SchemaChoice> SchemaInUse(std::string& error) const;
    void OnSlice();
    void Finish(CValidationResult result);
    void ShowOutcome(CValidationResult result);
    void ClearRows();
    void EndRun();
    void SetRunningLook(bool running);

    CTreeStore& m_tree;
    CXPathContext& m_context;
    std::function<std::string()> m_documentPath;
    std::optional<std::string> m_chosen; // the schema chosen for the open document
    std::unique_ptr<CValidationJob> m_job;
    std::unique_ptr<CProblemRows> m_pRows;
    QString m_statusText;
    int m_nSliceMs = kSliceMs;
    bool m_bHold = false;
    bool m_bTitlePending = false; // the title is to be made again
    bool m_bReplaced = false;     // the document was replaced: its choice is read anew

    CElidedLabel* m_pTitle;
    QPushButton* m_pValidate;
    QPushButton* m_pChoose;
    QPushButton* m_pDocumentSchema;
    CResultList* m_pList;
    QTimer m_stepTimer;
    CWaitCursorLater* m_pWaitCursor;
};
