/*
 * Runs a validation of the open document in short slices and lists what it finds. Validate settles
 * the schema, m_chosen before the document's own, and creates m_job; OnSlice steps the job and
 * re-arms m_stepTimer until it is done, and Finish leads to ShowOutcome, which hands new rows to
 * the list. m_job doubles as the running flag, so it is dropped before buttons, title and
 * listeners are brought up to date. OnDocumentReplaced must come before OnDocumentLoaded for a new
 * document's remembered schema to be read.
 */
#include "results/ProblemsPane.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QUrl>
#include <QVBoxLayout>
#include <chrono>
#include <filesystem>
#include <utility>

#include "base/TextServices.h"
#include "model/ByteSizeText.h"
#include "model/StringTable.h"
#include "qt/QtString.h"
#include "results/ProblemRows.h"
#include "results/ResultList.h"
#include "results/ResultListModel.h"
#include "results/WaitCursorLater.h"
#include "services/Prompt.h"
#include "validate/SchemaChoice.h"
#include "validate/ValidationJob.h"
#include "widgets/ElidedLabel.h"

namespace {

// While the slices are held (tests), how often the pane looks whether they still are.
constexpr int kHeldRetryMs = 10;

QSettings Profile()
{
    return QSettings(ToQString(str::kOrganization), ToQString(str::kAppTitle));
}

QString CountText(size_t count)
{
    if (count == 1)
        return ToQString(str::kProblemsOne);
    return ToQString(text::Format(str::kProblemsMany, {GroupedDigits(count)}));
}

QString SchemaFilter()
{
    return ToQString(std::string(str::kProblemsSchemaFilter) + ";;" + str::kAllFilesFilter);
}

// The title for the DTD of the document's DOCTYPE: its file, its internal subset or both.
std::string DtdTitle(const SchemaChoice& dtd)
{
    // A '[' in the DOCTYPE is taken as the start of an internal subset. Without files the subset
    // title is used whatever this finds.
    const bool subset = dtd.doctype.find('[') != std::string::npos;
    if (dtd.files.empty())
        return str::kProblemsDtdSubset;
    return text::Format(subset ? str::kProblemsDtdNamedWithSubset : str::kProblemsDtdNamed, {dtd.SchemaFile()});
}

} // namespace

CProblemsPane::CProblemsPane(CTreeStore& tree, CXPathContext& context, QWidget* parent)
    : QWidget(parent), m_tree(tree), m_context(context)
{
    m_pTitle = new CElidedLabel(this);
    QFont bold = m_pTitle->font();
    bold.setBold(true);
    m_pTitle->setFont(bold);
    m_pValidate = new QPushButton(ToQString(str::kProblemsValidate), this);
    m_pValidate->setToolTip(ToQString(str::kProblemsValidateTip));
    m_pChoose = new QPushButton(ToQString(str::kProblemsChoose), this);
    m_pChoose->setToolTip(ToQString(str::kProblemsChooseTip));
    m_pDocumentSchema = new QPushButton(ToQString(str::kProblemsUseDocument), this);
    m_pDocumentSchema->setToolTip(ToQString(str::kProblemsUseDocumentTip));
    m_pDocumentSchema->setEnabled(false);
    m_pList = new CResultList(this);
    m_pList->Model()->SetHeaders(ToQString(str::kResultColumnPath), ToQString(str::kProblemsColumnMessage));

    auto* head = new QHBoxLayout;
    head->addWidget(m_pTitle, 1);
    head->addWidget(m_pValidate);
    head->addWidget(m_pChoose);
    head->addWidget(m_pDocumentSchema);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 0);
    layout->addLayout(head);
    layout->addWidget(m_pList, 1);

    m_stepTimer.setSingleShot(true);
    m_stepTimer.setInterval(0);
    m_pWaitCursor = new CWaitCursorLater(this);
    connect(&m_stepTimer, &QTimer::timeout, this, &CProblemsPane::OnSlice);
    connect(m_pWaitCursor, &CWaitCursorLater::slow, this, &CProblemsPane::runSlow);
    connect(m_pValidate, &QPushButton::clicked, this, &CProblemsPane::validateRequested);
    connect(m_pChoose, &QPushButton::clicked, this, &CProblemsPane::chooseSchemaRequested);
    connect(m_pDocumentSchema, &QPushButton::clicked, this, &CProblemsPane::documentSchemaRequested);
    // Rows are not followed while a validation reads the document: following one
    // selects an item, which writes the property rows back into a record.
    connect(m_pList, &CResultList::followed, this, [this](const ResultTarget& target) {
        if (!IsRunning())
            emit followed(target);
    });
    RefreshTitle();
}

