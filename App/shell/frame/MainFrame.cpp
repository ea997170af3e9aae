/*
 * Builds and runs the main window: menus from the menu resource, a drawn toolbar, status panes,
 * shortcut keys and the navigation bar, each action filed by command id in one multimap. Every
 * trigger funnels into RunCommand, which looks the id up in FrameCommands, checks enablement and
 * the right, then calls an installed handler or the frame's own switch. Enabled and checked states
 * come from UpdateCommandUI, queued when the event loop is about to wait after input, timers,
 * sockets or posted messages. The frame also owns the communication manager, its pause counter,
 * the view navigator and the single active view.
 */
#include "frame/MainFrame.h"

#include "AppSettings.h"
#include "BackgroundTask.h"
#include "FileWriteFailure.h"
#include "MenuResource.h"
#include "MessageBoxes.h"
#include "MessageService.h"
#include "ResourceSource.h"
#include "SafeFormat.h"
#include "WindowNotifyList.h"
#include "alarms/AlarmManager.h"
#include "app/NorviApp.h"
#include "com/ComManager.h"
#include "datalog/DataLogger.h"
#include "doc/NorviDoc.h"
#include "doc/PlantOptionsRefresh.h"
#include "frame/ExternalCommand.h"
#include "frame/FrameView.h"
#include "navbar/NavigationBar.h"
#include "navbar/ViewNavigator.h"
#include "options/OptionSet.h"
#include "splash/SplashWnd.h"
#include "shortterm/StsRecorder.h"
#include "tree/BasePlant.h"
#include "tree/BaseTool.h"
#include "users/UserAdminDlg.h"
#include "users/UserRights.h"
#include "values/BaseValueShort.h"
#include "visual/BaseView.h"
#include "visual/VisualWndBase.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QSessionManager>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>

namespace nb {

namespace {
// Passed together with ID_CONTROL_WORD when the control-word notify list is made in the
// constructor.
constexpr unsigned kWmCommand = 0x0111;

// The toolbar of resource 128, 0 a separator.
constexpr unsigned kToolBar[] = {
    cmd::ID_FILE_NEW,       cmd::ID_FILE_OPEN,    0, cmd::ID_FILE_PRINT, 0,
    cmd::ID_DISCONNECT,     cmd::ID_CONNECT,      cmd::ID_LOGIN, 0,
    cmd::ID_PARAMETERS,     cmd::ID_STD_VALUES,   cmd::ID_LANGUAGE_TEXTS, cmd::ID_DATA_LOGGING,
    cmd::ID_REMOTE_CONTROL, cmd::ID_EVENT_MEMORY, cmd::ID_SHORT_TERM_STORAGE, 0,
    cmd::ID_APP_ABOUT,
};

// Binds a key combination to a command id; createKeys turns each entry into a window-wide action.
struct Key {
    QKeyCombination key;
    unsigned id;
};
// F2 goes to the toggle command, so one key both connects and disconnects. Alt+Shift+A reaches the
// same login command as the toolbar button.
const Key kKeys[] = {
    {Qt::CTRL | Qt::Key_N, cmd::ID_FILE_NEW},
    {Qt::CTRL | Qt::Key_O, cmd::ID_FILE_OPEN},
    {QKeyCombination(Qt::Key_F1), cmd::ID_HELP},
    {Qt::SHIFT | Qt::Key_F1, cmd::ID_CONTEXT_HELP},
    {QKeyCombination(Qt::Key_F2), cmd::ID_TOGGLE_CONNECTION},
    {QKeyCombination(Qt::Key_F3), cmd::ID_PARAMETERS},
    {QKeyCombination(Qt::Key_F4), cmd::ID_REMOTE_CONTROL},
    {QKeyCombination(Qt::Key_F5), cmd::ID_DATA_LOGGING},
    {QKeyCombination(Qt::Key_F6), cmd::ID_STD_VALUES},
    {QKeyCombination(Qt::Key_F7), cmd::ID_LANGUAGE_TEXTS},
    {QKeyCombination(Qt::Key_F8), cmd::ID_NEXT_VIEW},
    {QKeyCombination(Qt::Key_F9), cmd::ID_NEXT_MACHINE},
    {QKeyCombination(Qt::Key_F10), cmd::ID_NEXT_DEVICE},
    {QKeyCombination(Qt::Key_F11), cmd::ID_EVENT_MEMORY},
    {QKeyCombination(Qt::Key_F12), cmd::ID_SHORT_TERM_STORAGE},
    {Qt::ALT | Qt::SHIFT | Qt::Key_A, cmd::ID_LOGIN},
};

// A toolbar picture: the platform's where it has one, else the command's letter on a tile.
QIcon toolIcon(QStyle* style, unsigned id, const QString& letter, QColor colour)
{
    // Three commands use the style's standard icons. Every other id gets a drawn tile, so an id
    // without a Look entry still gets a grey tile with no letter.
    switch (id) {
    case cmd::ID_FILE_NEW:
        return style->standardIcon(QStyle::SP_FileIcon);
    case cmd::ID_FILE_OPEN:
        return style->standardIcon(QStyle::SP_DirOpenIcon);
    case cmd::ID_APP_ABOUT:
        return style->standardIcon(QStyle::SP_MessageBoxInformation);
    default:
        break;
    }
    QPixmap pixmap(22, 22);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(colour.darker(160));
    p.setBrush(colour);
    p.drawRoundedRect(QRectF(1.5, 1.5, 19, 19), 4, 4);
    QFont font = p.font();
    font.setBold(true);
    // Two-letter labels such as SW and DA get a 9-pixel font so they fit the 22-pixel tile; single
    // letters get 13.
    font.setPixelSize(letter.size() > 1 ? 9 : 13);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, 22, 22), Qt::AlignCenter, letter);
    return QIcon(pixmap);
}

