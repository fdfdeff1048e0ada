#include "frame/MainFrame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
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
#include <cstdlib>
#include <string_view>

#include "base/TextServices.h"
#include "frame/AboutDlg.h"
#include "frame/CommandTable.h"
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
#include "results/BottomPanes.h"
#include "results/ProblemsPane.h"
#include "results/TreeChangeWatch.h"
#include "results/XPathPane.h"
#include "services/Clipboard.h"
#include "tree/FindDlg.h"
#include "tree/LeftView.h"
#include "widgets/ElidedLabel.h"

namespace {

// The selection of a pane without the focus is drawn in the inactive colours, so that
// the highlight shows which pane the commands go to. A view without the focus paints
// with the palette's Inactive group, so that group is the one set (the Active one too,
// for a pane that paints as active anyway). Where the style's inactive highlight is
// hardly the active one (the same, or a shade off, as some desktops' palettes have
// it), a pale blend of the highlight and the background is used instead.
QPalette PanePalette(const QPalette& base, bool focused)
{
    QPalette palette = base;
    if (focused)
        return palette;
    // Channels apart, summed: below this two highlights look alike.
    constexpr int kClearlyApart = 90;
    const QColor active = base.color(QPalette::Active, QPalette::Highlight);
    QColor highlight = base.color(QPalette::Inactive, QPalette::Highlight);
    QColor text = base.color(QPalette::Inactive, QPalette::HighlightedText);
    const int apart = std::abs(highlight.red() - active.red()) + std::abs(highlight.green() - active.green()) +
                      std::abs(highlight.blue() - active.blue());
    if (apart < kClearlyApart) {
        const QColor back = base.color(QPalette::Active, QPalette::Base);
        highlight = QColor((active.red() + 2 * back.red()) / 3, (active.green() + 2 * back.green()) / 3,
                           (active.blue() + 2 * back.blue()) / 3);
        text = base.color(QPalette::Active, QPalette::Text);
    }
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Highlight, highlight);
        palette.setColor(group, QPalette::HighlightedText, text);
    }
    return palette;
}

// Buttons whose command has no tool-tip part show no tool tip at all.
constexpr char kNoToolTip[] = "veltrinNoToolTip";

} // namespace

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

// --- building the window ---------------------------------------------------------------

void CMainFrame::CreatePanes()
{
    // The two panes above, the bottom panes (hidden until asked for) along the bottom.
    m_pBottomSplitter = new QSplitter(Qt::Vertical, this);
    m_pSplitter = new QSplitter(Qt::Horizontal, m_pBottomSplitter);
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
    m_pBottomSplitter->addWidget(m_pSplitter);
    m_pBottomPanes = new CBottomPanes(m_pBottomSplitter);
    m_pXPathPane = new CXPathPane(m_xpath);
    m_pXPathPane->setObjectName(QLatin1String(CWindowLayout::kXPathPaneName));
    m_pBottomPanes->AddPane(m_pXPathPane, ToQString(str::kTabXPath));
    m_pProblemsPane = new CProblemsPane(m_tree, m_xpath);
    m_pProblemsPane->setObjectName(QLatin1String(CWindowLayout::kProblemsPaneName));
    m_pBottomPanes->AddPane(m_pProblemsPane, ToQString(str::kTabProblems));
    m_pBottomSplitter->addWidget(m_pBottomPanes);
    m_pBottomSplitter->setStretchFactor(0, 1);
    m_pBottomSplitter->setStretchFactor(1, 0);
    m_pBottomSplitter->setCollapsible(0, false);
    setCentralWidget(m_pBottomSplitter);
    // A tab closed hides its pane; the View menu's marks follow what is shown.
    connect(m_pBottomPanes, &CBottomPanes::closeRequested, this,
            [this](QWidget* pane) { ShowBottomPane(pane, false); });
    connect(m_pBottomPanes, &CBottomPanes::changed, this, &CMainFrame::ScheduleUpdate);

    // The tree pane's Add property runs the property pane's command (the panes do not
    // know each other); its context menu follows the same rules as the main menu.
    m_pLeft->SetAddPropertyCommand([this] { m_pRight->OnAddProperty(); });
    m_pLeft->SetCommandRunner([this](int id) { OnCommand(id); });
    m_pLeft->SetMenuRule([this](int id) { return IsTreeMenuCommandEnabled(id, RuleContext()); });
    // Property rows dragged out of the list land on the tree pane's elements.
    m_pRight->SetDropTargets(
        &m_doc, [this](const QPoint& ptWindow) { return m_pLeft ? m_pLeft->ItemAtWindowPoint(ptWindow) : TreeItem{}; });
    m_pRight->SetContextMenuRule([this](int id) { return IsPropertyMenuCommandEnabled(id, RuleContext()); });
    // The tree's context menu copies the path of the item it was opened on.
    m_pLeft->SetCopyXPathCommand([this] { Clipboard().SetText(m_xpath.PathOf(m_tree.GetSelectedItem(), {}, true)); });
    // A followed row selects its item (and property row); the commands wait while the
    // pane's worker reads the document, and follow its list's rows.
    connect(m_pXPathPane, &CXPathPane::followed, this, &CMainFrame::OnResultFollowed);
    connect(m_pXPathPane, &CXPathPane::runningChanged, this, [this](bool running) {
        if (!running)
            UpdateActions();
    });
    connect(m_pXPathPane, &CXPathPane::runSlow, this, &CMainFrame::UpdateActions);
    connect(m_pXPathPane, &CXPathPane::hitsChanged, this, &CMainFrame::ScheduleUpdate);
    connect(m_pXPathPane, &CXPathPane::prefixesChanged, this, &CMainFrame::ScheduleUpdate);
    ConnectProblemsPane();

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
        // A key another command carries (Ctrl+/ of Comment out and Uncomment) stays in
        // the text, after its tab, where the menu shows it.
        if (c.text)
            action->setText(ToQString(c.keys ? MenuTextOf(c.text) : std::string(c.text)));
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
    // The selection's path, its end shown where it is long.
    m_pPathPane = new CElidedLabel(bar);
    bar->addWidget(m_pPathPane, 2);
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
    // The last validation's count, then (left of the indicators, shown while a long
    // load, save or validation runs) the progress.
    m_pProblemCount = new QLabel(bar);
    m_pProblemCount->hide();
    bar->addPermanentWidget(m_pProblemCount);
    m_pLoadProgress = new CLoadProgress(this, bar);
    bar->addPermanentWidget(m_pLoadProgress);
    m_pIndicatorCaps = indicator(str::kIndicatorCaps);
    m_pIndicatorNum = indicator(str::kIndicatorNum);
    m_pIndicatorScroll = indicator(str::kIndicatorScroll);
    connect(m_pLoadProgress, &CLoadProgress::cancelRequested, this, &CMainFrame::OnCancelRequested);
}

