#include "frame/MainFrame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <algorithm>
#include <string_view>

#include "base/TextServices.h"
#include "frame/AboutDlg.h"
#include "frame/CommandTable.h"
#include "frame/FileWatch.h"
#include "frame/LoadProgress.h"
#include "frame/MenuStyle.h"
#include "frame/ProductsDlg.h"
#include "frame/UpdateRules.h"
#include "frame/WindowLayout.h"
#include "model/PropertyRules.h"
#include "model/StringTable.h"
#include "props/XMLEditorView.h"
#include "qt/ListRowsModel.h"
#include "qt/QtString.h"
#include "qt/TreeStoreModel.h"
#include "services/Clipboard.h"
#include "services/Prompt.h"
#include "tree/FindDlg.h"
#include "tree/LeftView.h"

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

// The selection of a pane without the focus is drawn in the inactive colours, so that
// the highlight shows which pane the commands go to. Where the style's inactive
// highlight is the active one, a paler blend of it and the background is used.
QPalette PanePalette(const QPalette& base, bool focused)
{
    QPalette palette = base;
    if (focused)
        return palette;
    QColor highlight = base.color(QPalette::Inactive, QPalette::Highlight);
    QColor text = base.color(QPalette::Inactive, QPalette::HighlightedText);
    if (highlight == base.color(QPalette::Active, QPalette::Highlight)) {
        const QColor back = base.color(QPalette::Active, QPalette::Base);
        highlight = QColor((highlight.red() + 2 * back.red()) / 3, (highlight.green() + 2 * back.green()) / 3,
                           (highlight.blue() + 2 * back.blue()) / 3);
        text = base.color(QPalette::Active, QPalette::Text);
    }
    palette.setColor(QPalette::Active, QPalette::Highlight, highlight);
    palette.setColor(QPalette::Active, QPalette::HighlightedText, text);
    return palette;
}

// Buttons whose command has no tool-tip part show no tool tip at all.
constexpr char kNoToolTip[] = "veltrinNoToolTip";

} // namespace

CMainFrame::CMainFrame(QWidget* parent)
    : QMainWindow(parent), m_pParts(std::make_unique<CDocumentParts>()), m_tree(m_pParts->tree), m_doc(m_pParts->doc)
{
    setWindowIcon(QIcon(QStringLiteral(":/res/app.svg")));
    setAcceptDrops(true);
    resize(CWindowLayout::FitToScreen(*this, QSize(kInitialWidth, kInitialHeight)));

    m_recentFiles.Load();
    CreatePanes();
    m_pLoader = std::make_unique<CDocumentLoader>(m_doc, m_pLeft->ModifiedTracker());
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
    CWindowLayout::Restore(*this, *m_pSplitter, *m_pToolBar, *statusBar(), QSize(kInitialWidth, kInitialHeight));
    connect(m_pFindDlg, &CFindDlg::findRequested, this, &CMainFrame::OnFindDlgFind);

    m_updateTimer.setSingleShot(true);
    m_updateTimer.setInterval(0);
    connect(&m_updateTimer, &QTimer::timeout, this, &CMainFrame::UpdateActions);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { OnFocusChanged(now); });
    qApp->installEventFilter(this);
    m_doc.SetModifiedListener([this](bool) { UpdateTitle(); });
    // Every edit is a step of one unbounded history; the menu follows it.
    m_doc.SetUndoHistory(&m_history);
    m_history.SetChangeListener([this] { ScheduleUpdate(); });
    m_pFileWatch = new CFileWatch(this);
    connect(m_pFileWatch, &CFileWatch::changed, this, &CMainFrame::OnFileChangedOnDisk);
    connect(m_pFileWatch, &CFileWatch::removed, this, &CMainFrame::OnFileRemoved);

    RebuildRecentFileMenu();
    UpdateTitle();
    UpdateActions();
    m_pLeft->setFocus();
    UpdatePaneHighlight();
}

CMainFrame::~CMainFrame()
{
    m_pLoader.reset(); // a load under way stops before anything it uses goes
    m_doc.SetModifiedListener({});
    m_history.SetChangeListener({});
    // The panes refer to the store, the rows and the document: they go first.
    delete m_pSplitter;
    m_pSplitter = nullptr;
    m_pLeft = nullptr;
    m_pRight = nullptr;
    // The steps free what they keep while the document is whole.
    m_doc.ClearHistory();
    m_doc.SetUndoHistory(nullptr);
    if (m_bLeaveDocumentAtExit && m_bClosed)
        KeepUntilExit(std::move(m_pParts));
}

