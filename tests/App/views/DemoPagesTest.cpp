// The pages of the demonstration installation in the views: every picture is found, every kind
// of window appears, and the sensor pages list their values. With NB_VISUAL_SCREENSHOT set, the
// default page (or page NB_VISUAL_PAGE) is saved there as a picture, with a few words set as the
// polling would set them.
#include "RecordingMessageService.h"
#include "ReaderTestSupport.h"
#include "SensorListCtrl.h"
#include "SensorView.h"
#include "VisualBitmapListWindow.h"
#include "VisualBitmapWindow.h"
#include "VisualButtonWindow.h"
#include "VisualValueWindow.h"
#include "VisualView.h"
#include "ViewsTestSupport.h"
#include "tree/BasePlant.h"
#include "tree/BaseTool.h"
#include "visual/BaseView.h"
#include "visual/VisualWndButtonErrorList.h"
#include "visual/VisualWndButtonOpenView.h"

#include <QDirIterator>

#include <set>
#include <string>

using namespace nb;
using namespace nb::test;

namespace {

// NB_TEST_FIXTURES is a string literal, joined with the relative path at compile time.
const QString demoFolder = QStringLiteral(NB_TEST_FIXTURES "/../../demo");

// The parameter is the plant file's name in the demo folder, and each value runs as its own
// instance.
class DemoPagesTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        QFile plantFile(demoFolder + u'/' + QLatin1String(GetParam()));
        ASSERT_TRUE(plantFile.open(QIODevice::ReadOnly));
        // PlantFolder is built from the plant file's bytes. The whole demo tree is then copied
        // into its folder under the same relative paths, so the pictures the pages name are found
        // there.
        folder = std::make_unique<PlantFolder>(plantFile.readAll());
        QDirIterator it(demoFolder, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString source = it.next();
            const QString relative = QDir(demoFolder).relativeFilePath(source);
            // The subfolder is created before write stores the file in it.
            QDir().mkpath(QFileInfo(folder->folder() + u'/' + relative).path());
            QFile in(source);
            ASSERT_TRUE(in.open(QIODevice::ReadOnly));
            folder->write(relative, in.readAll());
        }
        // load returns a list of problems, and an empty list is required.
        ASSERT_EQ(folder->load(plant), QStringList());
        const QString pictures = folder->folder();
        // The picture folder is captured by value, but the plant is reached through this, so the
        // context is usable only while the fixture lives.
        context.pictureFolder = [pictures] { return pictures; };
        context.plant = [this] { return &plant; };
    }

    std::vector<CBaseView*> pagesOfType(int type)
    {
        std::vector<CBaseView*> pages;
        // Scans view numbers 1 to 99. Numbers that are not found, nodes that are not CBaseView and
        // pages of another type are skipped.
        for (uint16_t number = 1; number < 100; ++number)
            if (CBaseNode* const* node = plant.GetViews().Find(number))
                if (auto* page = dynamic_cast<CBaseView*>(*node); page && page->GetType() == type)
                    pages.push_back(page);
        return pages;
    }

    void setWord(int device, int word, uint16_t value)
    {
        // Every tool with the given device number gets the value under its own lock, and word w is
        // stored at 900 + w.
        for (int i = 0; i < plant.GetTools().GetCount(); ++i) {
            CBaseTool* tool = plant.GetTools().GetTool(i);
            if (tool->GetDeviceNr() == device) {
                SingleLock lock(tool->GetLock());
                tool->SetWord(900 + word, value);
            }
        }
    }

    std::unique_ptr<PlantFolder> folder;
    CBasePlant plant;
    VisualViewContext context;
};