CProblemsPane::~CProblemsPane()
{
    // The job is dropped without EndRun, so runningChanged does not go out from a pane being
    // destroyed.
    m_job.reset();
    m_pWaitCursor->Stop();
}

// --- the schema in use -------------------------------------------------------------------

std::string CProblemsPane::DocumentPath() const
{
    return m_documentPath ? m_documentPath() : std::string();
}

QString CProblemsPane::ProfileKey() const
{
    const std::string path = DocumentPath();
    if (path.empty())
        return {};
    // The absolute path, escaped: a key's slashes would make groups of it.
    const QString absolute = QFileInfo(ToQString(path)).absoluteFilePath();
    // For /data/a b.xml the key is Schemas/%2Fdata%2Fa%20b.xml, a single key in the Schemas
    // section.
    return QStringLiteral("%1/%2").arg(QLatin1String(kSettingsSection),
                                       QString::fromLatin1(QUrl::toPercentEncoding(absolute)));
}

// With no schema chosen the key is removed, so the next load falls back to the schema the document
// names.
void CProblemsPane::Remember()
{
    const QString key = ProfileKey();
    if (key.isEmpty())
        return; // kept for the document while it is open
    if (m_chosen)
        Profile().setValue(key, ToQString(*m_chosen));
    else
        Profile().remove(key);
}

// Nothing is cached: without a chosen file the document is read again at each call, so an edit to
// its schema reference counts from the next validation.
std::optional<SchemaChoice> CProblemsPane::SchemaInUse(std::string& error) const
{
    if (m_chosen)
        return SchemaChoice::FromFile(*m_chosen, error);
    return SchemaChoice::FromDocument(m_tree, DocumentPath(), error);
}

void CProblemsPane::RefreshTitle()
{
    m_bTitlePending = false;
    m_pDocumentSchema->setEnabled(m_chosen.has_value() && !IsRunning());
    std::string title;
    if (m_chosen) {
        title = text::Format(str::kProblemsSchemaChosen, {*m_chosen});
    } else {
        std::string error;
        // The error text is dropped here; Validate is where it gets shown. Of three named files
        // the title gives SchemaFile() and the number 2 for the others.
        const std::optional<SchemaChoice> named = SchemaChoice::FromDocument(m_tree, DocumentPath(), error);
        if (!named)
            title = str::kProblemsNoSchema;
        else if (!named->doctype.empty())
            title = DtdTitle(*named);
        else if (named->files.size() == 1)
            title = text::Format(str::kProblemsSchemaNamed, {named->SchemaFile()});
        else
            title = text::Format(str::kProblemsSchemasNamed,
                                 {named->SchemaFile(), static_cast<int>(named->files.size() - 1)});
    }
    m_pTitle->SetFullText(ToQString(title));
}

void CProblemsPane::ChooseSchema()
{
    if (IsRunning())
        return;
    // In the folder of the schema chosen before, else the document's.
    const std::string start = m_chosen ? *m_chosen : DocumentPath();
    // From /data/s/a.xsd this is /data/s; an unsaved document with no chosen schema gives an empty
    // folder.
    const std::string folder = start.empty() ? std::string() : std::filesystem::path(start).parent_path().string();
    const std::optional<std::string> path = Prompt().AskOpenPath(ToStdString(SchemaFilter()), folder);
    if (!path)
        return;
    m_chosen = ToStdString(QFileInfo(ToQString(*path)).absoluteFilePath());
    Remember();
    RefreshTitle();
    emit outcomeChanged();
    Validate();
}