void CMainFrame::KeepUntilExit(std::unique_ptr<CDocumentParts> parts)
{
    // Held by a static, so leak checkers see it as still in use.
    static auto* s_kept = new std::unique_ptr<CDocumentParts>;
    *s_kept = std::move(parts);
}

// --- building the window ---------------------------------------------------------------

void CMainFrame::CreatePanes()
{
    m_pSplitter = new QSplitter(Qt::Horizontal, this);
    m_pLeft = new CLeftView(m_tree, m_doc, m_rows, m_pSplitter);
    m_pRight = new CXMLEditorView(m_rows, m_tree, m_pSplitter);
    m_pRight->SetDocument(&m_doc);
    m_pSplitter->addWidget(m_pLeft);
    m_pSplitter->addWidget(m_pRight);
    // The tree pane starts 400 pixels wide; the property pane takes the rest and any
    // later change of the window's width.
    m_pSplitter->setStretchFactor(0, 0);
    m_pSplitter->setStretchFactor(1, 1);
    m_pSplitter->setSizes({kInitialTreeWidth, width() - kInitialTreeWidth});
    // The tree pane can be made narrow, never squeezed away.
    m_pSplitter->setCollapsible(0, false);
    setCentralWidget(m_pSplitter);

    // The tree pane's Add property runs the property pane's command (the panes do not
    // know each other); its context menu follows the same rules as the main menu.
    m_pLeft->SetAddPropertyCommand([this] { m_pRight->OnAddProperty(); });
    m_pLeft->SetMenuRule([this](int id) {
        return IsTreeMenuCommandEnabled(id, UpdateContext{m_tree, m_rows, m_pLeft->RemembersItem(),
                                                          Clipboard().HasText(), IsLoading() || m_bSaving});
    });
    // Property rows dragged out of the list land on the tree pane's elements.
    m_pRight->SetDropTargets(
        &m_doc, [this](const QPoint& ptWindow) { return m_pLeft ? m_pLeft->ItemAtWindowPoint(ptWindow) : TreeItem{}; });
    m_pRight->SetContextMenuRule([this](int id) {
        return IsPropertyMenuCommandEnabled(id, UpdateContext{m_tree, m_rows, m_pLeft && m_pLeft->RemembersItem(),
                                                              Clipboard().HasText(), IsLoading() || m_bSaving});
    });

    // The rules follow the store and the rows: re-evaluated once the events are done.
    const CTreeStoreModel* tree = m_pLeft->Model();
    connect(tree, &QAbstractItemModel::rowsInserted, this, &CMainFrame::ScheduleUpdate);
    connect(tree, &QAbstractItemModel::rowsRemoved, this, &CMainFrame::ScheduleUpdate);
    connect(tree, &QAbstractItemModel::modelReset, this, &CMainFrame::ScheduleUpdate);
    connect(tree, &CTreeStoreModel::caretChanged, this, &CMainFrame::ScheduleUpdate);
    const CListRowsModel* rows = m_pRight->Model();
    connect(rows, &QAbstractItemModel::rowsInserted, this, &CMainFrame::ScheduleUpdate);
    connect(rows, &QAbstractItemModel::rowsRemoved, this, &CMainFrame::ScheduleUpdate);
    connect(rows, &QAbstractItemModel::modelReset, this, &CMainFrame::ScheduleUpdate);
    connect(rows, &CListRowsModel::rowSelectionChanged, this, &CMainFrame::ScheduleUpdate);
}

void CMainFrame::CreateActions()
{
    for (const CommandInfo& c : Commands()) {
        auto* action = new QAction(this);
        action->setData(c.id);
        if (c.text)
            action->setText(ToQString(MenuTextOf(c.text)));
        if (c.keys) {
            QList<QKeySequence> keys;
            for (const QString& key : ToQString(c.keys).split(QLatin1Char(';')))
                keys.append(QKeySequence(key, QKeySequence::PortableText));
            // A menu shows its item's first key; where the menu text names no key
            // (Delete property, Insert item) the keys go to an action of their own.
            if (!c.text || std::string_view(c.text).find('\t') != std::string_view::npos) {
                action->setShortcuts(keys);
            } else {
                auto* keyAction = new QAction(this);
                keyAction->setData(c.id);
                keyAction->setShortcuts(keys);
                const int keyId = c.id;
                connect(keyAction, &QAction::triggered, this, [this, keyId] { OnCommand(keyId); });
                addAction(keyAction);
                m_keyActions.emplace_back(c.id, keyAction);
            }
        }
        if (c.icon)
            action->setIcon(QIcon(ToQString(c.icon)));
        action->setStatusTip(ToQString(StatusTipOf(c.prompt)));
        const std::string tip = ToolTipOf(c.prompt);
        if (tip.empty())
            action->setProperty(kNoToolTip, true);
        else
            action->setToolTip(ToQString(tip));
        action->setCheckable(c.checkable);
        action->setMenuRole(QAction::NoRole);
        const int id = c.id;
        connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
        // Keys work anywhere in the window, also for commands that are in no menu.
        addAction(action);
        m_actions[c.id] = action;
    }
}

