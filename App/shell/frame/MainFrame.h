#pragma once
#include "MessageTarget.h"
#include "doc/DocumentFrame.h"
#include "frame/CommunicationPause.h"
#include "frame/FrameCommands.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>

class QAction;
class QLabel;
class QSessionManager;
class QToolBar;

namespace nb {

class CAlarmManager;
class CAppSettings;
class CBaseView;
class CComManager;
class CNavigationBar;
class CNorviDoc;
class CUserRights;
class CViewNavigator;
class CWindowNotifyList;

// The program's main window: menu (menu 128), toolbar, navigation bar, status bar with the
// data-logging, short-term-storage and user panes, and every menu command with the right it
// checks before anything else, its enable rule and its check mark (FrameCommands). It owns the
// communication manager, the navigator, the current-alarm manager and the control-word notify
// list; it receives the polling thread's results, the pages' requests and the modem driver's
// lost-connection message, and starts external tools, pausing the communication for them.
//
// Commands are enabled and checked at idle time: once when the event loop is about to wait after
// real work (input, a timer, a posted message, a modal dialog ending), never because of their own
// update and never on a timer of their own; rights are checked only when a command runs. The
// title's settings are read when the document or a command may have changed them, not at every
// update. Commands that open a dialog of
// another subsystem run through a handler installed with SetCommandHandler and stay disabled
// until one is.
//
// User-interface thread only, except PauseCommunication and IsCommunicationPaused.
class CMainFrame : public QMainWindow, public CDocumentFrame {
    Q_OBJECT
public:
    enum : unsigned { IDR_MAINFRAME = 128 };
    // The modem driver's message: wParam 1 when the line dropped.
    static constexpr unsigned WM_CONNECTION_LOST = 0x0400 + 0x203;
    enum : unsigned {
        IDS_NOT_LOGGED_IN = 61205,
        IDS_PANE_DL = 61204,
        IDS_PANE_STS = 61207,
        IDS_LOGIN = 1004,
        IDS_LOGOUT = 1005,
        IDS_END_SESSION = 127,
        IDS_CONNECT_NOW = 236,
        IDS_MODEM_LOST = 19018,
        IDS_REFRESH_QUESTION = 232,
        IDS_REFRESH_DONE = 233,
    };
    // Makes a view of the class (CFrameView::VIEW_VISUAL or VIEW_SENSOR) for the document;
    // the widget must also be a CFrameView. nullptr when it cannot.
    using ViewFactory = std::function<QWidget*(int viewClass, CNorviDoc& document, QWidget* parent)>;
    using AlarmsHandler = std::function<void(unsigned mask)>;

    // rights, settings: the application's when null. productKey: the communication manager's
    // product key (empty: the one INSTALL.INI beside the program names).
    explicit CMainFrame(CNorviDoc& document, CUserRights* rights = nullptr, CAppSettings* settings = nullptr,
                        const QString& productKey = QString());
    // Disconnects first; then the communication manager (which unloads the driver), the
    // navigator, the alarm manager and the control-word notify list go.
    ~CMainFrame() override;

    // CDocumentFrame
    QWidget* GetFrameWindow() override { return this; }
    CComManager* GetComManager() override { return m_comManager.get(); }
    CAlarmManager* GetAlarmManager() override { return m_alarmManager.get(); }
    CViewNavigator* GetViewNavigator() override { return m_navigator.get(); }
    void UpdateAllViews(int hint) override;
    void ShowView(CBaseNode* node, unsigned levelId) override;
    void ResetNavigator(int fileKind) override;
    void UpdateNavigator(int fileKind, CBasePlant* plant) override;
    void UpdateConnectionBitmap() override;
    void SetDocumentTitle(const QString& title) override;
    void InitialUpdateFrame() override;

    // Shows the page selected in the navigator after refreshing its lists for the selector
    // (32776, 32777; 0 refreshes nothing). 1 when a new view was made.
    int ShowView(CBasePlant* plant, unsigned selector);
    void UpdateAllViews(int hint, CBaseView* page);
    QWidget* GetActiveView() const { return m_activeView; }
    void SetViewFactory(ViewFactory factory);

