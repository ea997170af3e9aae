// The application's own commands in its main window: new, the tips, the About box, the help
// topics and the recent-file list in the file menu; and Qt's own texts in German.
#include "../doc/DocTestSupport.h"

#include "app/AboutDlg.h"
#include "app/NorviApp.h"
#include "frame/FrameView.h"
#include "frame/MainFrame.h"
#include "splash/SplashWnd.h"
#include "splash/StartupTipsDlg.h"
#include "print/PrintViewBase.h"
#include "print/PrinterSetupDlg.h"

#include "ApplicationHelp.h"
#include "ModalDialog.h"
#include "RecordingHelpService.h"
#include "RecordingMessageService.h"
#include "ResourceSource.h"
#include "WaitUntil.h"
#include "tree/BasePlant.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QRadioButton>
#include <QRegularExpression>
#include <QDropEvent>
#include <QMimeData>
#include <QWindow>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>

#include <gtest/gtest.h>

#include <memory>

namespace nb::test {
namespace {

// A view that counts its initial updates and whether the document had a plant open then.
class InitialUpdateView : public QWidget, public CFrameView {
public:
    // Logs IsOpen at each initial update into a vector the fixture owns.
    InitialUpdateView(CNorviDoc& document, QWidget* parent, std::vector<bool>* log)
        : QWidget(parent), m_document(document), m_log(log)
    {
    }
    void OnInitialUpdate() override { m_log->push_back(m_document.IsOpen()); }
    // Updates are ignored; only first updates are logged.
    void OnUpdate(int, CBaseView*) override {}

private:
    CNorviDoc& m_document;
    std::vector<bool>* m_log;
};

class AppCommandsTest : public ::testing::Test {
protected:
    AppCommandsTest()
    {
        // Every frame the app makes is recorded in frame, and its views are the logging view
        // above, so tests can run commands and read the first updates.
        app.SetFrameFactory([this](CNorviDoc& document) {
            frame = new CMainFrame(document, app.GetUserRights(), app.GetAppSettings());
            frame->SetViewFactory([this](int, CNorviDoc& d, QWidget* parent) {
                return new InitialUpdateView(d, parent, &initialUpdates);
            });
            return CNorviApp::FrameParts{frame, frame, frame};
        });
        // The process id in the name keeps test runs in separate processes from sharing one check
        // file.
        const QString name = QStringLiteral("cfgcheck_cmd_%1.log").arg(QCoreApplication::applicationPid());
        RegistryFolder::set(RegLayer::User, kProductKey, RegValue::fromString(QStringLiteral("CfgSyntaxCheckFile"), name));
        // The full path is kept so the destructor can remove the file.
        checkFile = ModulePath::writableLocation(name, ModulePath::moduleDirectory());
        // The demonstration plant without its driver: nothing connects.
        demo.set(QStringLiteral("Demo.cfg"), "ComAutostart", "0");
        app.SetProductInfoFile(demo.productInfo("Version=3.1.0\r\n"));
    }
    // The app is shut down before its check file is removed.
    ~AppCommandsTest() override
    {
        app.ExitInstance();
        QFile::remove(checkFile);
    }
    // The texts of the file menu's recent-file entries, in menu order.
    QStringList recentEntries() const
    {
        QStringList texts;
        for (QAction* top : frame->menuBar()->actions()) {
            if (!top->menu())
                continue;
            for (QAction* a : top->menu()->actions()) {
                const unsigned id = a->data().toUInt();
                if (id >= cmd::ID_FILE_MRU_FIRST && id <= cmd::ID_FILE_MRU_LAST)
                    texts << a->text();
            }
        }
        return texts;
    }