void CMainFrame::CreateMenus()
{
    // The popups are drawn by a style of our own; the menu bar and context menus are not.
    std::map<int, QString> images;
    for (const MenuImage& image : MenuImages())
        images[image.id] = ToQString(image.picture);
    m_pMenuStyle = new CMenuStyle(std::move(images));
    for (const MenuLayout& layout : MainMenuLayout()) {
        QMenu* menu = menuBar()->addMenu(ToQString(layout.title));
        menu->setStyle(m_pMenuStyle);
        for (const int id : layout.ids) {
            if (id == 0)
                menu->addSeparator();
            else
                menu->addAction(m_actions.at(id));
        }
        connect(menu, &QMenu::aboutToShow, this, &CMainFrame::UpdateActions);
        m_menus.push_back(menu);
    }
    // Owned by the frame, and made its child after the menu bar, so it outlives the popups.
    m_pMenuStyle->setParent(this);
    m_pFileMenu = m_menus.front();
}

void CMainFrame::CreateToolBar()
{
    m_pToolBar = new QToolBar(this);
    m_pToolBar->setObjectName(QStringLiteral("toolbar"));
    m_pToolBar->setIconSize(QSize(32, 32));
    m_pToolBar->setAllowedAreas(Qt::AllToolBarAreas);
    for (const int id : ToolbarLayout()) {
        if (id == 0) {
            m_pToolBar->addSeparator();
            continue;
        }
        QAction* action = m_actions.at(id);
        m_pToolBar->addAction(action);
        if (action->property(kNoToolTip).toBool()) {
            if (QWidget* button = m_pToolBar->widgetForAction(action))
                button->installEventFilter(this);
        }
    }
    addToolBar(Qt::TopToolBarArea, m_pToolBar);
    connect(m_pToolBar, &QToolBar::visibilityChanged, this, &CMainFrame::ScheduleUpdate);
}

void CMainFrame::CreateStatusBar()
{
    QStatusBar* bar = statusBar();
    // A normal widget: the prompts of the pointed-at command cover it while shown.
    m_pMessagePane = new QLabel(ToQString(str::kReady), bar);
    bar->addWidget(m_pMessagePane, 1);
    auto indicator = [bar](const char* text) {
        auto* label = new QLabel(ToQString(text), bar);
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        label->setAlignment(Qt::AlignCenter);
        // Greyed until a key event tells the lock state (where the platform reports it).
        label->setEnabled(false);
        bar->addPermanentWidget(label);
        return label;
    };
    // Left of the indicators, shown while a long load or save runs.
    m_pLoadProgress = new CLoadProgress(this, bar);
    bar->addPermanentWidget(m_pLoadProgress);
    m_pIndicatorCaps = indicator(str::kIndicatorCaps);
    m_pIndicatorNum = indicator(str::kIndicatorNum);
    m_pIndicatorScroll = indicator(str::kIndicatorScroll);
    connect(m_pLoadProgress, &CLoadProgress::cancelRequested, this, &CMainFrame::CancelLoad);
    connect(m_pLoader.get(), &CDocumentLoader::progress, m_pLoadProgress, &CLoadProgress::SetProgress);
    connect(m_pLoader.get(), &CDocumentLoader::ending, this, &CMainFrame::OnLoadEnding);
    connect(m_pLoader.get(), &CDocumentLoader::finished, this, &CMainFrame::OnLoadFinished);
}

