#include "doc/NorviDoc.h"

#include "doc/DocumentFrame.h"
#include "doc/MessageListView.h"
#include "MessageListDialog.h"

#include "AppSettings.h"
#include "Exception.h"
#include "HeldFolder.h"
#include "PathWalk.h"
#include "LogSystem.h"
#include "MessageService.h"
#include "MessageTarget.h"
#include "ProductInfo.h"
#include "ResourceSource.h"
#include "SafeFormat.h"
#include "alarms/AlarmFiles.h"
#include "alarms/AlarmManager.h"
#include "app/ExceptionReport.h"
#include "com/ComManager.h"
#include "datalog/DataLogger.h"
#include "datalog/DataLoggingFile.h"
#include "readers/LoadLimits.h"
#include "readers/MessageList.h"
#include "shortterm/StsRecorder.h"
#include "tree/BasePlant.h"
#include "tree/PlantFileNames.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QFile>
#include <QFileInfo>

#include <climits>

#include <sys/stat.h>
#include <unistd.h>

namespace nb {
namespace {
constexpr unsigned IDS_UNKNOWN_EXTENSION = 114;
constexpr unsigned IDS_WRONG_SOFTWARE_ID = 242;
constexpr unsigned IDS_LOAD_PROTOCOL_TITLE = 235;
constexpr unsigned IDS_FILE_NOT_FOUND = 200;  // "Datei nicht gefunden %1"
constexpr unsigned IDS_UNKNOWN_DRIVER = 2180; // "Der in [global] ComDriver genannte Treiber '%1' ..."
// How much of a name from the plant file a message shows.
constexpr qsizetype kShownNameLength = 64;
// The class library's prompt when a file cannot be written.
constexpr unsigned IDS_CANNOT_SAVE = 61732;

QString shortName(const QString& name)
{
    return name.size() <= kShownNameLength ? name : name.left(kShownNameLength) + QChar(0x2026);
}

int showBox(unsigned stringId, unsigned type)
{
    return MessageService::instance().messageBox(LoadResString(stringId), QCoreApplication::applicationName(), type,
                                                 stringId);
}

// The plant file a path leads to: with a trusted link at its end (the walk's rule) leading to a
// regular file, that file in the folder it really lies in, so that the plant's folder, held from
// the open, and every name relative to it are those of the plant the link leads to. The path as
// named otherwise, also where the walk refuses it or it leads to no plant file (the gate then
// says why, naming what was chosen).
QString plantFileLedTo(const QString& path)
{
    const PathWalk::Place place = PathWalk::locate(path);
    if (!place.ok() || !place.viaLink || !place.exists || !S_ISREG(place.st.st_mode))
        return path;
    // The folder's path as the kernel has it for the descriptor the walk reached.
    const QByteArray proc = QByteArrayLiteral("/proc/self/fd/") + QByteArray::number(place.folder);
    QByteArray folder(PATH_MAX, Qt::Uninitialized);
    const ssize_t n = ::readlink(proc.constData(), folder.data(), size_t(folder.size()));
    if (n <= 0 || n >= folder.size())
        return path;
    folder.truncate(n);
    struct stat held {};
    struct stat named {};
    if (!folder.startsWith('/') || ::fstat(place.folder, &held) != 0 || ::stat(folder.constData(), &named) != 0
        || held.st_dev != named.st_dev || held.st_ino != named.st_ino)
        return path;
    if (!folder.endsWith('/'))
        folder += '/';
    return QFile::decodeName(folder + place.name);
}

// The wait cursor while a plant closes (only where there is a screen to show it on).
class WaitCursor {
public:
    WaitCursor() : m_shown(qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr)
    {
        if (m_shown)
            QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~WaitCursor()
    {
        if (m_shown)
            QApplication::restoreOverrideCursor();
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    bool m_shown;
};

} // namespace

CNorviDoc::CNorviDoc(CAppSettings& settings, const CProductInfo& product, QObject* parent)
    : QObject(parent),
      m_settings(settings),
      m_product(product),
      m_plant(std::make_unique<CBasePlant>()),
      m_dataLogger(std::make_unique<CDataLogger>(*this)),
      m_stsRecorder(std::make_unique<CStsRecorder>(*this))
{
}

CNorviDoc::~CNorviDoc()
{
    // The recorders' threads sample the plant: they end before it goes.
    m_stsRecorder.reset();
    m_dataLogger.reset();
    m_plant.reset();
}

void CNorviDoc::TakeSample(int kind)
{
    if (m_plant)
        m_plant->TakeSample(kind);
}

bool CNorviDoc::IsCommandEnabled(unsigned id) const
{
    switch (id) {
    case ID_FILE_NEW:
        return IsOpen();
    case ID_FILE_SAVE:
    case ID_FILE_SAVE_AS:
        return false;
    default:
        return true;
    }
}

void CNorviDoc::stopRecorders()
{
    // Whatever started them (an autostart, the dialogs, also with no plant open), their threads
    // walk the plant's devices: they end and are joined before the plant is cleared or loaded.
    m_dataLogger->Stop();
    m_stsRecorder->Stop();
    m_dataLogger->WaitForEnd();
}

void CNorviDoc::clearAndShowEmpty()
{
    // Whatever was posted about the plant before is dropped from here on.
    PlantGeneration::advance();
    if (m_frame)
        m_frame->UpdateAllViews(HINT_UNBIND);
    stopRecorders();
    m_plant->Clear();
    if (m_frame) {
        m_frame->ResetNavigator(kindNone);
        m_frame->ShowView(m_plant.get(), ID_LEVEL_PLANT);
    }
}

void CNorviDoc::setPath(const QString& path)
{
    m_pathName = path;
    m_title = path.isEmpty() ? QString() : QFileInfo(path).fileName();
    if (m_frame)
        m_frame->SetDocumentTitle(m_title);
}

bool CNorviDoc::OnOpenDocument(const QString& named)
{
    const QString ending = named.right(3);
    int kind = kindNone;
    if (ending.compare(QLatin1String("asm"), Qt::CaseInsensitive) == 0)
        kind = kindAsm;
    else if (ending.compare(QLatin1String("cfg"), Qt::CaseInsensitive) == 0)
        kind = kindCfg;
    if (kind == kindNone) {
        showBox(IDS_UNKNOWN_EXTENSION, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    m_fileKind = kind;

    if (IsOpen())
        CloseConfiguration();
    clearAndShowEmpty();
    setPath(QString());

    // The plant file is someone else's: judged through the gate before anything reads it (the
    // INI engine below would otherwise be the first). A refused file opens as an empty plant,
    // as a missing one does; the INI engine's own gate makes its values the defaults.
    const FileGate::Contents plantFile = FileGate::check(named, LoadLimits::Current().fileBytes);
    // Opened through a link, the plant is the one it leads to, in that one's folder; what the
    // gate refused keeps the name chosen, which the messages give.
    const QString path = plantFile.readable() ? plantFileLedTo(named) : named;
    // From here on the plant's files are the ones in this folder, whatever is renamed or linked
    // into its place later.
    m_plantFolder = std::make_unique<HeldFolder>(QFileInfo(path).absolutePath());

    m_settings.SetIniFile(path);

    const QString ownId = m_product.GetSoftwareID();
    const QString plantId = m_settings.GetIniString(QStringLiteral("SoftwareID"), QString(), QStringLiteral("global"));
    if (!ownId.isEmpty() && !plantId.isEmpty() && ownId.compare(plantId, Qt::CaseInsensitive) != 0) {
        // A refused file must not stay the settings' plant file: the next reader would take
        // its values for the open plant's.
        m_settings.SetIniFile(QString());
        m_plantFolder.reset();
        m_fileKind = kindNone;
        showBox(IDS_WRONG_SOFTWARE_ID, MB_OK | MB_ICONEXCLAMATION);
        emit documentChanged();
        return false;
    }

    m_settings.ReloadConfigIds();

    CMessageList messages;
    const QString title = LoadResString(IDS_LOAD_PROTOCOL_TITLE);

    // A plant not made yet, or one the gate refused, opens empty; the check file says why.
    const bool noFile = FileGate::namesNoFile(plantFile.refusal, plantFile.error);
    if (noFile)
        messages.AddEntry(CMessageList::typeError, 0, FormatResString(IDS_FILE_NOT_FOUND, {path}));
    else
        ReportRefusedLoadFile(plantFile.refusal, plantFile.error, path, &messages, -1, plantFile.link);

    m_plant->CreateOptions();
    if (plantFile.readable() || noFile)
        m_plant->Load(path, kind, &messages);
    ReportPlantFileNames(m_settings, messages);

    CComManager* com = m_frame ? m_frame->GetComManager() : nullptr;
    const QString driver = m_settings.GetIniString(QStringLiteral("ComDriver"), QString(), QStringLiteral("global"));
    if (com && !driver.isEmpty() && com->GetDriverPath(driver).isEmpty())
        messages.AddEntry(CMessageList::typeError, 0, FormatResString(IDS_UNKNOWN_DRIVER, {shortName(driver)}));

    // A plant whose file did not open (missing, refused, or its folder not held) shows empty, as
    // the check file says, but nothing is made for it on disk: no protocol, no ring buffer, no
    // store, and no alarm day deleted.
    const bool plantOpened = plantFile.readable() && m_plantFolder->isOpen();
    if (plantOpened) {
        m_dataLogger->SetupBuffers(0);
        m_stsRecorder->SetupBuffers(0);
    }

    handleSyntaxCheck(messages, title);

    // The next start opens what was chosen: the link, wherever it leads then.
    m_settings.SetRegString(QStringLiteral("CfgFile"), named);

    if (com)
        com->SelectDriver(driver);

    if (m_frame)
        m_frame->UpdateNavigator(kind, m_plant.get());

    if (com) {
        m_plant->SetVisualizationPolling(m_settings.GetCommVisual() != 0, com->GetRequestList());
        m_plant->SetRemoteControlPolling(m_settings.GetCommRMC() != 0, com->GetRequestList());
    }

    if (com && m_settings.GetIniInt(QStringLiteral("ComAutostart"), 0, QStringLiteral("global")) != 0)
        com->Connect();

    if (plantOpened && m_settings.GetRegInt(QStringLiteral("DataLoggingAutostart"), 0) != 0)
        m_dataLogger->Start(0);

    m_stsRecorder->LoadSettings();
    if (plantOpened && m_settings.GetRegInt(QStringLiteral("STSAutostart"), 0) != 0)
        m_stsRecorder->Start(1);

    if (plantOpened)
        DeleteStaleAlarmFiles();

    m_open = 1;
    setPath(path);
    emit documentChanged();
    return true;
}

void CNorviDoc::handleSyntaxCheck(CMessageList& messages, const QString& title)
{
    const int check = m_settings.GetCfgSyntaxCheck();
    if (check == 0)
        return;
    if (check == 2) {
        if (messages.CountByType(CMessageList::typeWarning | CMessageList::typeError) != 0)
            ShowMessageList(messages, title);
        return;
    }
    const QString file = m_settings.GetCfgSyntaxCheckFile();
    try {
        messages.SaveAsText(file);
    } catch (const CException& e) {
        ReportException(file, e, true, IDS_CANNOT_SAVE);
    }
}

void CNorviDoc::ShowMessageList(CMessageList& messages, const QString& title)
{
    QWidget* parent = m_frame ? m_frame->GetFrameWindow() : nullptr;
    ShowDialog(messages, CMessageListDialog::flagSave, title, parent);
}

void CNorviDoc::CloseConfiguration()
{
    WaitCursor wait;
    m_open = 0;

    m_dataLogger->Stop();
    m_stsRecorder->Stop();

    if (m_settings.GetRegInt(QStringLiteral("DataLoggingAutosave"), 0) != 0)
        AutosaveDataLogging(*this);

    // Rows that cannot be written now are said here; the file goes with the plant.
    m_stsRecorder->GetProtocol().Close();

    CComManager* com = m_frame ? m_frame->GetComManager() : nullptr;
    if (com)
        com->GetRequestList().RemoveAll();

    if (m_frame)
        m_frame->UpdateConnectionBitmap();
    if (com)
        com->Disconnect();
    // The polling thread has ended: nothing it posted about this plant is taken any more.
    PlantGeneration::advance();

    if (m_frame) {
        if (CAlarmManager* alarms = m_frame->GetAlarmManager())
            alarms->RemoveAll();
    }

    m_settings.SetIniFile(QString());
    m_settings.RegistryKey().DeleteValue(QStringLiteral("CfgFile"));
    m_plantFolder.reset();
    emit documentChanged();
}

bool CNorviDoc::OnNewDocument()
{
    if (IsOpen())
        CloseConfiguration();
    m_fileKind = kindNone;
    setPath(QString());
    clearAndShowEmpty();
    emit documentChanged();
    return true;
}

void CNorviDoc::OnCloseDocument()
{
    if (IsOpen())
        CloseConfiguration();
    stopRecorders();
    setPath(QString());
}

} // namespace nb
