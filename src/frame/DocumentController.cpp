#include "frame/DocumentController.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTimer>
#include <algorithm>

#include "base/TextServices.h"
#include "model/StringTable.h"
#include "qt/QtString.h"
#include "services/Prompt.h"
#include "tree/ModifiedTracker.h"

namespace {

// "XML Document (*.xml *.xsd ...);;All files (*)": the document's own kind first, so
// that it gives the default suffix, then the other XML kinds, then every file.
std::string FileFilter()
{
    return std::string(str::kFileFilterName) + " (" + str::kFileFilter + " " + str::kOtherXmlFileKinds + ");;" +
           str::kAllFilesFilter;
}

std::string AbsolutePath(const std::string& path)
{
    return ToStdString(QFileInfo(ToQString(path)).absoluteFilePath());
}

std::string FolderOf(const std::string& path)
{
    return ToStdString(QFileInfo(ToQString(path)).absolutePath());
}

} // namespace

CDocumentController::CDocumentController(IDocumentWindow& window)
    : m_window(window), m_pParts(std::make_unique<CDocumentParts>())
{
    m_recentFiles.Load();
    // Every edit is a step of one unbounded history.
    Document().SetUndoHistory(&m_history);
    connect(&m_fileWatch, &CFileWatch::changed, this, &CDocumentController::OnFileChangedOnDisk);
    connect(&m_fileWatch, &CFileWatch::removed, this, &CDocumentController::OnFileRemoved);
}

CDocumentController::~CDocumentController()
{
    DisconnectPanes();
    // The steps free what they keep while the document is whole.
    Document().ClearHistory();
    Document().SetUndoHistory(nullptr);
    if (m_bLeaveDocumentAtExit && m_bClosed)
        KeepUntilExit(std::move(m_pParts));
}

void CDocumentController::KeepUntilExit(std::unique_ptr<CDocumentParts> parts)
{
    // Held by a static, so leak checkers see it as still in use.
    static auto* s_kept = new std::unique_ptr<CDocumentParts>;
    *s_kept = std::move(parts);
}

void CDocumentController::ConnectPanes(CModifiedTracker& tracker)
{
    m_pTracker = &tracker;
    m_pLoader = std::make_unique<CDocumentLoader>(Document(), tracker);
    connect(m_pLoader.get(), &CDocumentLoader::progress, this,
            [this](double share, qint64 bytesRead) { m_window.SetTaskProgress(share, bytesRead); });
    connect(m_pLoader.get(), &CDocumentLoader::ending, this, &CDocumentController::OnLoadEnding);
    connect(m_pLoader.get(), &CDocumentLoader::finished, this, &CDocumentController::OnLoadFinished);
}

void CDocumentController::DisconnectPanes()
{
    m_pLoader.reset(); // a load under way stops before anything it uses goes
    m_fileWatch.Stop();
    m_pTracker = nullptr;
}

// --- the user's commands ------------------------------------------------------------------

void CDocumentController::New()
{
    if (SaveModified())
        NewDocument();
}

void CDocumentController::Open()
{
    const std::optional<std::string> path = Prompt().AskOpenPath(FileFilter(), StartFolder());
    if (!path || path->empty())
        return;
    if (SaveModified())
        OpenDocumentFile(*path);
}

std::string CDocumentController::StartFolder() const
{
    // The open document's folder; for an untitled one, that of the last file opened.
    const std::string& path = m_pParts->doc.GetPathName();
    if (!path.empty())
        return FolderOf(path);
    if (!m_recentFiles.Files().empty())
        return FolderOf(m_recentFiles.Files().front());
    return {};
}

void CDocumentController::OpenRecentFile(int index)
{
    const std::vector<std::string>& files = m_recentFiles.Files();
    if (index < 0 || index >= static_cast<int>(files.size()))
        return;
    const std::string path = files[index];
    if (SaveModified())
        OpenDocumentFile(path); // a file that fails leaves the list
}

void CDocumentController::OpenDropped(const std::string& path)
{
    // Opened like File Open, once the drop itself is over (the question is modal).
    QMetaObject::invokeMethod(
        this,
        [this, path] {
            if (SaveModified())
                OpenDocumentFile(path);
        },
        Qt::QueuedConnection);
}

bool CDocumentController::SaveModified()
{
    // A value edit still open is a change to ask about (closing, a recent file or a
    // dropped file come here without a command).
    m_window.CommitEdits();
    CXMLEditorDoc& doc = Document();
    if (!doc.IsModified())
        return true;
    const std::string question = text::Format(str::kSaveChanges, {doc.GetTitle()});
    switch (Prompt().MessageBox(question, MsgButtons::YesNoCancel, MsgIcon::Warning)) {
    case MsgAnswer::Yes:
        return Save();
    case MsgAnswer::No:
        return true;
    default:
        return false;
    }
}