void CMainFrame::RebuildRecentFileMenu()
{
    for (QAction* action : m_recentActions) {
        m_pFileMenu->removeAction(action);
        action->deleteLater(); // it may be the entry being triggered right now
    }
    m_recentActions.clear();
    const std::vector<std::string>& files = m_recentFiles.Files();
    if (files.empty())
        return;
    QAction* exitAction = m_actions.at(cmd::kAppExit);
    for (int i = 0; i < static_cast<int>(files.size()); ++i) {
        std::string shown = files[i];
        for (size_t pos = 0; (pos = shown.find('&', pos)) != std::string::npos; pos += 2)
            shown.insert(pos, 1, '&');
        auto* action = new QAction(ToQString(text::Format(str::kRecentFileEntry, {i + 1, shown})), this);
        action->setData(cmd::kFileMruFirst + i);
        action->setStatusTip(ToQString(str::kPromptRecentFile));
        connect(action, &QAction::triggered, this, [this, i] { OnOpenRecentFile(i); });
        m_pFileMenu->insertAction(exitAction, action);
        m_recentActions.push_back(action);
    }
    QAction* separator = m_pFileMenu->insertSeparator(exitAction);
    m_recentActions.push_back(separator);
}

void CMainFrame::UpdateTitle()
{
    // "catalog.xml[*] - Veltrin": Qt shows the marker while the document is modified.
    setWindowTitle(ToQString(m_doc.GetTitle()) + QStringLiteral("[*] - ") + ToQString(str::kAppTitle));
    setWindowModified(m_doc.IsModified());
}

// --- document lifecycle ----------------------------------------------------------------

bool CMainFrame::SaveModified()
{
    // A value edit still open is a change to ask about (closing, a recent file or a
    // dropped file come here without a command).
    if (m_pRight)
        m_pRight->CommitValueEdit();
    if (!m_doc.IsModified())
        return true;
    const std::string question = text::Format(str::kSaveChanges, {m_doc.GetTitle()});
    switch (Prompt().MessageBox(question, MsgButtons::YesNoCancel, MsgIcon::Warning)) {
    case MsgAnswer::Yes:
        return DoFileSave();
    case MsgAnswer::No:
        return true;
    default:
        return false;
    }
}

void CMainFrame::NewDocument()
{
    m_pFileWatch->Stop();
    {
        CModifiedTracker::Suppress replacing(m_pLeft->ModifiedTracker());
        // The panes show nothing of the old tree from here on; its records go in
        // slices, as a cancelled load's do, and the history with them.
        m_pLeft->Model()->ShowEmptyUntilReset();
        m_rows.DeleteAllItems();
        m_doc.SetPathName({});
        m_doc.SetModifiedFlag(false);
        m_doc.SetDroppedMarkup({});
        m_pLeft->OnInitialUpdate();
        m_pRight->OnInitialUpdate();
    }
    UpdateTitle();
    // A small tree is gone here at once (OnLoadFinished has run).
    if (m_pLoader->StartClear() != CDocumentLoader::Outcome::Loading)
        return;
    m_pSplitter->setEnabled(false);
    setCursor(Qt::WaitCursor);
    UpdateActions();
}

bool CMainFrame::OpenDocumentFile(const std::string& path)
{
    m_pLoader->Stop(); // a file dropped or named while another loads replaces it
    const std::string absolute = AbsolutePath(path);
    m_pFileWatch->Stop();
    // A fresh history: nothing of the old document can be undone into the new one.
    m_doc.ClearHistory();
    {
        CModifiedTracker::Suppress replacing(m_pLeft->ModifiedTracker());
        // The old tree goes in the load's first slices; the panes show nothing of it
        // from here on.
        m_pLeft->Model()->ShowEmptyUntilReset();
        m_rows.DeleteAllItems();
        m_doc.SetPathName(absolute);
        m_doc.SetModifiedFlag(false);
        m_pLeft->OnInitialUpdate();
        m_pRight->OnInitialUpdate();
    }
    UpdateTitle();
    // A small file is loaded here at once (OnLoadFinished has run); a larger one goes on.
    if (m_pLoader->Start(absolute) != CDocumentLoader::Outcome::Loading)
        return m_doc.GetPathName() == absolute;
    // Until the tree is there: the panes take no input, the commands that need the
    // document are off, the window shows the wait cursor and the status bar what loads.
    m_pSplitter->setEnabled(false);
    setCursor(Qt::WaitCursor);
    m_pMessagePane->setText(ToQString(text::Format(str::kOpeningFile, {m_doc.GetTitle()})));
    m_pLoadProgress->Begin(true);
    UpdateActions();
    return true;
}

void CMainFrame::CancelLoad()
{
    m_pLoader->Cancel();
}

void CMainFrame::OnLoadEnding()
{
    m_pLoadProgress->End();
    unsetCursor();
    m_pMessagePane->setText(ToQString(str::kReady));
    m_pSplitter->setEnabled(true);
}