// Turns a menu text into a tooltip. Example: "&Parameter..." followed by a tab and "F3" becomes
// "Parameter": the part after the tab goes first, then the ellipsis, then every ampersand.
QString plainText(QString text)
{
    const qsizetype tab = text.indexOf(QLatin1Char('\t'));
    if (tab >= 0)
        text.truncate(tab);
    text.remove(QStringLiteral("..."));
    return text.remove(QLatin1Char('&'));
}

// Menu items carry their id in the menu resource; otherwise the id is read from data(). The result
// is 0 when neither holds one, and onAction ignores 0.
unsigned commandOf(const QAction* action)
{
    if (const unsigned id = MenuResource::CommandId(action))
        return id;
    return action->data().toUInt();
}
} // namespace

// Null rights or settings fall back to the global objects. The code below still allows for either
// being null afterwards.
CMainFrame::CMainFrame(CNorviDoc& document, CUserRights* rights, CAppSettings* settings, const QString& productKey)
    : m_document(document), m_rights(rights ? rights : GetUserRights()),
      m_settings(settings ? settings : GetAppSettings())
{
    // The lambda captures the rights pointer, not the frame, so it can outlive the frame as long
    // as the rights object lives.
    m_alarmManager = std::make_unique<CAlarmManager>();
    // The rights object outlives the frame.
    m_alarmManager->SetUserNameSource([rights = m_rights] { return rights ? rights->GetUserName() : QString(); });
    m_controlWordList = std::make_unique<CWindowNotifyList>(kWmCommand, intptr_t(cmd::ID_CONTROL_WORD), 0);
    // Posted messages reach onMessage through this handler. The communication manager gets a
    // reference to the same queue below, so its task notices arrive here.
    m_messages.setHandler([this](const PostedMessage& m) { onMessage(m); });

    m_appName = QCoreApplication::applicationName();
    setWindowTitle(m_appName);
    createMenu();
    createToolBar();
    createStatusBar();
    createKeys();
    CSplashWnd::ShowSplashScreen(this);
    createNavigationBar();
    // The first pane stays empty until a view is made for it.
    setCentralWidget(new QWidget(this));

    // Made after the widgets and before the pause and the navigator, whose callbacks call into it.
    // Those callbacks capture this, so they read m_comManager at call time.
    m_comManager = std::make_unique<CComManager>(m_messages.ref(), productKey);
    m_pause = std::make_unique<CCommunicationPause>(CCommunicationPause::Connection{
        [this] { return m_comManager->IsConnected(); },
        [this] { return m_comManager->Connect(); },
        [this] { return m_comManager->Disconnect(); },
    });
    m_navigator = std::make_unique<CViewNavigator>(CViewNavigator::Context{
        m_navigationBar,
        menuBar(),
        [this]() -> const CAppSettings* { return m_settings; },
        [this] { return m_comManager->IsConnected(); },
        [this] { return m_navigationBarVisible; },
    });

    // Called before the session ends; onCommitData may cancel the logout while a connection
    // exists.
    connect(qApp, &QGuiApplication::commitDataRequest, this, &CMainFrame::onCommitData);
    // Work is seen in every event loop of the thread, modal dialogs' included; the update
    // follows when the loop is about to wait.
    qApp->installEventFilter(this);
    // aboutToBlock fires in nested loops too. onAboutToBlock turns the m_workDone flag set by
    // eventFilter into one queued update.
    if (auto* dispatcher = QAbstractEventDispatcher::instance(thread()))
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &CMainFrame::onAboutToBlock);
    connect(&m_document, &CNorviDoc::documentChanged, this, [this] { SetDocumentTitle(m_document.GetTitle()); });

    // Handlers the frame installs itself. Other subsystems add theirs through SetCommandHandler,
    // and until then their commands stay disabled.
    SetCommandHandler(cmd::ID_REFRESH_CONFIG, [this] { RefreshConfiguration(); });
    SetCommandHandler(cmd::ID_USER_ADMIN, [this] {
        CUserAdminDlg dialog(m_rights->GetUserName(), this, m_rights->GetUserFile());
        dialog.exec();
    });

    // The frame is registered with the document only after everything it may call is built. The
    // first UpdateCommandUI then sets the initial enabled states.
    m_document.SetFrame(this);
    resize(900, 640);
    RefreshTitle();
    UpdateCommandUI();
}

// Order matters. The filter goes first so no late event marks work. Then the pause is ended and
// the connection dropped. Then the tool watchers are deleted: a pause they give back goes to a
// counter that has ended, so it connects nothing. The manager goes last.
CMainFrame::~CMainFrame()
{
    qApp->removeEventFilter(this);
    endWithWindow();
    // Tools still running go on by themselves; their watches go before the manager does.
    const QList<CExternalCommand*> tools = findChildren<CExternalCommand*>(Qt::FindDirectChildrenOnly);
    qDeleteAll(tools);
    // Clears the document's link only if it still points to this frame.
    if (m_document.GetFrame() == this)
        m_document.SetFrame(nullptr);
    m_activeView = nullptr;
    m_comManager.reset();
    m_navigator.reset();
    m_alarmManager.reset();
    m_controlWordList.reset();
}

