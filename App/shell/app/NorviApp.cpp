#include "app/NorviApp.h"

#include "app/InfoTemplateText.h"
#include "app/OpenPlantDialog.h"
#include "automation/AutomationServer.h"
#include "doc/DocumentFrame.h"
#include "doc/NorviDoc.h"
#include "users/UserRights.h"
#include "app/AboutDlg.h"
#include "frame/MainFrame.h"
#include "splash/SplashWnd.h"
#include "splash/StartupTipsDlg.h"

#include "AppSettings.h"
#include "ApplicationHelp.h"
#include "DialogKeys.h"
#include "HelpService.h"
#include "LogSystem.h"
#include "MessageService.h"
#include "ModulePath.h"
#include "ProductInfo.h"
#include "QtHelpService.h"
#include "QtMessageService.h"
#include "QtUrlOpener.h"
#include "ResourceSource.h"
#include "UrlOpener.h"
#include "Version.h"
#include "WinPath.h"
#include "lists/UserProfile.h"
#include "print/PrinterSetupDlg.h"
#include "print/ReportPrintView.h"
#include "shortterm/StsProtocol.h"
#include "shortterm/StsRecorder.h"
#include "tree/ModelSettings.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDropEvent>
#include <QFileInfo>
#include <QIcon>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QMimeData>
#include <QTranslator>
#include <QWidget>

#include <dlfcn.h>

#include <atomic>
#include <optional>

namespace nb {
namespace {
constexpr unsigned IDS_NO_PRODUCT_INFO = 241;
constexpr unsigned IDS_LOG_INIT_FAILED = 190;
constexpr int kRecentFileCount = 4;
// The main window's help topic: the topic base plus its resource id.
constexpr unsigned kMainFrameHelpId = ApplicationHelp::HID_BASE_RESOURCE + 128;
const QString kRecentSection = QStringLiteral("Recent File List");

std::atomic<CNorviApp*> g_app{nullptr};

// The local files among dragged data; links to elsewhere are not files to open.
QStringList localFiles(const QMimeData* data)
{
    QStringList files;
    if (!data || !data->hasUrls())
        return files;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            files << url.toLocalFile();
    }
    return files;
}

int showBox(unsigned stringId, unsigned type)
{
    return MessageService::instance().messageBox(LoadResString(stringId), QCoreApplication::applicationName(), type,
                                                 stringId);
}

} // namespace

// The program's own message boxes, help and links. Each goes in force only where nothing is in
// force yet, so that a host or test keeps the one it chose.
struct CNorviApp::UserInterfaceServices {
    QtMessageService messages;
    QtHelpService help;
    QtUrlOpener urls;
    std::optional<ScopedMessageService> messagesInForce;
    std::optional<ScopedHelpService> helpInForce;
    std::optional<ScopedUrlOpener> urlsInForce;
};

CNorviApp::CNorviApp(QObject* parent) : QObject(parent), m_automationServer(std::make_unique<CAutomationServer>())
{
    CNorviApp* expected = nullptr;
    g_app.compare_exchange_strong(expected, this);
    connect(m_automationServer.get(), &CAutomationServer::lockCountZero, this, [this] {
        if (m_automation)
            emit quitRequested();
    });
}

CNorviApp::~CNorviApp()
{
    ExitInstance();
    if (QCoreApplication* core = QCoreApplication::instance())
        core->removeEventFilter(this);
    if (GetApp() == this)
        CReportPrintView::SetUserNameSource({});
    m_modelSettings.reset();
    m_settings.reset();
    m_rights.reset();
    SetInfoTemplateText(nullptr);
    m_formatter.reset();
    m_product.reset();
    m_uiServices.reset();
    CNorviApp* self = this;
    g_app.compare_exchange_strong(self, nullptr);
}