void CDocumentController::NewDocument()
{
    CXMLEditorDoc& doc = Document();
    m_fileWatch.Stop();
    {
        CModifiedTracker::Suppress replacing(*m_pTracker);
        // The panes show nothing of the old tree from here on; its records go in
        // slices, as a cancelled load's do, and the history with them.
        m_window.ClearPanes();
        m_rows.DeleteAllItems();
        doc.SetPathName({});
        doc.SetModifiedFlag(false);
        doc.SetDroppedMarkup({});
    }
    m_window.UpdateTitle();
    m_pLoader->Stop(); // a load under way ends first, as what it reports is of a load
    m_loaderTask = DocumentTask::Clear;
    // A small tree is gone here at once (OnLoadFinished has run).
    if (m_pLoader->StartClear() != CDocumentLoader::Outcome::Loading)
        return;
    m_window.BeginTask(DocumentTask::Clear, {});
}

// --- saving -------------------------------------------------------------------------------

bool CDocumentController::NothingToSave()
{
    // A document without an element (empty, or only comments) would make a file that
    // no parser reads back.
    if (CXMLEditorDoc::DocumentElement(Tree()))
        return false;
    Prompt().MessageBox(str::kNothingToSave, MsgButtons::Ok, MsgIcon::Information);
    return true;
}

bool CDocumentController::Save()
{
    if (NothingToSave())
        return false;
    const std::string path = Document().GetPathName();
    return path.empty() ? SaveAs() : SaveTo(path);
}

bool CDocumentController::SaveAs()
{
    if (NothingToSave())
        return false;
    const std::string current = Document().GetPathName();
    const std::string suggested = current.empty() ? std::string(str::kUntitled) + str::kDefaultExtension : current;
    const std::optional<std::string> path = Prompt().AskSavePath(FileFilter(), suggested);
    if (!path || path->empty())
        return false;
    return SaveTo(*path);
}

bool CDocumentController::SaveTo(const std::string& path)
{
    CXMLEditorDoc& doc = Document();
    // What the format cannot keep is named once before the first save; No writes nothing.
    if (!doc.ConfirmDroppedMarkup())
        return false;
    const std::string absolute = AbsolutePath(path);
    // Another program's version of the file is not replaced without a word.
    if (absolute == doc.GetPathName() && m_fileWatch.Path() == absolute && m_fileWatch.ChangedOnDisk() &&
        QFileInfo(ToQString(absolute)).isFile() &&
        Prompt().MessageBox(text::Format(str::kSaveOverChanged, {doc.GetTitle()}), MsgButtons::YesNo,
                            MsgIcon::Warning) != MsgAnswer::Yes)
        return false;
    // The document stores the selected element's rows first, then writes atomically;
    // a failure is reported there and leaves the file on disk as it was. Our own save
    // is not watched: the watch starts again on the file it made.
    const std::string watched = m_fileWatch.Path();
    m_fileWatch.Stop();
    const bool saved = SaveWithProgress(absolute);
    m_fileWatch.Watch(saved ? absolute : watched);
    if (saved) {
        m_recentFiles.Add(absolute);
        m_window.UpdateRecentFiles();
    }
    m_window.UpdateTitle();
    return saved;
}

bool CDocumentController::SaveWithProgress(const std::string& path)
{
    CXMLEditorDoc& doc = Document();
    // The save walks the tree on this thread; a long one shows its share in the window
    // and lets it paint between blocks, taking no input until it is done. The share is
    // of the size the file had (the one being replaced, or the one opened).
    qint64 estimate = QFileInfo(ToQString(path)).size();
    if (estimate <= 0 && !doc.GetPathName().empty())
        estimate = QFileInfo(ToQString(doc.GetPathName())).size();
    m_bSaving = true;
    m_window.BeginTask(DocumentTask::Save,
                       text::Format(str::kSavingFile, {ToStdString(QFileInfo(ToQString(path)).fileName())}));
    // However the save ends: a flag left set would keep the window from closing for good.
    const auto end = qScopeGuard([this] {
        m_window.EndTask(DocumentTask::Save);
        m_bSaving = false;
        m_window.UpdateActions();
    });
    QElapsedTimer sincePaint; // not started: the first block lets the window paint
    return doc.OnSaveDocument(path, [&](uint64_t written) {
        m_window.SetTaskProgress(estimate > 0 ? std::min(0.99, double(written) / double(estimate)) : -1.0);
        if (!sincePaint.isValid() || sincePaint.elapsed() >= CDocumentLoader::kSliceMs) {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            sincePaint.restart();
        }
    });
}

// --- opening --------------------------------------------------------------------------------