// A missing or unreadable menu resource leaves an empty menu bar and a warning; the toolbar and
// keys are still built.
void CMainFrame::createMenu()
{
    QString error;
    const std::optional<MenuResource> menu = MenuResource::Load(IDR_MAINFRAME, &error);
    if (!menu) {
        qWarning("main menu: %s", qPrintable(error));
        return;
    }
    for (const MenuResource::Item& item : menu->Items()) {
        if (item.kind != MenuResource::Item::Popup)
            continue;
        QMenu* popup = menuBar()->addMenu(item.text);
        MenuResource::Fill(popup, item.items);
        // Each popup refreshes the states just before it opens, since an idle update may not have
        // run since the last change.
        connect(popup, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandUI);
    }
    // Recursive walk: submenus are descended, and only leaf actions with a resource command id are
    // registered. Entries added later, such as recent files, are not seen here.
    const std::function<void(QMenu*)> collect = [&](QMenu* m) {
        for (QAction* a : m->actions()) {
            if (a->menu())
                collect(a->menu());
            else if (const unsigned id = MenuResource::CommandId(a))
                registerAction(a, id);
        }
    };
    for (QAction* a : menuBar()->actions()) {
        if (a->menu())
            collect(a->menu());
    }
    // Menu commands, the tools menu's included, come through the menu bar.
    connect(menuBar(), &QMenuBar::triggered, this, &CMainFrame::onAction);
}

void CMainFrame::createToolBar()
{
    m_toolBar = addToolBar(QString());
    m_toolBar->setObjectName(QStringLiteral("128"));
    m_toolBar->setIconSize(QSize(22, 22));
    m_toolBar->setAllowedAreas(Qt::AllToolBarAreas);
    struct Look {
        unsigned id;
        const char* letter;
        QColor colour;
    };
    const Look looks[] = {
        {cmd::ID_FILE_PRINT, "D", QColor(110, 110, 110)},   {cmd::ID_DISCONNECT, "U", QColor(190, 60, 50)},
        {cmd::ID_CONNECT, "V", QColor(40, 150, 70)},        {cmd::ID_LOGIN, "B", QColor(70, 90, 170)},
        {cmd::ID_PARAMETERS, "P", QColor(30, 110, 160)},    {cmd::ID_STD_VALUES, "SW", QColor(30, 110, 160)},
        {cmd::ID_LANGUAGE_TEXTS, "L", QColor(30, 110, 160)}, {cmd::ID_DATA_LOGGING, "DA", QColor(150, 90, 30)},
        {cmd::ID_REMOTE_CONTROL, "F", QColor(30, 110, 160)}, {cmd::ID_EVENT_MEMORY, "E", QColor(150, 90, 30)},
        {cmd::ID_SHORT_TERM_STORAGE, "K", QColor(150, 90, 30)},
    };
    // Separators are the 0 entries. Other ids take their letter and colour from looks, or stay
    // letterless grey (90, 90, 90) when not listed, as for the ids that get a standard icon.
    for (const unsigned id : kToolBar) {
        if (id == 0) {
            m_toolBar->addSeparator();
            continue;
        }
        QString letter;
        QColor colour(90, 90, 90);
        for (const Look& l : looks) {
            if (l.id == id) {
                letter = QString::fromLatin1(l.letter);
                colour = l.colour;
            }
        }
        // The tip is the menu text of the command.
        QString tip;
        // The menus are built first in the constructor, so the menu action for the id already
        // exists here; without one the button has no tip.
        const QList<QAction*> menuActions = FindActions(id);
        if (!menuActions.isEmpty())
            tip = plainText(menuActions.first()->text());
        QAction* action = m_toolBar->addAction(toolIcon(style(), id, letter, colour), tip);
        // Toolbar actions have no resource id, so the id goes into data(), where commandOf reads
        // it back.
        action->setData(id);
        registerAction(action, id);
    }
    connect(m_toolBar, &QToolBar::actionTriggered, this, &CMainFrame::onAction);
}

// Each pane's object name is its string id, and its minimum width is the width of its first text
// plus 16 pixels.
void CMainFrame::createStatusBar()
{
    auto pane = [this](unsigned paneString) {
        auto* label = new QLabel(LoadResString(paneString), this);
        label->setObjectName(QString::number(paneString));
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        label->setAlignment(Qt::AlignCenter);
        label->setMinimumWidth(label->fontMetrics().horizontalAdvance(label->text()) + 16);
        statusBar()->addPermanentWidget(label);
        return label;
    };
    m_dlPane = pane(IDS_PANE_DL);
    m_stsPane = pane(IDS_PANE_STS);
    m_userPane = pane(IDS_NOT_LOGGED_IN);
    // The data-logging and short-term panes start greyed. UpdateDataLoggingPane and UpdateStsPane
    // enable them while their recorders run.
    m_dlPane->setEnabled(false);
    m_stsPane->setEnabled(false);
}

// Shortcuts live on actions added to the window itself, with the frame as parent and the id in
// data(). updateAction relies on both to leave the login key's text alone.
void CMainFrame::createKeys()
{
    for (const Key& key : kKeys) {
        auto* action = new QAction(this);
        action->setShortcut(QKeySequence(key.key));
        action->setShortcutContext(Qt::WindowShortcut);
        action->setData(key.id);
        addAction(action);
        registerAction(action, key.id);
        // Key actions belong to no menu or toolbar, so each one is connected to onAction by
        // itself.
        connect(action, &QAction::triggered, this, [this, action] { onAction(action); });
    }
}