bool CNorviApp::InitInstance(const QStringList& arguments)
{
    // Before anything can show a message.
    installUserInterfaceServices();
    m_commandLine = CCommandLineInfo();
    m_commandLine.Parse(arguments);
    CSplashWnd::EnableSplashScreen(m_commandLine.m_showSplash && !m_commandLine.m_runEmbedded
                                   && !m_commandLine.m_runAutomation);
    if (QCoreApplication* core = QCoreApplication::instance())
        core->installEventFilter(this);
    // The toolkit's own dialogs (files, printer) take the program's dialog keys; a desktop's
    // native dialog would be out of their reach.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    // Before the first message box: its buttons are Qt's.
    LoadQtTranslations();

    m_product = std::make_unique<CProductInfo>(m_productInfoFile);
    if (!m_product->IsValid()) {
        showBox(IDS_NO_PRODUCT_INFO, MB_OK | MB_ICONSTOP);
        return false;
    }

    QCoreApplication::setOrganizationName(m_product->GetRegistryCompany());
    QCoreApplication::setApplicationName(m_product->GetAppName());

    m_formatter = std::make_unique<CInfoTemplateText>(*m_product);
    SetInfoTemplateText(m_formatter.get());

    m_settings = std::make_unique<CAppSettings>(m_product->GetRegistryPath());
    m_modelSettings = std::make_unique<ScopedModelSettings>(m_settings.get());
    m_rights = std::make_unique<CUserRights>();
    if (GetApp() == this) {
        CReportPrintView::SetUserNameSource([] {
            const CUserRights* rights = nb::GetUserRights();
            return rights ? rights->GetUserName() : QString();
        });
    }

    initLog();
    // After the log, so that an administrator logged in without password is on record; still
    // before any window opens.
    m_rights->ApplyAutoLogin(m_product->GetRegistryPath());

    if (!loadLanguageLibrary())
        return false;

    // Window classes, OLE, the ATL module, the control container, the grid kit and the 3-D
    // controls have no counterpart here: Qt's widgets need no registration.

    const QString language = m_settings->GetLanguage();
    m_helpFile = m_settings->RegistryKey().GetString(QStringLiteral("Helps"), language, QString());
    HelpService::setProgramHelpFile(m_helpFile);
    ApplicationHelp::SetHelpFile(m_helpFile);

    CCommandLineInfo info = m_commandLine;

    if (info.m_runEmbedded || info.m_runAutomation) {
        m_automation = true;
        GetLogSystem().LogText(CLogSystem::KindPlain, 1,
                               QStringLiteral("Started as automation server: no class objects are offered here"));
        // Nobody can hold a lock: the program ends once its message loop runs.
        if (m_automationServer->GetLockCount() == 0)
            QMetaObject::invokeMethod(this, &CNorviApp::quitRequested, Qt::QueuedConnection);
        return true;
    }

    m_document = std::make_unique<CNorviDoc>(*m_settings, *m_product);
    m_document->GetStsRecorder().GetProtocol().SetUserNameSource(
        [rights = m_rights.get()] { return rights->GetUserName(); });
    m_automationServer->Lock();
    if (!createFrame())
        return false;
    // The load below lets no event through: the splash must be on the screen before it.
    CSplashWnd::PaintNow();

    if (info.m_shellCommand == CCommandLineInfo::FileNew) {
        const QString defaultCfg = m_product->GetDefaultCfg();
        if (!defaultCfg.isEmpty()) {
            // A file of the installation: beside INSTALL.INI, wherever the program is started
            // from (never a file of that name in a folder somebody else may write).
            info.m_shellCommand = CCommandLineInfo::FileOpen;
            info.m_fileName = WinPath::resolve(defaultCfg, WinPath::directoryOf(m_product->GetIniFile()));
        } else {
            const QString own = m_product->GetAppName() + QStringLiteral(".cfg");
            if (QFileInfo::exists(own)) {
                info.m_shellCommand = CCommandLineInfo::FileOpen;
                info.m_fileName = own;
            }
        }
    }

    if (!processShellCommand(info))
        return false;

    if (m_frame.window) {
        m_mainWindow = m_frame.window;
        m_mainWindow->setAcceptDrops(true);
        m_mainWindow->show();
    }
    return true;
}

