// The main window's chrome: its panes, actions, menus, tool bar and status bar as
// they are built, the recent files in the File menu, and what the window's event
// filter does for them (tool tips, the lock keys' indicators).

#include "frame/MainFrame.h"

#include <QAction>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <string_view>

#include "base/TextServices.h"
#include "frame/CommandTable.h"
#include "frame/LoadProgress.h"
#include "frame/MenuStyle.h"
#include "frame/UpdateRules.h"
#include "frame/WindowLayout.h"
#include "model/StringTable.h"
#include "props/XMLEditorView.h"
#include "qt/ListRowsModel.h"
#include "qt/QtString.h"
#include "qt/TreeStoreModel.h"
#include "results/BottomPanes.h"
#include "results/ProblemsPane.h"
#include "results/XPathPane.h"
#include "services/Clipboard.h"
#include "tree/LeftView.h"
#include "widgets/ElidedLabel.h"

namespace {

// Buttons whose command has no tool-tip part show no tool tip at all.
constexpr char kNoToolTip[] = "veltrinNoToolTip";

} // namespace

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