void CMainFrame::createNavigationBar()
{
    // The break puts the navigation bar on its own row below the main toolbar.
    addToolBarBreak(Qt::TopToolBarArea);
    m_navigationDock = new QToolBar(this);
    m_navigationDock->setObjectName(QStringLiteral("114"));
    m_navigationDock->setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);
    m_navigationDock->setFloatable(false);
    m_navigationBar = new CNavigationBar(m_navigationDock);
    m_navigationDock->addWidget(m_navigationBar);
    addToolBar(Qt::TopToolBarArea, m_navigationDock);
    // The bar's visibility is the dock's; the document shows it when a plant opens.
    m_navigationBar->setVisible(true);
    // The dock stays hidden until UpdateNavigator shows it for an open plant with the bar switched
    // on.
    m_navigationDock->hide();
    // A selection made by the user shows its page; the navigator's own selections do not.
    const std::pair<QComboBox*, unsigned> combos[] = {
        {m_navigationBar->Views(), cmd::ID_LEVEL_PLANT},
        {m_navigationBar->Machines(), cmd::ID_LEVEL_MACHINE},
        {m_navigationBar->Devices(), cmd::ID_LEVEL_DEVICE},
    };
    // Each combo passes its own level selector. With no open plant, ShowView gets null and does
    // nothing.
    for (const auto& [combo, selector] : combos) {
        connect(combo, &QComboBox::activated, this, [this, selector = selector] {
            ShowView(m_document.IsOpen() ? m_document.GetPlant() : nullptr, selector);
        });
    }
}

// A multimap, because one id may have several actions: menu item, toolbar button and shortcut.
// QPointer entries turn null when their action is deleted; they are skipped, or erased by
// SetRecentFiles.
void CMainFrame::registerAction(QAction* action, unsigned id)
{
    m_actions.emplace(id, QPointer<QAction>(action));
}

QList<QAction*> CMainFrame::FindActions(unsigned id) const
{
    QList<QAction*> found;
    const auto [first, last] = m_actions.equal_range(id);
    for (auto it = first; it != last; ++it) {
        if (it->second)
            found.append(it->second.data());
    }
    // Every id from 50000 up also scans the navigator's tools menu, whose actions are not
    // registered. Only actions whose commandOf equals the id are added.
    if (id >= cmd::ID_TOOL_FIRST) {
        if (QMenu* tools = m_navigator ? m_navigator->FindToolsMenu() : nullptr) {
            for (QAction* a : tools->actions()) {
                if (commandOf(a) == id)
                    found.append(a);
            }
        }
    }
    return found;
}

// Status panes are addressed by the same string ids that gave their first text; any other id gives
// null.
QLabel* CMainFrame::GetPane(unsigned id) const
{
    switch (id) {
    case IDS_PANE_DL:
        return m_dlPane;
    case IDS_PANE_STS:
        return m_stsPane;
    case IDS_NOT_LOGGED_IN:
        return m_userPane;
    default:
        return nullptr;
    }
}

// The first factory set while no view exists makes the starting view. Later calls only replace the
// factory, which ShowView then uses for every page change.
void CMainFrame::SetViewFactory(ViewFactory factory)
{
    m_viewFactory = std::move(factory);
    if (!m_activeView && m_viewFactory) {
        // The view the document template makes with the frame: an empty visualization view.
        if (QWidget* view = m_viewFactory(CFrameView::VIEW_VISUAL, m_document, this)) {
            setCentralWidget(view);
            m_activeView = view;
            if (auto* fv = dynamic_cast<CFrameView*>(view))
                fv->OnInitialUpdate();
        }
    }
}

void CMainFrame::SetCommandHandler(unsigned id, std::function<void()> handler)
{
    // An empty function removes the handler, which disables the command again.
    if (handler)
        m_handlers[id] = std::move(handler);
    else
        m_handlers.erase(id);
    // The command's availability changed now, not at the next idle moment.
    const FrameState state = currentState();
    for (QAction* action : FindActions(id))
        updateAction(action, id, state);
}

void CMainFrame::SetAlarmsHandler(AlarmsHandler handler)
{
    m_alarmsHandler = std::move(handler);
}

// Two ids bypass the map. User admin also needs a rights object. The current-alarms command
// depends only on the alarms handler, so a map entry for it would be ignored.
bool CMainFrame::HasCommandHandler(unsigned id) const
{
    if (id == cmd::ID_USER_ADMIN && !m_rights)
        return false;
    if (id == cmd::ID_ALARMS_CURRENT)
        return bool(m_alarmsHandler);
    return m_handlers.count(id) != 0;
}

// The snapshot plus the handler flag for this one id, as RunCommand and IsCommandEnabled need.
FrameState CMainFrame::GetFrameState(unsigned id) const
{
    FrameState s = currentState();
    s.hasHandler = HasCommandHandler(id);
    return s;
}

// Asks the communication manager once per call. UpdateCommandUI calls it once for all actions, so
// the driver is not asked once per action.
FrameState CMainFrame::currentState() const
{
    FrameState s;
    s.plantOpen = m_document.IsOpen();
    s.connection = m_comManager ? m_comManager->IsConnected() : 0;
    s.paused = IsCommunicationPaused();
    // isVisibleTo(this) reports the dock's own visibility even while the frame itself is hidden or
    // minimized.
    s.navigationBarVisible = m_navigationDock && m_navigationDock->isVisibleTo(const_cast<CMainFrame*>(this));
    s.loggedIn = m_rights && m_rights->IsLoggedIn();
    // isHidden is used for the same reason: the state follows the user's choice, not whether the
    // window is on screen.
    s.toolBarVisible = m_toolBar && !m_toolBar->isHidden();
    s.statusBarVisible = !statusBar()->isHidden();
    return s;
}

bool CMainFrame::IsCommandEnabled(unsigned id) const
{
    const std::optional<FrameCommand> command = FrameCommands::Find(id);
    return command && FrameCommands::IsEnabled(*command, GetFrameState(id));
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event)
{
    // What the update shows can change only through these; the update's own consequences
    // (repaints, layout, changed actions, its own call) are none of them, so it never runs
    // again because of itself.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::Drop:
    case QEvent::Close:
    case QEvent::Timer:
    case QEvent::SockAct:
    case QEvent::SockClose:
    case QEvent::WindowUnblocked: // a modal dialog ended
        m_workDone = true;
        break;
    default:
        // Posted messages: polling results, pages' requests, drivers' notices.
        if (event->type() >= QEvent::User && event->type() <= QEvent::MaxUser)
            m_workDone = true;
        break;
    }
    // The filter never consumes an event; it only marks that an update is due.
    return QMainWindow::eventFilter(watched, event);
}