void CMainFrame::OnLoadFinished(CDocumentLoader::Outcome outcome)
{
    if (outcome == CDocumentLoader::Outcome::Cleared) {
        m_doc.ClearHistory(); // what the emptying may have noted
        UpdateTitle();
        UpdateActions();
        if (isActiveWindow() && !QApplication::focusWidget())
            m_pLeft->setFocus();
        emit documentCleared();
        return;
    }
    const std::string path = m_doc.GetPathName();
    const bool loaded = outcome == CDocumentLoader::Outcome::Loaded;
    {
        CModifiedTracker::Suppress replacing(m_pLeft->ModifiedTracker());
        if (!loaded) {
            // Nothing of a file that failed or was cancelled is kept, not even its
            // name: a later Save must not write an empty tree over it.
            m_doc.ClearTree();
            m_doc.SetPathName({});
        }
        m_doc.SetModifiedFlag(false);
    }
    m_doc.ClearHistory();
    m_pFileWatch->Watch(loaded ? path : std::string());
    if (loaded)
        m_recentFiles.Add(path);
    else if (outcome == CDocumentLoader::Outcome::Failed)
        m_recentFiles.Remove(path);
    RebuildRecentFileMenu();
    UpdateTitle();
    UpdateActions();
    if (isActiveWindow() && !QApplication::focusWidget())
        m_pLeft->setFocus(); // it left the panes while they were disabled
    emit documentLoaded(loaded);
}

bool CMainFrame::NothingToSave()
{
    // An empty document would make a file that no parser reads back.
    if (m_tree.GetRootItem())
        return false;
    Prompt().MessageBox(str::kNothingToSave, MsgButtons::Ok, MsgIcon::Information);
    return true;
}

bool CMainFrame::DoFileSave()
{
    if (NothingToSave())
        return false;
    const std::string path = m_doc.GetPathName();
    return path.empty() ? DoFileSaveAs() : DoSave(path);
}

bool CMainFrame::DoFileSaveAs()
{
    if (NothingToSave())
        return false;
    const std::string current = m_doc.GetPathName();
    const std::string suggested = current.empty() ? std::string(str::kUntitled) + str::kDefaultExtension : current;
    const std::optional<std::string> path = Prompt().AskSavePath(FileFilter(), suggested);
    if (!path || path->empty())
        return false;
    return DoSave(*path);
}

bool CMainFrame::DoSave(const std::string& path)
{
    // What the format cannot keep is named once before the first save; No writes nothing.
    if (!m_doc.ConfirmDroppedMarkup())
        return false;
    const std::string absolute = AbsolutePath(path);
    // Another program's version of the file is not replaced without a word.
    if (absolute == m_doc.GetPathName() && m_pFileWatch->Path() == absolute && m_pFileWatch->ChangedOnDisk() &&
        QFileInfo(ToQString(absolute)).isFile() &&
        Prompt().MessageBox(text::Format(str::kSaveOverChanged, {m_doc.GetTitle()}), MsgButtons::YesNo,
                            MsgIcon::Warning) != MsgAnswer::Yes)
        return false;
    // The document stores the selected element's rows first, then writes atomically;
    // a failure is reported there and leaves the file on disk as it was. Our own save
    // is not watched: the watch starts again on the file it made.
    const std::string watched = m_pFileWatch->Path();
    m_pFileWatch->Stop();
    const bool saved = SaveWithProgress(absolute);
    m_pFileWatch->Watch(saved ? absolute : watched);
    if (saved) {
        m_recentFiles.Add(absolute);
        RebuildRecentFileMenu();
    }
    UpdateTitle();
    return saved;
}