void CProblemsPane::UseDocumentSchema()
{
    if (IsRunning())
        return;
    m_chosen.reset();
    Remember();
    RefreshTitle();
    emit outcomeChanged();
    Validate();
}

// --- validating --------------------------------------------------------------------------

void CProblemsPane::Validate()
{
    if (IsRunning())
        return;
    // A document saved under a new name since the schema was chosen keeps it.
    if (m_chosen)
        Remember();
    RefreshTitle();
    ClearRows();
    std::string error;
    std::optional<SchemaChoice> schema = SchemaInUse(error);
    // Without a schema no job starts and runningChanged is not emitted; the error becomes a note
    // row through the Failed outcome.
    if (!schema) {
        CValidationResult failed;
        failed.status = ValidationStatus::Failed;
        failed.messages.push_back(error);
        ShowOutcome(std::move(failed));
        return;
    }
    // The job must exist before the signals below, since listeners that ask IsRunning see it
    // through m_job.
    m_job = std::make_unique<CValidationJob>(m_tree, std::move(*schema));
    m_pList->SetSummary(ToQString(str::kProblemsValidating));
    m_statusText = ToQString(str::kProblemsValidating);
    SetRunningLook(true);
    m_pWaitCursor->Start();
    emit runningChanged(true);
    emit outcomeChanged();
    // A small document ends in this call: runningChanged(false) has then gone out before Validate
    // returns.
    OnSlice();
}

void CProblemsPane::OnSlice()
{
    // A listener that cancels from within progress is followed by the start of the timer below;
    // that late shot finds no job and ends here.
    if (!m_job)
        return;
    if (m_bHold) {
        emit progress(0.0);
        m_stepTimer.start(kHeldRetryMs);
        return;
    }
    const auto deadline = CValidationJob::Clock::now() + std::chrono::milliseconds(m_nSliceMs);
    if (m_job->Step(deadline)) {
        Finish(m_job->TakeResult());
        return;
    }
    // 250 items done of 1000 give 0.25; a total of 0 gives 0 instead of being divided by.
    const uint64_t total = m_job->ItemsTotal();
    emit progress(total ? static_cast<double>(m_job->ItemsDone()) / static_cast<double>(total) : 0.0);
    // Starting with 0 also sets the interval back after a held slice made it kHeldRetryMs.
    m_stepTimer.start(0);
}

void CProblemsPane::Finish(CValidationResult result)
{
    // Dropping the job first makes IsRunning false for the listeners of runningChanged and for
    // RefreshTitle, which would otherwise leave the document schema button disabled.
    m_job.reset();
    EndRun();
    ShowOutcome(std::move(result));
}

void CProblemsPane::Cancel()
{
    if (!IsRunning())
        return;
    CValidationResult stopped;
    stopped.status = ValidationStatus::Cancelled;
    // Read while the job still exists, for Finish destroys it. Problems found so far are not taken
    // over, so a stopped run lists no rows.
    stopped.schema = m_job->Schema();
    Finish(std::move(stopped));
}

void CProblemsPane::EndRun()
{
    m_stepTimer.stop();
    m_pWaitCursor->Stop();
    SetRunningLook(false);
    emit runningChanged(false);
}

void CProblemsPane::SetRunningLook(bool running)
{
    m_pValidate->setEnabled(!running);
    m_pChoose->setEnabled(!running);
    m_pDocumentSchema->setEnabled(!running && m_chosen.has_value());
}