// m_updatePending keeps repeated waits of the loop from queuing more than one update before it
// runs.
void CMainFrame::onAboutToBlock()
{
    if (!m_workDone || m_updatePending)
        return;
    m_updatePending = true;
    // From the loop, not from inside the dispatcher: the update may ask a driver or show a box.
    QMetaObject::invokeMethod(this, [this] { UpdateCommandUI(); }, Qt::QueuedConnection);
}

// state comes by value, so hasHandler can be set per id without touching the caller's shared
// snapshot.
void CMainFrame::updateAction(QAction* action, unsigned id, FrameState state)
{
    const std::optional<FrameCommand> command = FrameCommands::Find(id);
    // Actions whose id is no known command stay disabled, for example a tools-menu item with no
    // id.
    if (!command) {
        action->setEnabled(false);
        return;
    }
    state.hasHandler = HasCommandHandler(id);
    action->setEnabled(FrameCommands::IsEnabled(*command, state));
    const int check = FrameCommands::CheckState(*command, state);
    // Actions become checkable only for commands with a check mark. 2, indeterminate, shows as
    // checked because QAction has no third state.
    if (check >= 0) {
        action->setCheckable(true);
        action->setChecked(check != 0);
    }
    // Only the menu's login item has its text swapped. The shortcut action has the frame as parent
    // and the toolbar action carries data, so both keep their text.
    if (id == cmd::ID_LOGIN && action->parent() != this && !action->data().isValid())
        action->setText(LoadResString(state.loggedIn ? IDS_LOGOUT : IDS_LOGIN));
}

void CMainFrame::UpdateCommandUI()
{
    // This guard stops re-entry when the update's own work, a driver question or a message box,
    // spins a nested loop that would run another update.
    if (m_updating)
        return;
    m_updating = true;
    // Work done from here on is seen by the next idle moment.
    m_workDone = false;
    // One look at the connection and the rights for every action.
    const FrameState state = currentState();
    for (const auto& [id, action] : m_actions) {
        if (action)
            updateAction(action.data(), id, state);
    }
    // Tools-menu actions are updated from the navigator's menu because they are not in m_actions.
    if (m_navigator) {
        if (QMenu* tools = m_navigator->FindToolsMenu()) {
            for (QAction* a : tools->actions())
                updateAction(a, commandOf(a), state);
        }
        m_navigator->UpdateConnectionState();
    }
    updateUserPane();
    UpdateDataLoggingPane();
    UpdateStsPane();
    const QString title = MakeTitle();
    if (windowTitle() != title)
        setWindowTitle(title);
    m_updating = false;
    m_updatePending = false;
    // Listeners get the signal only after all states, panes and the title are current.
    emit commandUIUpdated();
}

// The width is adjusted only when the text changes, so an unchanged name costs no relayout.
void CMainFrame::updateUserPane()
{
    const QString name = m_rights ? m_rights->GetUserName() : QString();
    const QString text = name.isEmpty() ? LoadResString(IDS_NOT_LOGGED_IN) : name;
    if (m_userPane->text() != text) {
        m_userPane->setText(text);
        m_userPane->setMinimumWidth(m_userPane->fontMetrics().horizontalAdvance(text) + 16);
    }
}

// IsRunning is compared with 0: any non-zero result counts as running and enables the pane.
void CMainFrame::UpdateDataLoggingPane()
{
    m_dlPane->setEnabled(m_document.GetDataLogger().IsRunning() != 0);
}

void CMainFrame::UpdateStsPane()
{
    m_stsPane->setEnabled(m_document.GetStsRecorder().IsRunning() != 0);
}

// Without a plant file, the app name always shows and there is no caption. With one, ShowAppName
// defaults to 1 and Caption to empty, both read from the global section.
void CMainFrame::RefreshTitle()
{
    // The plant file is read here only, never at an idle update.
    const bool plant = m_settings && !m_settings->GetIniFile().isEmpty();
    const QString global = QStringLiteral("global");
    m_showAppName = !plant || m_settings->GetIniInt(QStringLiteral("ShowAppName"), 1, global) != 0;
    m_caption = plant ? m_settings->GetIniString(QStringLiteral("Caption"), QString(), global) : QString();
    const QString title = MakeTitle();
    if (windowTitle() != title)
        setWindowTitle(title);
}

QString CMainFrame::MakeTitle() const
{
    const QString appPart = m_showAppName ? m_appName : QString();
    QString caption = m_caption;
    if (caption.isEmpty())
        caption = m_documentTitle;
    if (appPart.isEmpty())
        return caption;
    return caption.isEmpty() ? appPart : appPart + QLatin1Char(' ') + caption;
}

void CMainFrame::SetDocumentTitle(const QString& title)
{
    m_documentTitle = title;
    RefreshTitle();
}

// -1 marks an unguarded command; any other right is narrowed to 16 bits for the rights object.
bool CMainFrame::checkRight(int right)
{
    if (right < 0)
        return true;
    // Without a rights object nobody can be asked: the guarded command does not run.
    return m_rights && m_rights->CheckRight(quint16(right)) != 0;
}

void CMainFrame::onAction(QAction* action)
{
    if (const unsigned id = commandOf(action))
        RunCommand(id);
}