void CMainFrame::UpdateRecentFiles()
{
    for (QAction* action : m_recentActions) {
        m_pFileMenu->removeAction(action);
        action->deleteLater(); // it may be the entry being triggered right now
    }
    m_recentActions.clear();
    const std::vector<std::string>& files = m_controller.RecentFiles().Files();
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

UpdateContext CMainFrame::RuleContext() const
{
    UpdateContext context{m_tree, m_rows};
    context.remembersItem = m_pLeft && m_pLeft->RemembersItem();
    context.clipboardHasText = Clipboard().HasText();
    context.loading = IsDocumentBusy();
    context.canUndo = m_history.CanUndo();
    context.canRedo = m_history.CanRedo();
    if (m_pLeft)
        context.rememberedItem = m_pLeft->RememberedItem();
    context.xpathPaneShown = m_pXPathPane && IsBottomPaneShown(m_pXPathPane);
    context.xpathHits = m_pXPathPane ? m_pXPathPane->HitCount() : 0;
    context.problemsPaneShown = m_pProblemsPane && IsBottomPaneShown(m_pProblemsPane);
    context.problems = m_pProblemsPane ? m_pProblemsPane->ProblemCount() : 0;
    context.schemaChosen = m_pProblemsPane && m_pProblemsPane->HasChosenSchema();
    return context;
}

bool CMainFrame::IsDocumentBusy() const
{
    return m_controller.IsBusy() || (m_pXPathPane && m_pXPathPane->IsRunning()) ||
           (m_pProblemsPane && m_pProblemsPane->IsRunning());
}

bool CMainFrame::IsCommandEnabled(int id) const
{
    return ::IsCommandEnabled(id, RuleContext());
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
    m_actions.at(cmd::kViewXPathPane)->setChecked(m_pXPathPane && IsBottomPaneShown(m_pXPathPane));
    m_actions.at(cmd::kViewProblemsPane)->setChecked(m_pProblemsPane && IsBottomPaneShown(m_pProblemsPane));
    UpdateStatusPath();
}

void CMainFrame::ScheduleUpdate()
{
    // Whatever made the states change may have changed the selection's path too.
    m_bPathDirty = true;
    if (!m_updateTimer.isActive())
        m_updateTimer.start();
}

QAction* CMainFrame::GetAction(int id) const
{
    const auto it = m_actions.find(id);
    return it == m_actions.end() ? nullptr : it->second;
}

void CMainFrame::SetActivePane(Pane pane, Qt::FocusReason reason)
{
    m_activePane = pane;
    UpdatePaneHighlight();
    QWidget* target = pane == Pane::Tree ? static_cast<QWidget*>(m_pLeft) : m_pRight;
    target->setFocus(reason);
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
    if (IsPaneInput(watched, event))
        return true;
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
    m_controller.New();
}

void CMainFrame::OnFileOpen()
{
    m_controller.Open();
}

void CMainFrame::OnFileSave()
{
    m_controller.Save();
}

void CMainFrame::OnFileSaveAs()
{
    m_controller.SaveAs();
}

void CMainFrame::OnOpenRecentFile(int index)
{
    if (IsCommandEnabled(cmd::kFileMruFirst + index))
        m_controller.OpenRecentFile(index);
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
    m_pLeft->ExpandWholeTree();
}

void CMainFrame::OnCollapseAll()
{
    m_pLeft->CollapseWholeTree();
}

void CMainFrame::OnMoveItemUp()
{
    m_pLeft->MoveItemUp();
}

void CMainFrame::OnMoveItemDown()
{
    m_pLeft->MoveItemDown();
}

void CMainFrame::OnInsertComment()
{
    m_pLeft->InsertComment();
}

void CMainFrame::OnCommentOut()
{
    m_pLeft->OnCommentOut();
}

void CMainFrame::OnUncomment()
{
    m_pLeft->OnUncomment();
}

void CMainFrame::OnToggleComment()
{
    m_pLeft->OnToggleComment();
}

void CMainFrame::OnNextPane()
{
    SetActivePane(m_activePane == Pane::Tree ? Pane::Props : Pane::Tree, Qt::TabFocusReason);
}

void CMainFrame::OnPrevPane()
{
    // With two panes the previous one is the other one too.
    SetActivePane(m_activePane == Pane::Tree ? Pane::Props : Pane::Tree, Qt::BacktabFocusReason);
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
    if (m_pXPathPane->IsRunning() || m_pProblemsPane->IsRunning())
        return; // selecting the hit would write a record the worker or the validation may read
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