void CProblemsPane::ShowOutcome(CValidationResult result)
{
    QString summary;
    std::vector<std::string> notes;
    // Stays empty unless the document was judged valid or invalid, so a stopped or failed run
    // leaves the status text blank.
    m_statusText.clear();
    const CProblemList& problems = result.problems;
    switch (result.status) {
    case ValidationStatus::Valid:
    case ValidationStatus::Invalid:
        // The schema's warnings, if it had any.
        notes = result.messages;
        // The count takes in warnings once there is an error: 2 errors and 3 warnings read as 5.
        // With warnings alone the document still counts as valid.
        if (problems.ErrorCount() > 0)
            summary = CountText(problems.Count());
        else if (problems.Empty())
            summary = ToQString(str::kProblemsValid);
        else if (problems.Count() == 1)
            summary = ToQString(str::kProblemsValidOneWarning);
        else
            summary = ToQString(text::Format(str::kProblemsValidWarnings, {GroupedDigits(problems.Count())}));
        m_statusText = summary;
        break;
    case ValidationStatus::Cancelled:
        summary = ToQString(str::kProblemsStopped);
        break;
    case ValidationStatus::DocumentChanged:
        summary = ToQString(str::kValidateDocumentChanged);
        break;
    default:
        summary = ToQString(str::kProblemsNotValidated);
        notes = result.messages;
        break;
    }
    // problems refers into result, so it must not be read past this move. The notes were copied
    // out of result.messages, which stays whole in the rows.
    auto rows = std::make_unique<CProblemRows>(m_context, std::move(result), std::move(notes));
    m_pList->SetRows(rows.get());
    m_pRows = std::move(rows); // the list has let go of the old rows
    m_pList->SetSummary(summary);
    RefreshTitle();
    emit outcomeChanged();
}

void CProblemsPane::ClearRows()
{
    // The list lets go of the rows before they are destroyed, as it is handed a plain pointer and
    // does not own them.
    m_pList->SetRows(nullptr);
    m_pRows.reset();
    m_pList->SetSummary({});
    m_statusText.clear();
    emit outcomeChanged();
}

int CProblemsPane::ProblemCount() const
{
    return m_pRows ? static_cast<int>(m_pRows->Count() - m_pRows->FirstProblem()) : 0;
}

bool CProblemsPane::Step(int step)
{
    // Passing FirstProblem leaves the notes out of the round. The answer is false while a
    // validation runs or when there is no problem to go to.
    return !IsRunning() && m_pRows && m_pList->Step(step, static_cast<int>(m_pRows->FirstProblem()));
}

// --- the document ------------------------------------------------------------------------

void CProblemsPane::OnDocumentChanged()
{
    // While a validation runs the document takes no edits: the job sees a change of its
    // tree itself, and its rows are of the document as it is when it ends.
    if (IsRunning())
        return;
    m_pList->NoteDocumentChanged();
    // Several edits in one turn of the event loop share one queued refresh; a RefreshTitle called
    // meanwhile clears the flag, and the queued call then does nothing.
    if (m_bTitlePending)
        return;
    m_bTitlePending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_bTitlePending)
                RefreshTitle();
        },
        Qt::QueuedConnection);
}

void CProblemsPane::OnDocumentReplaced()
{
    // The job and the rows stand for items of the old tree, whose slots the new one reuses.
    if (IsRunning()) {
        m_job.reset();
        EndRun();
    }
    // Asked before ClearRows, which empties what IsListed looks at. The stale mark is set after
    // it, because the list's SetRows clears the mark.
    const bool listed = m_pList->IsListed();
    ClearRows();
    m_pList->SetStale(listed);
    // Used up by OnDocumentLoaded, so a later load that fails before replacing anything keeps the
    // choice.
    m_bReplaced = true;
}

void CProblemsPane::OnDocumentLoaded()
{
    // A load that failed or was cancelled leaves the document, and its choice, as it was.
    if (!std::exchange(m_bReplaced, false)) {
        RefreshTitle();
        return;
    }
    // The choice belonged to the document before. A key missing from the profile reads as an empty
    // string and leaves none chosen.
    m_chosen.reset();
    const QString key = ProfileKey();
    if (!key.isEmpty()) {
        const QString chosen = Profile().value(key).toString();
        if (!chosen.isEmpty())
            m_chosen = ToStdString(chosen);
    }
    RefreshTitle();
    emit outcomeChanged();
}