// Returns false when the id is unknown or disabled. Returns true once the command was accepted,
// even when the right check then refused it.
bool CMainFrame::RunCommand(unsigned id)
{
    const std::optional<FrameCommand> command = FrameCommands::Find(id);
    if (!command || !FrameCommands::IsEnabled(*command, GetFrameState(id)))
        return false;
    // A refused right returns true at once, so no title or UI refresh follows.
    if (!checkRight(command->right))
        return true;
    if (command->action == FrameCommand::Action::Handler) {
        // The current-alarms command calls the alarms handler with 0xFFFF; IsEnabled already
        // required that handler to be set.
        if (id == cmd::ID_ALARMS_CURRENT) {
            m_alarmsHandler(0xFFFF);
        } else {
            // A copy: the handler may replace itself.
            const std::function<void()> handler = m_handlers.at(id);
            handler();
        }
    } else {
        runFrameCommand(id);
    }
    // A dialog of the command may have changed the title's settings.
    RefreshTitle();
    UpdateCommandUI();
    return true;
}

// Does nothing when a connection exists. A non-zero result from Connect counts as failure.
void CMainFrame::connectCommand()
{
    if (m_comManager->IsConnected() != 0)
        return;
    // A failed connect opens the plant settings, where the driver is chosen, instead of a message.
    if (m_comManager->Connect() != 0)
        RunCommand(cmd::ID_PLANT_SETTINGS);
    UpdateConnectionBitmap();
}

void CMainFrame::runFrameCommand(unsigned id)
{
    CBasePlant* plant = m_document.IsOpen() ? m_document.GetPlant() : nullptr;
    switch (id) {
    case cmd::ID_CONNECT:
        connectCommand();
        break;
    case cmd::ID_DISCONNECT:
        m_comManager->Disconnect();
        UpdateConnectionBitmap();
        break;
    case cmd::ID_TOGGLE_CONNECTION:
        // Runs through RunCommand, so connecting's or disconnecting's right (28 or 29) and its
        // enable rule apply to the toggle too.
        RunCommand(m_comManager->IsConnected() != 0 ? cmd::ID_DISCONNECT : cmd::ID_CONNECT);
        break;
    case cmd::ID_LEVELS:
        // The flag keeps the user's choice, so UpdateNavigator can restore the bar when a plant
        // opens.
        m_navigationBarVisible = !m_navigationDock->isVisibleTo(this);
        m_navigationDock->setVisible(m_navigationBarVisible);
        break;
    case cmd::ID_NEXT_VIEW:
    case cmd::ID_NEXT_MACHINE:
    case cmd::ID_NEXT_DEVICE: {
        // Next view maps to the plant level, next machine to the machine level, next device to the
        // device level. A page is shown only when the navigator actually moved.
        const unsigned selector = id == cmd::ID_NEXT_VIEW      ? cmd::ID_LEVEL_PLANT
                                  : id == cmd::ID_NEXT_MACHINE ? cmd::ID_LEVEL_MACHINE
                                                               : cmd::ID_LEVEL_DEVICE;
        if (m_navigator->SelectNext(selector))
            ShowView(plant, selector);
        break;
    }
    case cmd::ID_LOGIN:
        if (!m_rights)
            break;
        if (m_rights->IsLoggedIn())
            m_rights->Logout();
        else
            m_rights->Login();
        break;
    case cmd::ID_APP_EXIT:
        close();
        break;
    case cmd::ID_VIEW_TOOLBAR:
        // Toggles by the hidden flag, so a bar the user hid comes back.
        m_toolBar->setVisible(m_toolBar->isHidden());
        break;
    case cmd::ID_VIEW_STATUS_BAR:
        statusBar()->setVisible(statusBar()->isHidden());
        break;
    default:
        // Tool n is the id minus 50000, so 50003 starts tool 3.
        if (id >= cmd::ID_TOOL_FIRST && id <= cmd::ID_TOOL_LAST)
            StartExternalTool(id - cmd::ID_TOOL_FIRST);
        break;
    }
}

// Asks first, reads the options from the device, then writes them to the plant file; only a
// successful write is confirmed.
void CMainFrame::RefreshConfiguration()
{
    CBasePlant* plant = m_document.IsOpen() ? m_document.GetPlant() : nullptr;
    if (!plant)
        return;
    if (MessageService::instance().messageBox(LoadResString(IDS_REFRESH_QUESTION), QCoreApplication::applicationName(),
                                              MB_YESNO | MB_ICONQUESTION, IDS_REFRESH_QUESTION)
        == IDNO)
        return;
    // A false refresh (no options, the read stopped or not started) ends here without a message.
    if (!RefreshPlantOptions(*plant, *m_comManager, this))
        return;
    const COptionSet* options = plant->GetOptionSet();
    if (!options)
        return;
    // The result converts to false on failure; FileWriteFailure then describes it with the
    // document's path.
    const FileWriteResult written = options->WriteToConfig();
    // Success is told only for options that are in the plant file now.
    if (!written) {
        FileWriteFailure::Show(m_document.GetPathName(), written);
        return;
    }
    MessageService::instance().messageBox(LoadResString(IDS_REFRESH_DONE), QCoreApplication::applicationName(),
                                          MB_OK | MB_ICONEXCLAMATION, IDS_REFRESH_DONE);
}

