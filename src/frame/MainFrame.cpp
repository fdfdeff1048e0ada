#include "frame/MainFrame.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QIcon>
#include <QLabel>
#include <QMimeData>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QUrl>

#include "frame/LoadProgress.h"
#include "frame/WindowLayout.h"
#include "model/StringTable.h"
#include "props/XMLEditorView.h"
#include "qt/QtString.h"
#include "qt/TreeStoreModel.h"
#include "results/BottomPanes.h"
#include "results/ProblemsPane.h"
#include "results/TreeChangeWatch.h"
#include "results/XPathPane.h"
#include "tree/FindDlg.h"
#include "tree/LeftView.h"
#include "widgets/ElidedLabel.h"

CMainFrame::CMainFrame(QWidget* parent)
    : QMainWindow(parent), m_controller(*this), m_tree(m_controller.Tree()), m_rows(m_controller.Rows()),
      m_doc(m_controller.Document()), m_history(m_controller.UndoHistory()), m_xpath(m_controller.Tree())
{
    setWindowIcon(QIcon(QStringLiteral(":/res/app.svg")));
    setAcceptDrops(true);
    resize(CWindowLayout::FitToScreen(*this, QSize(kInitialWidth, kInitialHeight)));

    CreatePanes();
    // Any change of the tree's content: the bottom panes' lists were made before it.
    m_pChangeWatch = std::make_unique<CTreeChangeWatch>(m_tree, [this] { OnDocumentChanged(); });
    CreateActions();
    CreateMenus();
    CreateToolBar();
    CreateStatusBar();
    // The Find dialog exists from the start, hidden until the Find command.
    m_pFindDlg = new CFindDlg(this);
    // First shown searching down through names, values and properties, ignoring case.
    m_pFindDlg->m_nDirection = 1;
    m_pFindDlg->m_bItemNames = true;
    m_pFindDlg->m_bItemValues = true;
    m_pFindDlg->m_bProperties = true;
    m_pFindDlg->m_bMatchCase = false;
    m_pFindDlg->m_bWholeWords = false;
    m_pFindDlg->UpdateData(false);
    m_pFindDlg->hide();
    CWindowLayout::Restore(*this, {*m_pSplitter, *m_pBottomSplitter, *m_pToolBar, *statusBar(), *m_pBottomPanes},
                           QSize(kInitialWidth, kInitialHeight));
    connect(m_pFindDlg, &CFindDlg::findRequested, this, &CMainFrame::OnFindDlgFind);

    m_updateTimer.setSingleShot(true);
    m_updateTimer.setInterval(0);
    connect(&m_updateTimer, &QTimer::timeout, this, &CMainFrame::UpdateActions);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { OnFocusChanged(now); });
    qApp->installEventFilter(this);
    // The title's modified mark and the menu follow the history: the document is
    // modified exactly when the history is not at its clean state. A step done, undone
    // or redone is also a change of the document (properties included, which the store
    // does not see); a save only moves the clean state.
    m_history.SetChangeListener([this] {
        UpdateTitle();
        if (!m_controller.IsSaving())
            OnDocumentChanged();
        ScheduleUpdate();
    });
    connect(&m_controller, &CDocumentController::loadFinished, this, &CMainFrame::OnLoadFinished);

    UpdateRecentFiles();
    UpdateTitle();
    UpdateActions();
    m_pLeft->setFocus();
    UpdatePaneHighlight();
}

CMainFrame::~CMainFrame()
{
    m_controller.DisconnectPanes(); // a load under way stops before anything it uses goes
    m_history.SetChangeListener({});
    m_pChangeWatch.reset();
    // Nothing of the panes is asked while they go.
    qApp->removeEventFilter(this);
    disconnect(m_pXPathPane, nullptr, this, nullptr);
    disconnect(m_pProblemsPane, nullptr, this, nullptr);
    disconnect(m_pBottomPanes, nullptr, this, nullptr);
    m_pXPathPane = nullptr;
    m_pProblemsPane = nullptr;
    m_pBottomPanes = nullptr;
    // The panes refer to the store, the rows and the document: they go first (the
    // XPath pane waits for its worker, a validation stops), and the controller, with
    // the document, after the window.
    delete m_pBottomSplitter;
    m_pBottomSplitter = nullptr;
    m_pSplitter = nullptr;
    m_pLeft = nullptr;
    m_pRight = nullptr;
}