TEST_P(DemoPagesTest, EveryPicturePageShowsWithAllItsWindows)
{
    RecordingMessageService messages;
    ScopedMessageService inForce(&messages);
    const std::vector<CBaseView*> pages = pagesOfType(CBaseView::VIEW_TYPE_PAGE);
    ASSERT_GE(pages.size(), 3u);
    std::set<std::string> kinds;
    for (CBaseView* page : pages) {
        SCOPED_TRACE(page->GetNumber());
        // Each page gets a fresh 640 x 480 view. Binding with HINT_BIND_VIEW must create one
        // window per item, each with a size and lying inside the view.
        CVisualView view(context);
        view.resize(640, 480);
        view.OnUpdate(CVisualView::HINT_BIND_VIEW, page);
        EXPECT_EQ(view.GetWindowCount(), page->GetItems().GetCount());
        for (int i = 0; i < view.GetWindowCount(); ++i) {
            CVisualWindow* window = view.GetWindow(i);
            ASSERT_NE(window, nullptr);
            EXPECT_FALSE(window->size().isEmpty()) << i;
            EXPECT_TRUE(view.rect().contains(window->geometry())) << i;
            // The first matching kind counts. Buttons are told apart by the type of their item,
            // not of their window.
            if (dynamic_cast<CVisualBitmapListWindow*>(window))
                kinds.insert("bitmap list");
            else if (dynamic_cast<CVisualBitmapWindow*>(window))
                kinds.insert("bitmap");
            else if (dynamic_cast<CVisualValueWindow*>(window))
                kinds.insert("value");
            else if (dynamic_cast<CVisualWndButtonErrorList*>(&window->GetItem()))
                kinds.insert("alarms button");
            else if (dynamic_cast<CVisualWndButtonOpenView*>(&window->GetItem()))
                kinds.insert("page button");
        }
    }
    // All five kinds must appear across the pages taken together.
    EXPECT_EQ(kinds, (std::set<std::string>{"alarms button", "bitmap", "bitmap list", "page button", "value"}));
    // The streamed message is evaluated only when the check fails, so front() is called only on a
    // non-empty list.
    EXPECT_TRUE(messages.boxes().empty()) << messages.boxes().front().text.toStdString();
}

TEST_P(DemoPagesTest, SensorPagesListTheirValues)
{
    const std::vector<CBaseView*> pages = pagesOfType(CBaseView::VIEW_TYPE_VALUES);
    ASSERT_GE(pages.size(), 1u);
    for (CBaseView* page : pages) {
        CSensorView view(context);
        view.resize(720, 500);
        // OnInitialUpdate runs before the page is bound, and the list must then hold one entry per
        // value of the page.
        view.OnInitialUpdate();
        view.OnUpdate(CVisualView::HINT_BIND_VIEW, page);
        EXPECT_GT(view.GetList()->GetCount(), 0);
        EXPECT_EQ(view.GetList()->GetCount(), page->GetValues().GetCount());
    }
}

TEST_P(DemoPagesTest, Screenshot)
{
    const QString target = qEnvironmentVariable("NB_VISUAL_SCREENSHOT");
    // Skips unless the variable names a target and the parameter is Demo.cfg.
    if (target.isEmpty() || QLatin1String(GetParam()) != QLatin1String("Demo.cfg"))
        GTEST_SKIP() << "NB_VISUAL_SCREENSHOT names no file";
    // Generator: speed, winding temperature, breaker on, energy, power, cos phi, fan stage 1.
    const std::pair<int, uint16_t> words[] = {{0, 1502}, {1, 784}, {2, 1}, {3, 2}, {4, 0x3A40}, {5, 412},
                                              {6, 1}, {7, 92}, {8, 0x0021}, {9, 1}, {10, 1}, {11, 0x0002},
                                              {12, 2}, {15, 0x0100}, {17, 125}, {19, 0x0001}, {22, 1}};
    // Each pair is a word index and its value, written to the tools of device 1.
    for (const auto& [word, value] : words)
        setWord(1, word, value);
    CVisualView view(context);
    view.resize(640, 400);
    // Without NB_VISUAL_PAGE, the page checked below is the one in place after OnInitialUpdate.
    view.OnInitialUpdate();
    // NB_VISUAL_PAGE: another page than the default one.
    if (const int number = qEnvironmentVariableIntValue("NB_VISUAL_PAGE"); number > 0) {
        CBaseNode* const* node = plant.GetViews().Find(uint16_t(number));
        ASSERT_NE(node, nullptr);
        view.OnUpdate(CVisualView::HINT_BIND_VIEW, dynamic_cast<CBaseView*>(*node));
    }
    ASSERT_NE(view.GetPage(), nullptr);
    // The refresh comes after the words are set, so the windows show them when grabbed.
    view.OnUpdate(CVisualView::HINT_REFRESH, nullptr);
    ASSERT_TRUE(Grab(view).save(target));
    const QString sensorTarget = qEnvironmentVariable("NB_SENSOR_SCREENSHOT");
    if (!sensorTarget.isEmpty()) {
        CSensorView sensor(context);
        sensor.resize(720, 500);
        sensor.OnInitialUpdate();
        // The sensor picture shows the first values page found.
        sensor.OnUpdate(CVisualView::HINT_BIND_VIEW, pagesOfType(CBaseView::VIEW_TYPE_VALUES).front());
        ASSERT_TRUE(Grab(sensor).save(sensorTarget));
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, DemoPagesTest, ::testing::Values("Demo.cfg", "DemoIni.cfg"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             // The instance names are Version2 for Demo.cfg and Ini for any other
                             // parameter.
                             return std::string(info.param) == "Demo.cfg" ? std::string("Version2") : std::string("Ini");
                         });

} // namespace