// Rebuilds the recent entries each time. Old actions are deleted, and their now-null QPointer
// entries are purged from the multimap before the new ones are registered.
void CMainFrame::SetRecentFiles(const QStringList& files)
{
    for (const QPointer<QAction>& action : std::as_const(m_recentActions))
        delete action.data();
    m_recentActions.clear();
    std::erase_if(m_actions, [](const auto& entry) { return entry.second.isNull(); });
    // The entries go before the group that "&Beenden" ends.
    QAction* exit = nullptr;
    QMenu* menu = nullptr;
    // The exit item is searched in every popup; the last one found decides which menu gets the
    // list.
    for (QAction* top : menuBar()->actions()) {
        if (!top->menu())
            continue;
        for (QAction* a : top->menu()->actions()) {
            if (MenuResource::CommandId(a) == cmd::ID_APP_EXIT) {
                exit = a;
                menu = top->menu();
            }
        }
    }
    // Without an exit item or with an empty list, the menu keeps no recent entries, since the old
    // ones are already gone.
    if (!exit || files.isEmpty())
        return;
    const QList<QAction*> actions = menu->actions();
    const qsizetype at = actions.indexOf(exit);
    // Inserts before the separator in front of Exit when there is one. Example: Print setup,
    // separator, Exit becomes Print setup, new separator, the files, separator, Exit.
    QAction* before = at > 0 && actions.at(at - 1)->isSeparator() ? actions.at(at - 1) : exit;
    auto* separator = new QAction(menu);
    separator->setSeparator(true);
    menu->insertAction(before, separator);
    m_recentActions.append(separator);
    // At most four entries, ids 57616 to 57619; a fifth file and later ones are left out.
    for (int n = 0; n < files.size() && cmd::ID_FILE_MRU_FIRST + unsigned(n) <= cmd::ID_FILE_MRU_LAST; ++n) {
        const QFileInfo info(files.at(n));
        QString name = QDir::toNativeSeparators(files.at(n));
        // Long paths show the file name only; the tip keeps the whole path.
        if (name.size() > 40)
            name = info.fileName();
        // Ampersands in the path are doubled so they show as text; the leading "&" plus the number
        // is the mnemonic, as in "&1 name".
        auto* action = new QAction(QStringLiteral("&%1 %2").arg(n + 1).arg(name.replace(u'&', QStringLiteral("&&"))), menu);
        action->setData(cmd::ID_FILE_MRU_FIRST + unsigned(n));
        action->setToolTip(files.at(n));
        menu->insertAction(before, action);
        m_recentActions.append(action);
        registerAction(action, cmd::ID_FILE_MRU_FIRST + unsigned(n));
    }
}

// Gives 1 when a connection exists or was made. Gives 0 when right 28 is refused, the user answers
// no, or Connect returns non-zero.
int CMainFrame::EnsureConnected(bool ask)
{
    if (m_comManager->IsConnected() != 0)
        return 1;
    if (!checkRight(28))
        return 0;
    if (ask && !ShowMessageYesNo(IDS_CONNECT_NOW))
        return 0;
    const int result = m_comManager->Connect();
    UpdateConnectionBitmap();
    return result == 0 ? 1 : 0;
}

void CMainFrame::PauseCommunication(bool pause)
{
    m_pause->Pause(pause);
}

bool CMainFrame::IsCommunicationPaused() const
{
    return m_pause && m_pause->IsPaused();
}

bool CMainFrame::StartExternalTool(unsigned n)
{
    // Without settings no tool is started and nothing is shown.
    if (!m_settings)
        return false;
    QString program;
    QStringList arguments;
    const bool hasCommand = m_settings->GetToolProgram(n, program, arguments);
    // A tool without a program is still created with an empty program, so Start shows the
    // cannot-run message with the tool's command line. The frame is its parent, and it deletes
    // itself once it ends.
    auto* tool = new CExternalCommand(hasCommand ? program : QString(), arguments, m_settings->GetToolCommand(n),
                                      m_settings->GetToolPausesComm(n),
                                      [this](bool pause) { PauseCommunication(pause); }, this);
    // The end of the tool, or its failed start, refreshes the states, since a pause may have
    // ended.
    connect(tool, &CExternalCommand::ended, this, [this] { UpdateCommandUI(); });
    return tool->Start();
}

int CMainFrame::GetRunningToolCount() const
{
    int count = 0;
    // Counts direct child tools still running. Ended tools may linger until their deleteLater
    // runs, and IsRunning excludes them.
    for (const CExternalCommand* tool : findChildren<CExternalCommand*>(Qt::FindDirectChildrenOnly)) {
        if (tool->IsRunning())
            ++count;
    }
    return count;
}

void CMainFrame::UpdateAllViews(int hint)
{
    UpdateAllViews(hint, nullptr);
}

void CMainFrame::UpdateAllViews(int hint, CBaseView* page)
{
    // Only the active view, and only if it implements CFrameView, receives the hint.
    if (auto* view = dynamic_cast<CFrameView*>(m_activeView.data()))
        view->OnUpdate(hint, page);
}

void CMainFrame::ShowView(CBaseNode* node, unsigned levelId)
{
    // A node that is not a plant gives null and so shows nothing.
    ShowView(dynamic_cast<CBasePlant*>(node), levelId);
}

// Returns 1 when a new view replaced the old one, 0 otherwise.
int CMainFrame::ShowView(CBasePlant* plant, unsigned selector)
{
    if (!plant)
        return 0;
    m_navigator->RefreshCombos(plant, selector);
    const int number = m_navigator->GetSelectedPage();
    CBaseView* page = nullptr;
    // Page numbers outside 0 to 65535, or not found, leave page null; a null page still makes a
    // fresh visual view, just without binding.
    if (number >= 0 && number <= 0xFFFF) {
        if (CBaseNode* const* node = plant->GetViews().Find(uint16_t(number)))
            page = dynamic_cast<CBaseView*>(*node);
    }
    // Nothing is replaced before SetViewFactory has made the first view.
    if (!m_activeView || !m_viewFactory)
        return 0;
    int viewClass = CFrameView::VIEW_VISUAL;
    // Type 1 pages get the sensor view and type 0 the visual view; any other type returns without
    // replacing the view.
    if (page && page->GetType() == 1)
        viewClass = CFrameView::VIEW_SENSOR;
    else if (page && page->GetType() != 0)
        return 0;
    QWidget* view = m_viewFactory(viewClass, m_document, this);
    if (!view)
        return 0;
    // The old view is told to unbind before setCentralWidget replaces it.
    UpdateAllViews(CFrameView::HINT_UNBIND);
    // The previous view goes with the replaced central widget.
    setCentralWidget(view);
    m_activeView = view;
    view->show();
    if (page) {
        if (auto* fv = dynamic_cast<CFrameView*>(view))
            fv->OnInitialUpdate();
        UpdateAllViews(CFrameView::HINT_BIND_VIEW, page);
    }
    return 1;
}