bool CMainFrame::SaveWithProgress(const std::string& path)
{
    // The save walks the tree on this thread; a long one shows its share in the status
    // bar and lets the window paint between blocks, taking no input until it is done.
    // The share is of the size the file had (the one being replaced, or the one opened).
    qint64 estimate = QFileInfo(ToQString(path)).size();
    if (estimate <= 0 && !m_doc.GetPathName().empty())
        estimate = QFileInfo(ToQString(m_doc.GetPathName())).size();
    m_bSaving = true;
    m_pLoadProgress->Begin(false);
    setCursor(Qt::WaitCursor);
    m_pMessagePane->setText(
        ToQString(text::Format(str::kSavingFile, {ToStdString(QFileInfo(ToQString(path)).fileName())})));
    UpdateActions();
    QElapsedTimer sincePaint; // not started: the first block lets the window paint
    const bool saved = m_doc.OnSaveDocument(path, [&](uint64_t written) {
        m_pLoadProgress->SetProgress(estimate > 0 ? std::min(0.99, double(written) / double(estimate)) : -1.0);
        if (!sincePaint.isValid() || sincePaint.elapsed() >= CDocumentLoader::kSliceMs) {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            sincePaint.restart();
        }
    });
    m_pLoadProgress->End();
    unsetCursor();
    m_pMessagePane->setText(ToQString(str::kReady));
    m_bSaving = false;
    UpdateActions();
    return saved;
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    if (m_bSaving) { // asked while a save paints its progress: the save finishes first
        event->ignore();
        return;
    }
    // Nothing of a half-loaded file (or of one New is emptying) is worth a question.
    if (!IsLoading() && !SaveModified()) {
        event->ignore();
        return;
    }
    m_pFileWatch->Stop();
    CWindowLayout::Save(*this, *m_pSplitter, *m_pToolBar, *statusBar());
    // Gone from the screen before a large document is freed, so no frozen window
    // stays there meanwhile. A load under way stops first.
    hide();
    m_pLoader->Stop();
    m_bClosed = true;
    {
        CModifiedTracker::Suppress closing(m_pLeft->ModifiedTracker());
        if (!m_bLeaveDocumentAtExit)
            m_doc.OnCloseDocument();
        // The document is gone: nothing is left to ask about.
        m_doc.SetPathName({});
        m_doc.SetModifiedFlag(false);
    }
    event->accept();
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event)
{
    const QMimeData* data = event->mimeData();
    if (!IsLoading() && data->hasUrls() && !data->urls().isEmpty() && data->urls().constFirst().isLocalFile())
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
    // Opened like File Open, once the drop itself is over (the question is modal).
    QMetaObject::invokeMethod(
        this,
        [this, path] {
            if (SaveModified())
                OpenDocumentFile(path);
        },
        Qt::QueuedConnection);
}

// --- commands: routing and enabling ----------------------------------------------------

void CMainFrame::OnCommand(int id)
{
    const CommandInfo* info = FindCommand(id);
    // The rule is evaluated once more just before the command runs: a command that it
    // disables now is dropped without a word, whatever its source.
    if (!info || !IsCommandEnabled(id))
        return;
    // An open value editor is committed first, as if it had lost the focus, so the
    // command sees the rows the user sees. Undo and Redo close it unwritten instead:
    // they go back from what was last done, and the rows are shown afresh after them.
    if (id == cmd::kEditUndo || id == cmd::kEditRedo) {
        m_pRight->CancelValueEdit();
        m_pLeft->CancelLabelEdit();
    } else
        m_pRight->CommitValueEdit();
    if (m_activePane == Pane::Tree && info->onTree)
        (m_pLeft->*info->onTree)();
    else if (m_activePane == Pane::Props && info->onProps)
        (m_pRight->*info->onProps)();
    else if (info->onFrame)
        (this->*info->onFrame)();
    ScheduleUpdate();
    emit commandExecuted(id);
}

bool CMainFrame::IsCommandEnabled(int id) const
{
    UpdateContext context{m_tree, m_rows, m_pLeft && m_pLeft->RemembersItem(), Clipboard().HasText(),
                          IsLoading() || m_bSaving};
    context.canUndo = m_history.CanUndo();
    context.canRedo = m_history.CanRedo();
    return ::IsCommandEnabled(id, context);
}

void CMainFrame::UpdateActions()
{
    m_updateTimer.stop();
    for (const auto& [id, action] : m_actions)
        action->setEnabled(IsCommandEnabled(id));
    for (const auto& [id, action] : m_keyActions)
        action->setEnabled(m_actions.at(id)->isEnabled());
    for (QAction* action : m_recentActions) {
        if (!action->isSeparator())
            action->setEnabled(IsCommandEnabled(action->data().toInt()));
    }
    UpdateUndoTexts();
    m_actions.at(cmd::kViewToolbar)->setChecked(!m_pToolBar->isHidden());
    m_actions.at(cmd::kViewStatusBar)->setChecked(!statusBar()->isHidden());
}

void CMainFrame::ScheduleUpdate()
{
    if (!m_updateTimer.isActive())
        m_updateTimer.start();
}

QAction* CMainFrame::GetAction(int id) const
{
    const auto it = m_actions.find(id);
    return it == m_actions.end() ? nullptr : it->second;
}