QIcon CNorviApp::ProgramIcon()
{
    // Drawn in sizes, from packaging/norvi.svg: the toolkit may have no SVG reader.
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        const QString path = ResourceSource::ownRoot() + QStringLiteral("Main/icons/norvi-%1.png").arg(size);
        if (QFileInfo(path).isFile())
            icon.addFile(path, QSize(size, size));
    }
    return icon;
}

void CNorviApp::installUserInterfaceServices()
{
    // Without widgets (a headless run) the fallbacks answer: stderr and the default button.
    if (m_uiServices || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    // Every window without an icon of its own (the main window, the dialogs, the boxes).
    QApplication::setWindowIcon(ProgramIcon());
    m_uiServices = std::make_unique<UserInterfaceServices>();
    UserInterfaceServices& ui = *m_uiServices;
    if (!MessageService::slot().get())
        ui.messagesInForce.emplace(&ui.messages);
    if (!HelpService::slot().get())
        ui.helpInForce.emplace(&ui.help);
    if (!UrlOpener::slot().get())
        ui.urlsInForce.emplace(&ui.urls);
}

void CNorviApp::initLog()
{
    const int level = m_settings->GetRegInt(QStringLiteral("LogLevel"), -1);
    const int flush = m_settings->GetRegInt(QStringLiteral("LogFlush"), 1);
    const QString folder = QFileInfo(ModulePath::writableLocation(QStringLiteral("Main.log"))).absolutePath();
    if (!GetLogSystem().Init(folder, QStringLiteral("Main"), QStringLiteral("Main"), level, flush != 0, 0x40000, 5, 1))
        showBox(IDS_LOG_INIT_FAILED, MB_OK | MB_ICONEXCLAMATION);
}

bool CNorviApp::loadLanguageLibrary()
{
    const QString language = m_settings->GetLanguage();
    if (language.isEmpty())
        return true;
    QString refused;
    const QString path = m_settings->GetLanguageLibraryToLoad(&refused);
    if (path.isEmpty()) {
        GetLogSystem().LogText(CLogSystem::KindWarning, 0, refused);
        MessageService::instance().messageBox(refused, QCoreApplication::applicationName(), MB_OK | MB_ICONSTOP);
        return false;
    }
    // The check shows its own message.
    if (!ValidateRequiredVersion(path, QStringLiteral("3.1")))
        return false;
    void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        GetLogSystem().LogText(CLogSystem::KindWarning, 0,
                               QStringLiteral("Language library %1 not loaded: %2")
                                   .arg(path, QString::fromLocal8Bit(dlerror())));
        return true;
    }
    m_languageLibrary = handle;
    ResourceSource::module().setLanguageRoot(ResourceSource::languageRootOf(path));
    return true;
}

bool CNorviApp::createFrame()
{
    if (!m_frameFactory)
        return true;
    m_frame = m_frameFactory(*m_document);
    if (!m_frame.documentFrame)
        return false;
    m_document->SetFrame(m_frame.documentFrame);
    installFrameCommands();
    return true;
}

void CNorviApp::installFrameCommands()
{
    CMainFrame* frame = m_frame.mainFrame;
    if (!frame)
        return;
    frame->SetCommandHandler(ID_FILE_NEW, [this] { OnFileNew(); });
    frame->SetCommandHandler(ID_FILE_OPEN, [this] { OnFileOpen(); });
    frame->SetCommandHandler(ID_FILE_PRINT_SETUP, [this] { OnFilePrintSetup(); });
    frame->SetCommandHandler(ID_APP_ABOUT, [this] { OnAppAbout(); });
    frame->SetCommandHandler(ID_HELP_TIPS, [this] { OnHelpTips(); });
    frame->SetCommandHandler(cmd::ID_HELP_FINDER, [this] { OnHelpFinder(); });
    frame->SetCommandHandler(cmd::ID_HELP, [this] { OnHelp(); });
    frame->SetCommandHandler(cmd::ID_CONTEXT_HELP, [this] { OnHelp(); });
    for (int n = 0; n < kRecentFileCount; ++n)
        frame->SetCommandHandler(cmd::ID_FILE_MRU_FIRST + unsigned(n), [this, n] { OnOpenRecentFile(n); });
    updateRecentFileMenu();
    // The frame enables a command once it has a handler; its keys (F1) work from the start.
    frame->UpdateCommandUI();
}