bool CDocumentController::OpenDocumentFile(const std::string& path)
{
    CXMLEditorDoc& doc = Document();
    m_pLoader->Stop(); // a file dropped or named while another loads replaces it
    const std::string absolute = AbsolutePath(path);
    m_fileWatch.Stop();
    // A fresh history: nothing of the old document can be undone into the new one.
    doc.ClearHistory();
    {
        CModifiedTracker::Suppress replacing(*m_pTracker);
        // The old tree goes in the load's first slices; the panes show nothing of it
        // from here on.
        m_window.ClearPanes();
        m_rows.DeleteAllItems();
        doc.SetPathName(absolute);
        doc.SetModifiedFlag(false);
    }
    m_window.UpdateTitle();
    // A small file is loaded here at once (OnLoadFinished has run); a larger one goes on.
    m_loaderTask = DocumentTask::Load;
    if (m_pLoader->Start(absolute) != CDocumentLoader::Outcome::Loading)
        return doc.GetPathName() == absolute;
    // Until the tree is there: the panes take no input, the commands that need the
    // document are off, and the window shows what loads.
    m_window.BeginTask(DocumentTask::Load, text::Format(str::kOpeningFile, {doc.GetTitle()}));
    return true;
}

void CDocumentController::Reload()
{
    // The one way a file opens; it starts a fresh history.
    OpenDocumentFile(Document().GetPathName());
}

void CDocumentController::CancelLoad()
{
    m_pLoader->Cancel();
}

void CDocumentController::OnLoadEnding()
{
    m_window.EndTask(m_loaderTask);
}

void CDocumentController::OnLoadFinished(CDocumentLoader::Outcome outcome)
{
    CXMLEditorDoc& doc = Document();
    if (outcome == CDocumentLoader::Outcome::Cleared) {
        doc.ClearHistory(); // what the emptying may have noted
        m_window.UpdateTitle();
        m_window.UpdateActions();
        emit loadFinished(outcome);
        return;
    }
    const std::string path = doc.GetPathName();
    const bool loaded = outcome == CDocumentLoader::Outcome::Loaded;
    {
        CModifiedTracker::Suppress replacing(*m_pTracker);
        if (!loaded) {
            // Nothing of a file that failed or was cancelled is kept, not even its
            // name: a later Save must not write an empty tree over it.
            doc.ClearTree();
            doc.SetPathName({});
        }
        doc.SetModifiedFlag(false);
    }
    doc.ClearHistory();
    m_fileWatch.Watch(loaded ? path : std::string());
    if (loaded)
        m_recentFiles.Add(path);
    else if (outcome == CDocumentLoader::Outcome::Failed)
        m_recentFiles.Remove(path);
    m_window.UpdateRecentFiles();
    m_window.UpdateTitle();
    m_window.UpdateActions();
    emit loadFinished(outcome);
}

// --- closing --------------------------------------------------------------------------------

bool CDocumentController::QueryClose()
{
    if (m_bSaving) // asked while a save paints its progress: the save finishes first
        return false;
    // Nothing of a half-loaded file (or of one New is emptying) is worth a question.
    return IsLoading() || SaveModified();
}

void CDocumentController::Close()
{
    CXMLEditorDoc& doc = Document();
    m_fileWatch.Stop();
    m_pLoader->Stop();
    m_bClosed = true;
    CModifiedTracker::Suppress closing(*m_pTracker);
    if (!m_bLeaveDocumentAtExit)
        doc.OnCloseDocument();
    // The document is gone: nothing is left to ask about.
    doc.SetPathName({});
    doc.SetModifiedFlag(false);
}

// --- the file on disk -------------------------------------------------------------------------

void CDocumentController::OnFileChangedOnDisk()
{
    CXMLEditorDoc& doc = Document();
    if (m_bAskingReload || m_bSaving || IsLoading() || doc.GetPathName() != m_fileWatch.Path())
        return;
    if (doc.InStep()) { // a command is asking something: its step ends first
        QTimer::singleShot(CFileWatch::kSettleMs, this, &CDocumentController::OnFileChangedOnDisk);
        return;
    }
    m_bAskingReload = true;
    const char* question = doc.IsModified() ? str::kFileChangedReloadLoses : str::kFileChangedReload;
    const MsgAnswer answer =
        Prompt().MessageBox(text::Format(question, {doc.GetTitle()}), MsgButtons::YesNo, MsgIcon::Question);
    m_bAskingReload = false;
    if (answer == MsgAnswer::Yes)
        Reload();
}

void CDocumentController::OnFileRemoved()
{
    CXMLEditorDoc& doc = Document();
    if (m_bSaving || IsLoading() || doc.GetPathName() != m_fileWatch.Path())
        return;
    Prompt().MessageBox(text::Format(str::kFileGone, {doc.GetTitle()}), MsgButtons::Ok, MsgIcon::Warning);
    // Only the document has the contents now: closing asks to save, whatever undo does.
    m_history.ResetClean();
    doc.SetModifiedFlag(true);
    m_window.UpdateTitle();
}