void CMainFrame::SetActivePane(Pane pane)
{
    m_activePane = pane;
    UpdatePaneHighlight();
    QWidget* target = pane == Pane::Tree ? static_cast<QWidget*>(m_pLeft) : m_pRight;
    target->setFocus(Qt::OtherFocusReason);
}

void CMainFrame::OnFocusChanged(QWidget* now)
{
    // The active pane is the one that last got the focus (a click, F6, Shift+F6).
    if (!now || !m_pLeft)
        return;
    if (now == m_pLeft || m_pLeft->isAncestorOf(now))
        m_activePane = Pane::Tree;
    else if (now == m_pRight || m_pRight->isAncestorOf(now))
        m_activePane = Pane::Props;
    UpdatePaneHighlight();
}

void CMainFrame::UpdatePaneHighlight()
{
    const QPalette base = palette();
    m_pLeft->setPalette(PanePalette(base, m_activePane == Pane::Tree));
    m_pRight->setPalette(PanePalette(base, m_activePane == Pane::Props));
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // A key is about to be matched against the commands: bring their states up to
        // date first, so keys obey the same rules as the buttons.
        if (m_updateTimer.isActive())
            UpdateActions();
        break;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        UpdateLockIndicators(static_cast<QKeyEvent*>(event));
        break;
    case QEvent::ToolTip:
        if (auto* button = qobject_cast<QToolButton*>(watched)) {
            if (button->defaultAction() && button->defaultAction()->property(kNoToolTip).toBool())
                return true;
        }
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

void CMainFrame::UpdateLockIndicators(const QKeyEvent* event)
{
    // Qt has no portable query of the lock keys. The native modifier state of a key
    // event carries them on X11 (Lock = 0x2, Mod2 = 0x10, usually Num Lock) and on
    // Windows (0x100 Caps, 0x200 Num, 0x400 Scroll Lock); elsewhere they stay greyed.
    const QString platform = QGuiApplication::platformName();
    const quint32 state = event->nativeModifiers();
    if (platform == QLatin1String("xcb")) {
        m_pIndicatorCaps->setEnabled(state & 0x2);
        m_pIndicatorNum->setEnabled(state & 0x10);
    } else if (platform == QLatin1String("windows")) {
        m_pIndicatorCaps->setEnabled(state & 0x100);
        m_pIndicatorNum->setEnabled(state & 0x200);
        m_pIndicatorScroll->setEnabled(state & 0x400);
    }
}

// --- frame handlers ----------------------------------------------------------------------

void CMainFrame::OnFileNew()
{
    if (SaveModified())
        NewDocument();
}

std::string CMainFrame::StartFolder() const
{
    // The open document's folder; for an untitled one, that of the last file opened.
    if (!m_doc.GetPathName().empty())
        return FolderOf(m_doc.GetPathName());
    if (!m_recentFiles.Files().empty())
        return FolderOf(m_recentFiles.Files().front());
    return {};
}

void CMainFrame::OnFileOpen()
{
    const std::optional<std::string> path = Prompt().AskOpenPath(FileFilter(), StartFolder());
    if (!path || path->empty())
        return;
    if (SaveModified())
        OpenDocumentFile(*path);
}

void CMainFrame::OnFileSave()
{
    DoFileSave();
}

void CMainFrame::OnFileSaveAs()
{
    DoFileSaveAs();
}

void CMainFrame::OnOpenRecentFile(int index)
{
    const std::vector<std::string>& files = m_recentFiles.Files();
    if (index < 0 || index >= static_cast<int>(files.size()) || !IsCommandEnabled(cmd::kFileMruFirst + index))
        return;
    const std::string path = files[index];
    if (SaveModified())
        OpenDocumentFile(path); // a file that fails leaves the list
}

void CMainFrame::OnAppExit()
{
    close();
}

void CMainFrame::OnEditCut()
{
    m_pLeft->CutItem();
}

void CMainFrame::OnEditCopy()
{
    m_pLeft->CopyItem();
}

void CMainFrame::OnEditPaste()
{
    m_pLeft->PasteItem();
}

void CMainFrame::OnEditUndo()
{
    m_doc.Undo();
    UpdateTitle();
}

void CMainFrame::OnEditRedo()
{
    m_doc.Redo();
    UpdateTitle();
}

void CMainFrame::UpdateUndoTexts()
{
    // "&Undo Delete item"; plain "&Undo" when there is nothing to undo.
    const std::string undo = m_history.UndoName(), redo = m_history.RedoName();
    m_actions.at(cmd::kEditUndo)
        ->setText(ToQString(undo.empty() ? MenuTextOf(str::kMenuUndo) : text::Format(str::kMenuUndoStep, {undo})));
    m_actions.at(cmd::kEditRedo)
        ->setText(ToQString(redo.empty() ? MenuTextOf(str::kMenuRedo) : text::Format(str::kMenuRedoStep, {redo})));
}

void CMainFrame::OnFileChangedOnDisk()
{
    if (m_bAskingReload || m_bSaving || IsLoading() || m_doc.GetPathName() != m_pFileWatch->Path())
        return;
    if (m_doc.InStep()) { // a command is asking something: its step ends first
        QTimer::singleShot(CFileWatch::kSettleMs, this, &CMainFrame::OnFileChangedOnDisk);
        return;
    }
    m_bAskingReload = true;
    const char* question = m_doc.IsModified() ? str::kFileChangedReloadLoses : str::kFileChangedReload;
    const MsgAnswer answer =
        Prompt().MessageBox(text::Format(question, {m_doc.GetTitle()}), MsgButtons::YesNo, MsgIcon::Question);
    m_bAskingReload = false;
    // The reload goes through the one way a file opens; it starts a fresh history.
    if (answer == MsgAnswer::Yes)
        OpenDocumentFile(m_doc.GetPathName());
}

void CMainFrame::OnFileRemoved()
{
    if (m_bSaving || IsLoading() || m_doc.GetPathName() != m_pFileWatch->Path())
        return;
    Prompt().MessageBox(text::Format(str::kFileGone, {m_doc.GetTitle()}), MsgButtons::Ok, MsgIcon::Warning);
    // Only the document has the contents now: closing asks to save, whatever undo does.
    m_history.ResetClean();
    m_doc.SetModifiedFlag(true);
    UpdateTitle();
}

void CMainFrame::OnDeleteProperty()
{
    m_pRight->DeleteSelectedProperties();
}

void CMainFrame::OnDeleteAllProperties()
{
    DeleteAllPropertyRows(&m_doc, m_rows);
}

void CMainFrame::OnParsePropertyString()
{
    m_pRight->ParsePropertyString();
}

void CMainFrame::OnDeleteItem()
{
    m_pLeft->DeleteSelectedItem();
}

void CMainFrame::OnInsertItem()
{
    m_pLeft->InsertNewItem();
}

void CMainFrame::OnExpandAll()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_pLeft->setUpdatesEnabled(false);
    m_pLeft->ExpandAll(TreeItem());
    m_pLeft->setUpdatesEnabled(true);
    QApplication::restoreOverrideCursor();
}