void CNorviApp::updateRecentFileMenu()
{
    if (m_frame.mainFrame)
        m_frame.mainFrame->SetRecentFiles(GetRecentFiles());
}

bool CNorviApp::eventFilter(QObject* watched, QEvent* event)
{
    if (CSplashWnd::PreTranslateAppMessage(watched, event))
        return true;
    // The program's dialogs have the dialog keys from their bases; the toolkit's get them here.
    // The message service's boxes have buttons only.
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (dialog && dialog->isWindow() && !qobject_cast<QMessageBox*>(dialog))
            DialogKeys::Install(dialog);
    }
    // Drags that no child takes end at the main window.
    if (watched == m_mainWindow && m_mainWindow && dropEvent(event))
        return true;
    return QObject::eventFilter(watched, event);
}

bool CNorviApp::dropEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDropEvent*>(event);
        if (localFiles(drag->mimeData()).isEmpty())
            return false;
        drag->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const QStringList files = localFiles(drop->mimeData());
        if (files.isEmpty())
            return false;
        drop->acceptProposedAction();
        // Not inside the drop: the open may ask questions, and the source waits for the drop
        // to end.
        QMetaObject::invokeMethod(this, [this, files] { OnDropFiles(files); }, Qt::QueuedConnection);
        return true;
    }
    default:
        return false;
    }
}

void CNorviApp::OnDropFiles(const QStringList& paths)
{
    if (m_mainWindow) {
        m_mainWindow->activateWindow();
        m_mainWindow->raise();
    }
    for (const QString& path : paths)
        OpenDocumentFile(path);
}

bool CNorviApp::LoadQtTranslations()
{
    if (m_qtTranslator)
        return true;
    auto translator = std::make_unique<QTranslator>();
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!translator->load(QStringLiteral("qtbase_de"), folder)) {
        GetLogSystem().LogText(CLogSystem::KindWarning, 0,
                               QStringLiteral("Qt's German texts (qtbase_de.qm) are missing in %1").arg(folder));
        return false;
    }
    if (!QCoreApplication::installTranslator(translator.get()))
        return false;
    m_qtTranslator = std::move(translator);
    return true;
}

bool CNorviApp::processShellCommand(const CCommandLineInfo& info)
{
    switch (info.m_shellCommand) {
    case CCommandLineInfo::FileOpen:
        return OpenDocumentFile(info.m_fileName);
    case CCommandLineInfo::FileNew:
        if (!m_document->OnNewDocument())
            return false;
        if (m_frame.documentFrame)
            m_frame.documentFrame->InitialUpdateFrame();
        return true;
    case CCommandLineInfo::FileNothing:
        return true;
    }
    return true;
}

int CNorviApp::ExitInstance()
{
    if (m_document)
        m_document->OnCloseDocument();
    m_mainWindow = nullptr;
    if (m_frame.window || m_frame.documentFrame) {
        // The frame disconnects and deletes the communication manager; its window owns it.
        if (m_frame.window)
            delete m_frame.window;
        else
            delete m_frame.documentFrame;
        m_frame = {};
    }
    if (m_document) {
        m_document.reset();
        m_automationServer->Unlock();
    }
    if (m_languageLibrary) {
        ResourceSource::module().clearLanguage();
        dlclose(m_languageLibrary);
        m_languageLibrary = nullptr;
    }
    return 0;
}