    // Runs a command as the menu does: not when it is disabled; the right first, then the
    // action. False when the command is unknown or disabled.
    bool RunCommand(unsigned id);
    void SetCommandHandler(unsigned id, std::function<void()> handler);
    // The current-alarms dialog with an alarm mask; serves command 32806 (all alarms) and the
    // pages' requests.
    void SetAlarmsHandler(AlarmsHandler handler);
    bool HasCommandHandler(unsigned id) const;
    FrameState GetFrameState(unsigned id) const;
    bool IsCommandEnabled(unsigned id) const;
    // The idle-time update: actions, panes, connection picture, title.
    void UpdateCommandUI();
    // Reads the title's settings ([global] ShowAppName and Caption) again and sets the title.
    void RefreshTitle();
    // Every action of the menu bar, toolbar and key table with that command id.
    QList<QAction*> FindActions(unsigned id) const;

    // 1 when connected (or connected now); 0 without right 28, when the user declined (ask) or
    // the connect failed.
    int EnsureConnected(bool ask);
    void UpdateDataLoggingPane();
    void UpdateStsPane();
    void PauseCommunication(bool pause);
    bool IsCommunicationPaused() const;

    CWindowNotifyList& GetControlWordNotifyList() { return *m_controlWordList; }
    CNavigationBar* GetNavigationBar() const { return m_navigationBar; }
    bool IsNavigationBarVisible() const { return m_navigationBarVisible; }
    MessageTarget& GetMessageTarget() { return m_messages; }
    QLabel* GetPane(unsigned id) const;
    QToolBar* GetToolBar() const { return m_toolBar; }

    // The title as the rules make it: application name (unless [global] ShowAppName is 0),
    // one blank, then [global] Caption or the document's title (the settings as last read).
    QString MakeTitle() const;

    // The recent-file entries of the file menu ("&1 Demo.cfg", ...), before its last group;
    // none for an empty list.
    void SetRecentFiles(const QStringList& files);

    // "&Konfiguration aktualisieren": the device-defined options read in their dialog and,
    // when the read ended, written into the plant file.
    void RefreshConfiguration();

    // Starts tool n of [External Tools]; false when it could not be started.
    bool StartExternalTool(unsigned n);
    int GetRunningToolCount() const;

signals:
    // The command states, panes and title were brought up to date.
    void commandUIUpdated();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createMenu();
    void createToolBar();
    void createStatusBar();
    void createKeys();
    void createNavigationBar();
    void registerAction(QAction* action, unsigned id);
    void onAction(QAction* action);
    void runFrameCommand(unsigned id);
    void onMessage(const PostedMessage& m);
    void onTaskNotify(intptr_t code, intptr_t item);
    void onCommitData(QSessionManager& manager);
    void updateAction(QAction* action, unsigned id, FrameState state);
    FrameState currentState() const;
    void endWithWindow();
    void updateUserPane();
    bool checkRight(int right);
    void connectCommand();
    void onAboutToBlock();

    CNorviDoc& m_document;
    CUserRights* m_rights;
    CAppSettings* m_settings;
    QToolBar* m_toolBar = nullptr;
    CNavigationBar* m_navigationBar = nullptr;
    QToolBar* m_navigationDock = nullptr;
    QLabel* m_dlPane = nullptr;
    QLabel* m_stsPane = nullptr;
    QLabel* m_userPane = nullptr;
    QString m_appName;
    QString m_documentTitle;
    bool m_navigationBarVisible = true;
    std::unique_ptr<CViewNavigator> m_navigator;
    std::unique_ptr<CAlarmManager> m_alarmManager;
    std::unique_ptr<CWindowNotifyList> m_controlWordList;
    std::unique_ptr<CComManager> m_comManager;
    std::unique_ptr<CCommunicationPause> m_pause;
    MessageTarget m_messages;
    std::multimap<unsigned, QPointer<QAction>> m_actions;
    std::map<unsigned, std::function<void()>> m_handlers;
    AlarmsHandler m_alarmsHandler;
    ViewFactory m_viewFactory;
    QPointer<QWidget> m_activeView;
    QList<QPointer<QAction>> m_recentActions;
    bool m_updating = false;
    bool m_updatePending = false;
    // Work was done since the last update: the next idle moment updates.
    bool m_workDone = true;
    bool m_showAppName = true;
    QString m_caption;
};

} // namespace nb
