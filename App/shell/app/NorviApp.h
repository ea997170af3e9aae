#pragma once
#include "app/CommandLineInfo.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QEvent;
class QIcon;
class QTranslator;
class QWidget;

namespace nb {

class CAppSettings;
class CAutomationServer;
class CDocumentFrame;
class CInfoTemplateText;
class CMainFrame;
class CNorviDoc;
class CProductInfo;
class CUserRights;
class CViewNavigator;
class ScopedModelSettings;

// The main program's application object: reads the product information, sets up the settings,
// the rights, the log and the language library, makes the document and its main frame, opens
// the start-up plant file and owns what every subsystem reaches through the accessors below.
// One instance, made on the user-interface thread before InitInstance; the accessors answer it
// from any thread (what they return is made before any thread starts and lives until exit).
//
// Start-up ends in one of three ways: false (the program ends), true without a window (the
// automation switch), true with the main frame shown.
class CNorviApp : public QObject {
    Q_OBJECT
public:
    // The frame made for the document: its window, what the document needs of it, and the
    // CMainFrame (may be null, for frames of tests).
    struct FrameParts {
        QWidget* window = nullptr;
        CDocumentFrame* documentFrame = nullptr;
        CMainFrame* mainFrame = nullptr;
    };
    using FrameFactory = std::function<FrameParts(CNorviDoc& document)>;

    // Commands of the application.
    enum : unsigned {
        ID_FILE_NEW = 57600,
        ID_FILE_OPEN = 57601,
        ID_FILE_PRINT_SETUP = 57606,
        ID_APP_ABOUT = 57664,
        ID_HELP_TIPS = 105,
    };

    explicit CNorviApp(QObject* parent = nullptr);

    // The program's icon, in every size its data carries; every window without one of its own
    // shows it from start-up on.
    static QIcon ProgramIcon();
    // Frees the language library; deletes the frame and document, the settings, the rights, the
    // global formatter and the product information, in this order.
    ~CNorviApp() override;
    CNorviApp(const CNorviApp&) = delete;
    CNorviApp& operator=(const CNorviApp&) = delete;

    // How the main frame is made; the application's CMainFrame unless set before InitInstance.
    void SetFrameFactory(FrameFactory factory) { m_frameFactory = std::move(factory); }
    template <class Frame>
    void SetFrameClass()
    {
        m_frameFactory = [](CNorviDoc& document) {
            auto* frame = new Frame(document);
            return FrameParts{frame, frame, frame};
        };
    }

    // The product information file; "INSTALL.INI" beside the program unless set before
    // InitInstance (an absolute path: a portable or test installation).
    void SetProductInfoFile(const QString& fileName) { m_productInfoFile = fileName; }

    // Start-up in its order; arguments without the program name. False: the program ends.
    // First of all it puts the program's message boxes, help and links (Qt's) in force, for as
    // long as the application object lives; a service a host or test put in force before stays.
    bool InitInstance(const QStringList& arguments);
    // Frees the language library and the frame; answers the exit code.
    int ExitInstance();

    // Opens a plant file as the open command does; false when the document refuses it.
    bool OpenDocumentFile(const QString& path);
    void OnFileNew();
    // The open-file dialog with the plant filter, then the open.
    void OnFileOpen();
    void OnFilePrintSetup();
    void OnAppAbout();
    void OnHelpTips();

    // The help commands: the contents (57667), the topic of the main window (F1, Shift+F1).
    void OnHelpFinder();
    void OnHelp();
    // Files dropped on the main window: each opens in turn as the open command would open it.
    void OnDropFiles(const QStringList& paths);
    // Opens recent file n (0 the newest); a file that cannot be opened leaves the list.
    void OnOpenRecentFile(int n);

    // The plant files opened last, newest first (at most 4), kept in the user's profile.
    QStringList GetRecentFiles() const;
    void AddToRecentFileList(const QString& path);
    void RemoveFromRecentFileList(const QString& path);

    // Qt's own texts (standard buttons, file dialogs) in German: Qt's base translations from
    // the translations folder of the Qt installation. False, logged, when they are missing.
    bool LoadQtTranslations();

    CAppSettings* GetAppSettings() const { return m_settings.get(); }
    CUserRights* GetUserRights() const { return m_rights.get(); }
    CProductInfo* GetProductInfo() const { return m_product.get(); }
    CNorviDoc* GetDocument() const { return m_document.get(); }
    // The main frame once start-up has shown it (not yet during the start-up open).
    CMainFrame* GetMainFrame() const { return m_mainWindow ? m_frame.mainFrame : nullptr; }
    CDocumentFrame* GetDocumentFrame() const { return m_frame.documentFrame; }
    // The main window once start-up has shown it; null before and in automation mode.
    QWidget* GetMainWindow() const { return m_mainWindow; }
    // Whether start-up ran with the Embedding or Automation switch.
    bool IsAutomationStart() const { return m_automation; }
    CAutomationServer& GetAutomationServer() const { return *m_automationServer; }
    // Whether the splash window may show (false with the Embedding or Automation switch).
    bool IsSplashEnabled() const { return m_commandLine.m_showSplash; }
    // The language library's handle (dlopen), null when the program's own resources are used.
    void* GetLanguageLibrary() const { return m_languageLibrary; }
    QString GetHelpFilePath() const { return m_helpFile; }
    const CCommandLineInfo& GetCommandLine() const { return m_commandLine; }

signals:
    // The program should end now (automation start without clients).
    void quitRequested();

protected:
    // Every event of the application passes the splash window first; files dragged onto the
    // main window are taken here.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void installFrameCommands();
    void updateRecentFileMenu();
    void writeRecentFiles(const QStringList& files);
    bool loadLanguageLibrary();
    void initLog();
    bool createFrame();
    bool processShellCommand(const CCommandLineInfo& info);
    void installUserInterfaceServices();
    bool dropEvent(QEvent* event);

    struct UserInterfaceServices;

    QString m_productInfoFile = QStringLiteral("INSTALL.INI");
    std::unique_ptr<UserInterfaceServices> m_uiServices;
    std::unique_ptr<QTranslator> m_qtTranslator;
    FrameFactory m_frameFactory;
    void* m_languageLibrary = nullptr;
    std::unique_ptr<CAutomationServer> m_automationServer;
    std::unique_ptr<CInfoTemplateText> m_formatter;
    std::unique_ptr<CUserRights> m_rights;
    std::unique_ptr<CAppSettings> m_settings;
    std::unique_ptr<CProductInfo> m_product;
    std::unique_ptr<ScopedModelSettings> m_modelSettings;
    std::unique_ptr<CNorviDoc> m_document;
    FrameParts m_frame;
    QWidget* m_mainWindow = nullptr;
    bool m_automation = false;
    QString m_helpFile;
    CCommandLineInfo m_commandLine;
};

// The running application object (null before it is made and after it is gone).
CNorviApp* GetApp();
CAppSettings* GetAppSettings();
CUserRights* GetUserRights();
// The main frame; null while there is none (automation start, tests without a frame).
CMainFrame* GetMainFrame();
CViewNavigator* GetViewNavigator();

} // namespace nb