bool CNorviApp::OpenDocumentFile(const QString& path)
{
    if (!m_document)
        return false;
    // The document and the drivers read the plant file by its name: a full one, so that a
    // relative name (the command line, DefaultCFG) means the same file to everybody.
    const QString full = path.isEmpty() ? path : QFileInfo(path).absoluteFilePath();
    if (!m_document->OnOpenDocument(full))
        return false;
    AddToRecentFileList(full);
    if (m_frame.documentFrame)
        m_frame.documentFrame->InitialUpdateFrame();
    return true;
}

void CNorviApp::OnOpenRecentFile(int n)
{
    const QString path = GetRecentFiles().value(n);
    if (path.isEmpty())
        return;
    if (!OpenDocumentFile(path))
        RemoveFromRecentFileList(path);
}

void CNorviApp::OnFileNew()
{
    if (m_document && m_document->OnNewDocument() && m_frame.documentFrame)
        m_frame.documentFrame->InitialUpdateFrame();
}

void CNorviApp::OnFileOpen()
{
    const QString path = COpenPlantDialog::GetOpenFileName(m_mainWindow);
    if (!path.isEmpty())
        OpenDocumentFile(path);
}

void CNorviApp::OnFilePrintSetup()
{
    // The printer every report starts from: what is set here is what they print with.
    CPrinterSetupDlg dialog(CPrintViewBase::ApplicationPrinter(), m_mainWindow);
    dialog.exec();
}

void CNorviApp::OnHelpTips()
{
    if (!m_product)
        return;
    CStartupTipsDlg dialog(m_product->GetRegistryPath(), m_mainWindow);
    dialog.DoModal();
}

void CNorviApp::OnHelpFinder()
{
    ApplicationHelp::ShowContext(m_mainWindow, 0);
}

void CNorviApp::OnHelp()
{
    ApplicationHelp::ShowContext(m_mainWindow, kMainFrameHelpId);
}

void CNorviApp::OnAppAbout()
{
    if (!m_product)
        return;
    CAboutDlg dialog(*m_product, m_mainWindow);
    dialog.DoModal();
}

QStringList CNorviApp::GetRecentFiles() const
{
    QStringList files;
    if (!m_product)
        return files;
    const CUserProfile profile(m_product->GetRegistryPath());
    for (int i = 1; i <= kRecentFileCount; ++i) {
        const QString file = profile.GetProfileString(kRecentSection, QStringLiteral("File%1").arg(i));
        if (!file.isEmpty())
            files << file;
    }
    return files;
}

void CNorviApp::AddToRecentFileList(const QString& path)
{
    if (!m_product || path.isEmpty())
        return;
    QStringList files = GetRecentFiles();
    // Paths are case-sensitive here: only the same path is the same file.
    files.removeAll(path);
    files.prepend(path);
    while (files.size() > kRecentFileCount)
        files.removeLast();
    writeRecentFiles(files);
}

void CNorviApp::RemoveFromRecentFileList(const QString& path)
{
    if (!m_product)
        return;
    QStringList files = GetRecentFiles();
    if (files.removeAll(path) == 0)
        return;
    writeRecentFiles(files);
}

void CNorviApp::writeRecentFiles(const QStringList& files)
{
    CUserProfile profile(m_product->GetRegistryPath());
    for (int i = 0; i < kRecentFileCount; ++i)
        profile.WriteProfileString(kRecentSection, QStringLiteral("File%1").arg(i + 1), files.value(i));
    updateRecentFileMenu();
}

CNorviApp* GetApp()
{
    return g_app.load();
}

CAppSettings* GetAppSettings()
{
    CNorviApp* app = GetApp();
    return app ? app->GetAppSettings() : nullptr;
}

CUserRights* GetUserRights()
{
    CNorviApp* app = GetApp();
    return app ? app->GetUserRights() : nullptr;
}

CMainFrame* GetMainFrame()
{
    CNorviApp* app = GetApp();
    return app ? app->GetMainFrame() : nullptr;
}

CViewNavigator* GetViewNavigator()
{
    CNorviApp* app = GetApp();
    CDocumentFrame* frame = app ? app->GetDocumentFrame() : nullptr;
    return frame ? frame->GetViewNavigator() : nullptr;
}

} // namespace nb