void CMainFrame::OnCollapseAll()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_pLeft->setUpdatesEnabled(false);
    m_pLeft->CollapseAll(TreeItem());
    m_pLeft->setUpdatesEnabled(true);
    QApplication::restoreOverrideCursor();
}

void CMainFrame::OnMoveItemUp()
{
    m_pLeft->MoveItemUp();
}

void CMainFrame::OnMoveItemDown()
{
    m_pLeft->MoveItemDown();
}

void CMainFrame::OnNextPane()
{
    SetActivePane(m_activePane == Pane::Tree ? Pane::Props : Pane::Tree);
}

void CMainFrame::OnPrevPane()
{
    // With two panes the previous one is the other one too.
    SetActivePane(m_activePane == Pane::Tree ? Pane::Props : Pane::Tree);
}

void CMainFrame::OnViewToolbar()
{
    m_pToolBar->setVisible(m_pToolBar->isHidden());
    UpdateActions();
}

void CMainFrame::OnViewStatusBar()
{
    statusBar()->setVisible(statusBar()->isHidden());
    UpdateActions();
}

void CMainFrame::OnFind()
{
    m_pFindDlg->show();
    m_pFindDlg->raise();
    m_pFindDlg->activateWindow();
    m_pFindDlg->FindEdit()->setFocus(Qt::OtherFocusReason);
}

void CMainFrame::OnFindDlgFind()
{
    const CFindDlg& d = *m_pFindDlg;
    m_pLeft->FindString(d.m_strFind, d.m_nDirection, d.m_bItemNames, d.m_bItemValues, d.m_bProperties, d.m_bMatchCase,
                        d.m_bWholeWords);
}

void CMainFrame::OnAppAbout()
{
    CAboutDlg dlg(this);
    dlg.exec();
}

void CMainFrame::OnOtherProducts()
{
    CProductsDlg dlg(this);
    dlg.exec();
}

void CMainFrame::OnAddProperty()
{
    m_pRight->OnAddProperty();
}
