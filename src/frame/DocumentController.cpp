#include "frame/DocumentController.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTimer>
#include <algorithm>
#include <utility>

#include "base/TextServices.h"
#include "model/StringTable.h"
#include "qt/QtString.h"
#include "services/Prompt.h"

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
    : m_window(window), m_pParts(std::make_unique<CDocumentParts>()), m_pIncoming(std::make_unique<CDocumentParts>())
{
    m_recentFiles.Load();
    // Every edit is a step of one unbounded history.
    Document().SetUndoHistory(&m_history);
    connect(&m_fileWatch, &CFileWatch::changed, this, &CDocumentController::OnFileChangedOnDisk);
    connect(&m_fileWatch, &CFileWatch::removed, this, &CDocumentController::OnFileRemoved);
    m_pLoader = std::make_unique<CDocumentLoader>(Document(), m_pIncoming->doc);
    connect(m_pLoader.get(), &CDocumentLoader::progress, this,
            [this](double share, qint64 bytesRead) { m_window.SetTaskProgress(share, bytesRead); });
    connect(m_pLoader.get(), &CDocumentLoader::ending, this, &CDocumentController::OnLoadEnding);
    connect(m_pLoader.get(), &CDocumentLoader::finished, this, &CDocumentController::OnLoadFinished);
}

CDocumentController::~CDocumentController()
{
    DisconnectPanes();
    // The steps free what they keep while the document is whole.
    Document().ClearHistory();
    Document().SetUndoHistory(nullptr);
    if (m_bLeaveDocumentAtExit && m_bClosed)
        KeepUntilExit(std::move(m_pParts), std::move(m_pIncoming));
}

void CDocumentController::KeepUntilExit(std::unique_ptr<CDocumentParts> parts, std::unique_ptr<CDocumentParts> incoming)
{
    // Held by a static, so leak checkers see it as still in use. The incoming document
    // may still hold the tree that was swapped out, part freed.
    static auto* s_kept = new std::unique_ptr<CDocumentParts>[2];
    s_kept[0] = std::move(parts);
    s_kept[1] = std::move(incoming);
}

void CDocumentController::DisconnectPanes()
{
    m_pLoader.reset(); // a load under way stops before anything it uses goes
    m_fileWatch.Stop();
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
    // The panes show nothing of the old tree from here on; its records go in slices, as
    // a cancelled load's do, and the history with them.
    m_window.ClearPanes();
    m_rows.DeleteAllItems();
    doc.SetPathName({});
    doc.SetModifiedFlag(false);
    doc.SetDroppedMarkup({});
    m_window.UpdateTitle();
    m_pLoader->Stop(false); // a load under way ends first, as what it reports is of a load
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
    // The file on disk is left alone, where there is one.
    const std::string& path = Document().GetPathName();
    const bool onDisk = !path.empty() && QFileInfo::exists(ToQString(path));
    Prompt().MessageBox(onDisk ? str::kNothingToSave : str::kNothingToSaveNoFile, MsgButtons::Ok, MsgIcon::Information);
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
    // The file loads into the incoming document (a file dropped or named while another
    // loads replaces that load); the document open now stays as it is until the new
    // one is whole (OnLoadFinished swaps them), and stays so if the load fails or is
    // cancelled. Meanwhile both are in memory.
    const std::string absolute = AbsolutePath(path);
    // A small file is loaded here at once (OnLoadFinished has run); a larger one goes on.
    m_loaderTask = DocumentTask::Load;
    const CDocumentLoader::Outcome outcome = m_pLoader->Start(absolute);
    if (outcome != CDocumentLoader::Outcome::Loading)
        return outcome == CDocumentLoader::Outcome::Loaded;
    // Until the tree is there: the panes take no input, the commands that need the
    // document are off, and the window shows what loads.
    m_window.BeginTask(DocumentTask::Load, text::Format(str::kOpeningFile, {m_pIncoming->doc.GetTitle()}));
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
    const std::string path = m_pIncoming->doc.GetPathName();
    if (outcome == CDocumentLoader::Outcome::Loaded) {
        // The panes let go of the old tree, the new one comes in as one reset, with a
        // fresh history: nothing of the old document can be undone into it.
        m_window.ClearPanes();
        m_rows.DeleteAllItems();
        doc.SwapContents(m_pIncoming->doc);
        doc.SetModifiedFlag(false);
        m_pLoader->ReleaseIncoming();     // the old tree, in slices
        m_heldReport = WatchReport::None; // of the old file
        m_fileWatch.Watch(path);
        m_recentFiles.Add(path);
    } else {
        // The document open before stays as it was. What its file did meanwhile is
        // said now.
        if (outcome == CDocumentLoader::Outcome::Failed)
            m_recentFiles.Remove(path);
        const WatchReport held = std::exchange(m_heldReport, WatchReport::None);
        if (held != WatchReport::None)
            QMetaObject::invokeMethod(this,
                                      held == WatchReport::Changed ? &CDocumentController::OnFileChangedOnDisk
                                                                   : &CDocumentController::OnFileRemoved,
                                      Qt::QueuedConnection);
    }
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
    // At the program's end the tree swapped out by the last open is left to the system too.
    m_pLoader->Stop(!m_bLeaveDocumentAtExit);
    m_bClosed = true;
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
    if (IsLoading() && m_loaderTask == DocumentTask::Load) {
        m_heldReport = WatchReport::Changed;
        return;
    }
    if (m_bAskingReload || m_bSaving || IsLoading() || m_fileWatch.Path().empty() ||
        doc.GetPathName() != m_fileWatch.Path())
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
    if (IsLoading() && m_loaderTask == DocumentTask::Load) {
        m_heldReport = WatchReport::Removed;
        return;
    }
    if (m_bSaving || IsLoading() || m_fileWatch.Path().empty() || doc.GetPathName() != m_fileWatch.Path())
        return;
    Prompt().MessageBox(text::Format(str::kFileGone, {doc.GetTitle()}), MsgButtons::Ok, MsgIcon::Warning);
    // Only the document has the contents now: closing asks to save, whatever undo does.
    doc.SetModifiedFlag(true);
    m_window.UpdateTitle();
}