void CMainFrame::InitialUpdateFrame()
{
    if (auto* view = dynamic_cast<CFrameView*>(m_activeView.data()))
        view->OnInitialUpdate();
}

// Clears the navigator and hides the dock, but keeps m_navigationBarVisible, so the user's choice
// returns with the next plant.
void CMainFrame::ResetNavigator(int fileKind)
{
    m_navigator->SetPlant(0, nullptr);
    m_navigationDock->hide();
    RefreshTitle();
    (void)fileKind;
}

void CMainFrame::UpdateNavigator(int fileKind, CBasePlant* plant)
{
    m_navigator->SetPlant(fileKind, plant);
    RefreshTitle();
    // The dock shows only for a non-zero fileKind, a plant and the bar switched on.
    m_navigationDock->setVisible(fileKind != 0 && plant && m_navigationBarVisible);
    m_navigationBar->setVisible(true);
}

void CMainFrame::UpdateConnectionBitmap()
{
    m_navigator->UpdateConnectionState();
}

void CMainFrame::onMessage(const PostedMessage& m)
{
    switch (m.message) {
    case WM_TASKNOTIFY:
        onTaskNotify(m.wParam, m.lParam);
        break;
    case WM_OPEN_VIEW:
        if (m_document.IsOpen()) {
            // wParam carries the page number that the navigator selects before the view is shown.
            m_navigator->SelectPage(m_document.GetPlant(), int(m.wParam));
            ShowView(m_document.GetPlant(), 0);
        }
        break;
    case WM_SHOW_ALARMS:
        // wParam goes to the alarms handler as its argument, unlike the menu command's fixed
        // 0xFFFF.
        if (m_alarmsHandler)
            m_alarmsHandler(unsigned(m.wParam));
        break;
    case WM_CONNECTION_LOST:
        // Only wParam 1 acts. RunCommand applies the disconnect command's enable rule and right,
        // so while paused or without right 29 no disconnect happens, though the message still
        // shows.
        if (m.wParam == 1) {
            RunCommand(cmd::ID_DISCONNECT);
            MessageService::instance().messageBox(LoadResString(IDS_MODEM_LOST), QCoreApplication::applicationName(),
                                                  MB_OK | MB_ICONEXCLAMATION, IDS_MODEM_LOST);
        }
        break;
    default:
        break;
    }
}

void CMainFrame::onTaskNotify(intptr_t code, intptr_t item)
{
    // Errors of the polling thread are not shown; results of a closed plant were dropped by the
    // message target before they came here.
    if (!m_document.IsOpen() || code != TASK_ITEMDONE || item == 0 || !m_settings)
        return;
    // The item is the address of the finished value.
    auto* value = reinterpret_cast<CBaseValue*>(item);
    // When the first visualization value is done, its owning tool updates the alarms; the alarm
    // list is notified only when UpdateAlarms reports true, and the view refreshes either way.
    if (value->GetId() == m_settings->GetVisValuesStartID()) {
        if (CBaseTool* tool = value->GetOwner()) {
            if (tool->UpdateAlarms(*m_alarmManager))
                m_alarmManager->GetNotifyList().Notify(true);
        }
        UpdateAllViews(CFrameView::HINT_REFRESH);
    }
    if (value->GetId() == m_settings->GetIDControl()) {
        // The acknowledge bit goes out once.
        if (auto* word = dynamic_cast<CBaseValueShort*>(value); word && word->GetLastWritten() != 0)
            word->SetBits(0x10, false);
        // The control-word list is notified after every completed read of that value, whether or
        // not the bit was cleared.
        m_controlWordList->Notify(true);
    }
}

// Called from closeEvent and again from the destructor, so a window that was closed runs it twice.
void CMainFrame::endWithWindow()
{
    // External tools are programs of their own and go on; a pause they hold must not connect
    // again once the window goes (the plant is closed, a modem would dial at shutdown).
    if (m_pause)
        m_pause->End();
    if (m_comManager)
        m_comManager->Disconnect();
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // While connected, closing needs right 30; a refusal keeps the window open.
    if (m_comManager->IsConnected() != 0 && !checkRight(30)) {
        event->ignore();
        return;
    }
    // No pause connects again from here on; the plant's close disconnects after its recorders
    // stopped.
    m_pause->End();
    // The document is closed before endWithWindow disconnects.
    if (m_document.IsOpen())
        m_document.OnCloseDocument();
    endWithWindow();
    event->accept();
}

void CMainFrame::onCommitData(QSessionManager& manager)
{
    // Asks only while connected and when the session allows interaction.
    if (m_comManager->IsConnected() == 0 || !manager.allowsInteraction())
        return;
    QString text = LoadResString(IDS_END_SESSION);
    // The %ZTX_APPNAME% placeholder in the string is replaced with the app name.
    text.replace(QStringLiteral("%ZTX_APPNAME%"), m_appName);
    const int answer = MessageService::instance().messageBox(text, m_appName, MB_YESNO | MB_ICONQUESTION,
                                                             IDS_END_SESSION);
    // release() ends the interaction before a No answer cancels the shutdown.
    manager.release();
    if (answer == IDNO)
        manager.cancel();
}

} // namespace nb