// --- the document's life, shown ----------------------------------------------------------

void CMainFrame::CommitEdits()
{
    if (m_pRight)
        m_pRight->CommitValueEdit();
}

void CMainFrame::ClearPanes()
{
    // A worker reading the old tree, or a validation, stops first.
    m_pXPathPane->OnDocumentReplaced();
    m_pProblemsPane->OnDocumentReplaced();
    m_pPathPane->SetFullText({});
    m_pLeft->Model()->ShowEmptyUntilReset();
    m_pLeft->OnInitialUpdate();
    m_pRight->OnInitialUpdate();
}

void CMainFrame::BeginTask(DocumentTask task, const std::string& message)
{
    // Until a load or New's emptying is done the panes take no input; a save takes
    // none either (the events it lets through are no input). The commands that need
    // the document are off meanwhile, and the window shows the wait cursor.
    if (task != DocumentTask::Save) {
        m_pSplitter->setEnabled(false);
        m_pBottomPanes->setEnabled(false);
    }
    setCursor(Qt::WaitCursor);
    if (!message.empty())
        m_pMessagePane->setText(ToQString(message));
    // A load's and a save's share in the status bar; only a load can be cancelled.
    if (task != DocumentTask::Clear)
        m_pLoadProgress->Begin(task == DocumentTask::Load);
    UpdateActions();
}

void CMainFrame::SetTaskProgress(double share, int64_t bytesRead)
{
    m_pLoadProgress->SetProgress(share, bytesRead);
}

void CMainFrame::EndTask(DocumentTask task)
{
    m_pLoadProgress->End();
    unsetCursor();
    m_pMessagePane->setText(ToQString(str::kReady));
    if (task != DocumentTask::Save) {
        m_pSplitter->setEnabled(true);
        m_pBottomPanes->setEnabled(true);
    }
}

void CMainFrame::UpdateTitle()
{
    // "catalog.xml[*] - Veltrin": Qt shows the marker while the document is modified.
    setWindowTitle(ToQString(m_doc.GetTitle()) + QStringLiteral("[*] - ") + ToQString(str::kAppTitle));
    setWindowModified(m_doc.IsModified());
    // The schema the document names is found from its folder, which a save may change.
    if (m_pProblemsPane)
        m_pProblemsPane->RefreshTitle();
}

void CMainFrame::OnLoadFinished(CDocumentLoader::Outcome outcome)
{
    if (isActiveWindow() && !QApplication::focusWidget())
        m_pLeft->setFocus(); // it left the panes while they were disabled
    m_pXPathPane->OnDocumentLoaded();
    m_pProblemsPane->OnDocumentLoaded();
    ScheduleUpdate();
    if (outcome == CDocumentLoader::Outcome::Cleared)
        emit documentCleared();
    else
        emit documentLoaded(outcome == CDocumentLoader::Outcome::Loaded);
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // The question about changes may save, which reads the records a worker may read.
    m_pXPathPane->Cancel();
    m_pProblemsPane->Cancel();
    if (!m_controller.QueryClose()) {
        event->ignore();
        return;
    }
    CWindowLayout::Save(*this, {*m_pSplitter, *m_pBottomSplitter, *m_pToolBar, *statusBar(), *m_pBottomPanes});
    // Gone from the screen before a large document is freed, so no frozen window
    // stays there meanwhile. A load under way stops first.
    hide();
    m_controller.Close();
    event->accept();
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event)
{
    const QMimeData* data = event->mimeData();
    if (!m_controller.IsLoading() && !m_pXPathPane->IsRunning() && !m_pProblemsPane->IsRunning() && data->hasUrls() &&
        !data->urls().isEmpty() && data->urls().constFirst().isLocalFile())
        event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty() || !urls.constFirst().isLocalFile())
        return;
    event->acceptProposedAction();
    const std::string path = ToStdString(urls.constFirst().toLocalFile());
    activateWindow();
    m_controller.OpenDropped(path);
}