    // Declared first, so it is built before and destroyed after every other member, the app
    // included.
    RegistryFolder registry;
    RecordingMessageService boxes;
    ScopedMessageService boxScope{&boxes};
    DemoInstallation demo;
    QString checkFile;
    CMainFrame* frame = nullptr;
    std::vector<bool> initialUpdates;
    // Declared last, so it is built after the services and settings it uses and destroyed before
    // them.
    CNorviApp app;
};

TEST_F(AppCommandsTest, TheApplicationsCommandsRunFromTheMainWindow)
{
    ASSERT_TRUE(app.InitInstance({demo.plant()}));
    ASSERT_NE(frame, nullptr);
    for (const unsigned id : {cmd::ID_FILE_NEW, cmd::ID_FILE_OPEN, cmd::ID_FILE_PRINT_SETUP, cmd::ID_APP_ABOUT,
                              cmd::ID_HELP_TIPS, cmd::ID_HELP_FINDER, cmd::ID_HELP, cmd::ID_CONTEXT_HELP}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(frame->IsCommandEnabled(id));
    }

    {
        // The handler closes the tips dialog; ran() confirms it was shown modally.
        OnModal<CStartupTipsDlg> tips([](CStartupTipsDlg& d) { d.reject(); });
        EXPECT_TRUE(frame->RunCommand(cmd::ID_HELP_TIPS));
        EXPECT_TRUE(tips.ran());
    }
    {
        OnModal<CAboutDlg> about([](CAboutDlg& d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Info über Norvi"));
            d.accept();
        });
        EXPECT_TRUE(frame->RunCommand(cmd::ID_APP_ABOUT));
        EXPECT_TRUE(about.ran());
    }

    RecordingHelpService help;
    ScopedHelpService helpScope(&help);
    frame->RunCommand(cmd::ID_HELP_FINDER);
    frame->RunCommand(cmd::ID_HELP);
    const auto requests = help.requests();
    ASSERT_EQ(requests.size(), 2u);
    // The help finder asks with context 0; ID_HELP asks with a context derived from the help
    // resource base.
    EXPECT_EQ(requests.at(0).contextId, 0u);
    EXPECT_EQ(requests.at(1).contextId, ApplicationHelp::HID_BASE_RESOURCE + 128);

    // "Neu" closes the plant.
    ASSERT_TRUE(app.GetDocument()->IsOpen());
    EXPECT_TRUE(frame->RunCommand(cmd::ID_FILE_NEW));
    EXPECT_FALSE(app.GetDocument()->IsOpen());
}

TEST_F(AppCommandsTest, TheRecentFilesShowInTheFileMenuAndOpenFromThere)
{
    const QString second = demo.path(QStringLiteral("Zweite.cfg"));
    ASSERT_TRUE(QFile::copy(demo.plant(), second));
    ASSERT_TRUE(app.InitInstance({demo.plant()}));
    ASSERT_EQ(recentEntries().size(), 1);
    // The entry text starts with "&1 ", a mnemonic number, and ends with the file name.
    EXPECT_TRUE(recentEntries().at(0).startsWith(QStringLiteral("&1 ")));
    EXPECT_TRUE(recentEntries().at(0).endsWith(QStringLiteral("Demo.cfg")));
    ASSERT_TRUE(app.OpenDocumentFile(second));
    // The newest file comes first.
    EXPECT_EQ(app.GetRecentFiles(), (QStringList{second, demo.plant()}));
    EXPECT_EQ(recentEntries().size(), 2);

    // Entry 2 is the plant opened first.
    frame->UpdateCommandUI();
    EXPECT_TRUE(frame->IsCommandEnabled(cmd::ID_FILE_MRU_FIRST + 1));
    // Entry 2 is the demo plant; opening it moves it back to the front.
    EXPECT_TRUE(frame->RunCommand(cmd::ID_FILE_MRU_FIRST + 1));
    EXPECT_EQ(app.GetDocument()->GetPathName(), demo.plant());
    EXPECT_EQ(app.GetRecentFiles(), (QStringList{demo.plant(), second}));

    // A file the document refuses leaves the list.
    app.AddToRecentFileList(demo.path(QStringLiteral("Liste.txt")));
    EXPECT_EQ(recentEntries().size(), 3);
    EXPECT_TRUE(frame->RunCommand(cmd::ID_FILE_MRU_FIRST));
    ASSERT_EQ(boxes.boxes().size(), 1u);
    // The refusal's box carries help context 114, and the file leaves the list.
    EXPECT_EQ(boxes.boxes().at(0).helpContext, 114u);
    EXPECT_EQ(app.GetRecentFiles(), (QStringList{demo.plant(), second}));
    EXPECT_EQ(recentEntries().size(), 2);
    // At most four entries, the newest first.
    for (int i = 0; i < 5; ++i)
        app.AddToRecentFileList(demo.path(QStringLiteral("P%1.cfg").arg(i)));
    EXPECT_EQ(app.GetRecentFiles(), (QStringList{demo.path(QStringLiteral("P4.cfg")), demo.path(QStringLiteral("P3.cfg")),
                                                 demo.path(QStringLiteral("P2.cfg")), demo.path(QStringLiteral("P1.cfg"))}));
    EXPECT_EQ(recentEntries().size(), 4);
}

TEST_F(AppCommandsTest, TheViewTakesItsFirstLookAfterEveryOpenAndNew)
{
    ASSERT_TRUE(app.InitInstance({demo.plant()}));
    // Made with the frame (no plant yet), then after the start-up open.
    EXPECT_EQ(initialUpdates, (std::vector<bool>{false, true}));
    EXPECT_TRUE(frame->RunCommand(cmd::ID_FILE_NEW));
    // New brings a further first update, with no plant open.
    EXPECT_EQ(initialUpdates.back(), false);
    ASSERT_TRUE(app.OpenDocumentFile(demo.plant()));
    EXPECT_EQ(initialUpdates.back(), true);
    // A refused file changes nothing.
    const size_t count = initialUpdates.size();
    EXPECT_FALSE(app.OpenDocumentFile(demo.path(QStringLiteral("Liste.txt"))));
    // A refused open causes no first update.
    EXPECT_EQ(initialUpdates.size(), count);
}

TEST_F(AppCommandsTest, TheSplashShowsWhileTheMainWindowIsMadeUnlessTheCommandLineSaysNo)
{
    ASSERT_TRUE(app.InitInstance({demo.plant()}));
    CSplashWnd* splash = CSplashWnd::Current();
    ASSERT_NE(splash, nullptr);
    // The splash is a child of the main window.
    EXPECT_EQ(splash->parentWidget(), frame);
    EXPECT_TRUE(splash->isVisible());
    // The first key press hides the splash and goes no further.
    QKeyEvent f2(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
    // sendEvent returns true because the splash takes the key press, and the splash is gone
    // afterwards.
    EXPECT_TRUE(QCoreApplication::sendEvent(frame, &f2));
    EXPECT_EQ(CSplashWnd::Current(), nullptr);
    app.ExitInstance();

    // A second app, started with /nologo, shows no splash at all.
    CNorviApp quiet;
    quiet.SetProductInfoFile(demo.productInfo());
    quiet.SetFrameFactory([](CNorviDoc& document) {
        // This frame is made without the rights and settings arguments.
        auto* made = new CMainFrame(document);
        return CNorviApp::FrameParts{made, made, made};
    });
    ASSERT_TRUE(quiet.InitInstance({QStringLiteral("/nologo"), demo.plant()}));
    EXPECT_EQ(CSplashWnd::Current(), nullptr);
}

TEST_F(AppCommandsTest, TheSplashIsOnTheScreenWhileTheStartUpPlantLoads)
{
    // Long enough that only a key or a click could take it away.
    RegistryFolder::set(RegLayer::User, kProductKey, RegValue::fromDWord(QStringLiteral("SplashTime"), 600000));
    struct AtLoad {
        bool loaded = false;
        bool splashShown = false;
        bool splashPainted = false;
        bool frameVisible = true;
    };
    // Shared: the document tells of its close too, after the test's own variables are gone.
    const auto atLoad = std::make_shared<AtLoad>();
    app.SetFrameFactory([this, atLoad](CNorviDoc& document) {
        frame = new CMainFrame(document, app.GetUserRights(), app.GetAppSettings());
        // The end of the open, before any event has been let through since.
        QObject::connect(&document, &CNorviDoc::documentChanged, frame, [this, atLoad] {
            // Only the first change is recorded; later ones, such as the close, return at once.
            if (atLoad->loaded)
                return;
            atLoad->loaded = true;
            const CSplashWnd* splash = CSplashWnd::Current();
            // Shown means visible, with a native window that is exposed on the screen.
            atLoad->splashShown = splash && splash->isVisible() && splash->windowHandle()
                                  && splash->windowHandle()->isExposed();
            // Painted means the splash has a bitmap to draw.
            atLoad->splashPainted = splash && !splash->GetBitmap().isNull();
            atLoad->frameVisible = frame->isVisible();
        });
        return CNorviApp::FrameParts{frame, frame, frame};
    });
    ASSERT_TRUE(app.InitInstance({demo.plant()}));
    ASSERT_TRUE(atLoad->loaded);
    EXPECT_TRUE(atLoad->splashShown);
    EXPECT_TRUE(atLoad->splashPainted);
    EXPECT_FALSE(atLoad->frameVisible);
    // Then the main window comes, under the splash until it goes.
    EXPECT_TRUE(frame->isVisible());
    ASSERT_NE(CSplashWnd::Current(), nullptr);
    EXPECT_TRUE(CSplashWnd::Current()->isVisible());
}

TEST_F(AppCommandsTest, APlantFileDroppedOnTheMainWindowOpensAsFileOpenWould)
{
    ASSERT_TRUE(app.InitInstance({QStringLiteral("/nologo"), demo.plant()}));
    const QString second = demo.path(QStringLiteral("Zweite.cfg"));
    ASSERT_TRUE(QFile::copy(demo.plant(), second));
    // Drops land in the middle of the frame.
    const QPointF centre = QRectF(frame->rect()).center();
    // Enter and drop, as a drag from a file manager delivers them; true when the window took it.
    const auto drop = [&](const QList<QUrl>& urls) {
        QMimeData data;
        data.setUrls(urls);
        QDragEnterEvent enter(centre.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(frame, &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent dropped(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(frame, &dropped);
        return dropped.isAccepted();
    };

    // Links to elsewhere are not taken.
    EXPECT_FALSE(drop({QUrl(QStringLiteral("https://example.com/Anlage.cfg"))}));

    ASSERT_TRUE(drop({QUrl::fromLocalFile(second)}));
    // The open runs after the drop returns, so the test waits for the path to change.
    ASSERT_TRUE(WaitUntil([&] { return app.GetDocument()->GetPathName() == second; }));
    EXPECT_TRUE(app.GetDocument()->IsOpen());
    EXPECT_EQ(app.GetRecentFiles().value(0), second);
    EXPECT_TRUE(boxes.boxes().empty());

    // A file the document refuses says why and leaves the open plant as it was.
    ASSERT_TRUE(drop({QUrl::fromLocalFile(demo.path(QStringLiteral("Liste.txt")))}));
    ASSERT_TRUE(WaitUntil([&] { return !boxes.boxes().empty(); }));
    // The same resource text 114 that the refused recent file reports.
    EXPECT_EQ(boxes.boxes().at(0).text, ResourceSource::module().string(114));
    EXPECT_EQ(app.GetDocument()->GetPathName(), second);
    EXPECT_TRUE(app.GetDocument()->IsOpen());
}

TEST_F(AppCommandsTest, ThePlantsCaptionIsInTheTitleFromTheStart)
{
    const struct {
        const char* name;
        QByteArray lines;
        QString title;
    } cases[] = {
        {"caption", "Caption=Halle 3\r\n", QStringLiteral("Norvi Halle 3")},
        {"caption without the application's name", "ShowAppName=0\r\nCaption=Halle 3\r\n", QStringLiteral("Halle 3")},
        {"no caption", "", QStringLiteral("Norvi Demo.cfg")},
    };
    // The original bytes are read once, and each case writes its lines into a fresh copy of them.
    const QByteArray plant = readFile(demo.plant());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // As the plant settings leave the file, read by a program started afresh.
        QByteArray text = plant;
        // The case's lines are inserted right after the [global] header.
        text.replace("[global]\r\n", "[global]\r\n" + c.lines);
        writeFile(demo.plant(), text);
        // A new app per case reads the plant file as a fresh start would.
        CNorviApp started;
        CMainFrame* made = nullptr;
        started.SetFrameFactory([&made, &started](CNorviDoc& document) {
            made = new CMainFrame(document, started.GetUserRights(), started.GetAppSettings());
            return CNorviApp::FrameParts{made, made, made};
        });
        started.SetProductInfoFile(demo.productInfo("Version=3.1.0\r\n"));
        ASSERT_TRUE(started.InitInstance({QStringLiteral("/nologo"), demo.plant()}));
        // The title may be set only after events run, so the test waits for it.
        EXPECT_TRUE(WaitUntil([&] { return made->windowTitle() == c.title; })) << made->windowTitle().toStdString();
        started.ExitInstance();
    }
}

// Two pages with a line of text each.
class TwoPageReport : public CPrintViewBase {
public:
    // Sets the report to two pages.
    void PrepareHeader(CPrintInfo* info) override { info->SetMaxPage(2); }
    void PrintPageContent(QPainter* dc, CPrintInfo* info, CPrintPage*) override
    {
        // Draws "Seite N" 100 units in from the top-left of the drawing area.
        dc->drawText(info->rectDraw.adjusted(100, 100, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                     QStringLiteral("Seite %1").arg(info->currentPage));
    }
};

// The page boxes of a PDF file, in points.
std::vector<QSizeF> pdfPageBoxes(const QString& file)
{
    std::vector<QSizeF> boxes;
    const QString text = QString::fromLatin1(readFile(file));
    static const QRegularExpression box(QStringLiteral(R"(/MediaBox\s*\[\s*0\s+0\s+([\d.]+)\s+([\d.]+)\s*\])"));
    for (auto it = box.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        boxes.emplace_back(m.captured(1).toDouble(), m.captured(2).toDouble());
    }
    return boxes;
}

TEST_F(AppCommandsTest, AReportPrintedAfterThePrinterSetUpUsesItsPaperAndFile)
{
    // The application-wide printer, shared with every later test.
    QPrinter& printer = CPrintViewBase::ApplicationPrinter();
    // The application's printer outlives the test: it gets back what it had.
    struct Restore {
        // Declared first, so the other member initializers can already read the printer's current
        // format, file and layout.
        QPrinter& printer;
        QPrinter::OutputFormat format = printer.outputFormat();
        QString file = printer.outputFileName();
        QPageLayout layout = printer.pageLayout();
        // Clears the dialog hook and puts back the format, file and layout captured at the start.
        ~Restore()
        {
            CPrintViewBase::SetPrintDialogHook({});
            printer.setOutputFormat(format);
            printer.setOutputFileName(file);
            printer.setPageLayout(layout);
        }
    } restore{printer};
    // Starting from A4 gives the checks after Cancel and after the refused accept a known paper to
    // compare with.
    printer.setPageSize(QPageSize(QPageSize::A4));
    ASSERT_TRUE(app.InitInstance({QStringLiteral("/nologo"), demo.plant()}));
    const QString file = demo.path(QStringLiteral("Bericht.pdf"));
    // Picks the PDF entry, the paper by its size id, landscape orientation and the file name.
    const auto choose = [](CPrinterSetupDlg& d, const QString& pdf, QPageSize::PageSizeId paper) {
        d.GetPrinterCombo()->setCurrentIndex(d.GetPrinterCombo()->findText(CPrinterSetupDlg::PdfEntry()));
        d.GetPaperCombo()->setCurrentIndex(d.GetPaperCombo()->findData(int(paper)));
        d.GetLandscapeButton()->setChecked(true);
        d.GetFileEdit()->setText(pdf);
    };

    {
        // Cancel changes nothing.
        OnModal<CPrinterSetupDlg> setup([&](CPrinterSetupDlg& d) {
            // A3 is chosen and then dropped, so A4 stays.
            choose(d, demo.path(QStringLiteral("Nie.pdf")), QPageSize::A3);
            d.reject();
        });
        EXPECT_TRUE(frame->RunCommand(cmd::ID_FILE_PRINT_SETUP));
        EXPECT_TRUE(setup.ran());
        EXPECT_EQ(printer.pageLayout().pageSize().id(), QPageSize::A4);
    }
    {
        // A PDF file needs a name: the dialog says so and stays.
        bool stayedOpen = false;
        OnModal<CPrinterSetupDlg> setup([&](CPrinterSetupDlg& d) {
            // The empty file name makes accept fail with a box; the dialog is still visible
            // afterwards, and reject then closes it.
            choose(d, QString(), QPageSize::A3);
            d.accept();
            stayedOpen = d.isVisible();
            d.reject();
        });
        EXPECT_TRUE(frame->RunCommand(cmd::ID_FILE_PRINT_SETUP));
        EXPECT_TRUE(stayedOpen);
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes().at(0).text, QStringLiteral("Bitte geben Sie den Namen der PDF-Datei an."));
        EXPECT_EQ(printer.pageLayout().pageSize().id(), QPageSize::A4);
        boxes.clear();
    }
    {
        OnModal<CPrinterSetupDlg> setup([&](CPrinterSetupDlg& d) {
            // With no system printers, the PDF entry is the only choice and a note explains why.
            if (CPrinterSetupDlg::SystemPrinters().isEmpty()) {
                // Nothing but the PDF file to offer, and the dialog says why.
                EXPECT_EQ(d.GetPrinterCombo()->count(), 1);
                EXPECT_EQ(d.GetPrinterCombo()->currentText(), CPrinterSetupDlg::PdfEntry());
                EXPECT_FALSE(d.GetNoteLabel()->isHidden());
                EXPECT_TRUE(d.GetNoteLabel()->text().contains(QStringLiteral("PDF-Datei")));
            }
            choose(d, file, QPageSize::A5);
            d.accept();
        });
        EXPECT_TRUE(frame->RunCommand(cmd::ID_FILE_PRINT_SETUP));
        EXPECT_TRUE(setup.ran());
    }
    // After accept, the printer writes PDF to the chosen file.
    EXPECT_EQ(printer.outputFormat(), QPrinter::PdfFormat);
    EXPECT_EQ(printer.outputFileName(), file);

    // The hook answers the print dialog with true, so PrintDirect prints without it.
    CPrintViewBase::SetPrintDialogHook([](QPrinter&, CPrintInfo&) { return true; });
    TwoPageReport report;
    ASSERT_TRUE(report.PrintDirect());
    const std::vector<QSizeF> pages = pdfPageBoxes(file);
    // Two boxes, one for each page of the report.
    ASSERT_EQ(pages.size(), 2u);
    // A5; the report prints upright whatever the set-up's orientation.
    const QSizeF a5 = QPageSize(QPageSize::A5).size(QPageSize::Point);
    for (const QSizeF& page : pages) {
        EXPECT_NEAR(page.width(), a5.width(), 1.0);
        EXPECT_NEAR(page.height(), a5.height(), 1.0);
    }
    // The next report starts from the set-up's choice again.
    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
    EXPECT_EQ(printer.pageLayout().pageSize().id(), QPageSize::A5);
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(AppCommandsTest, QtsOwnTextsAreGerman)
{
    // Started with /Automation only, without a plant file.
    ASSERT_TRUE(app.InitInstance({QStringLiteral("/Automation")}));
    // Qt's own texts come back in German.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Abbrechen"));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes"), QStringLiteral("&Ja"));
}

} // namespace
} // namespace nb::test
