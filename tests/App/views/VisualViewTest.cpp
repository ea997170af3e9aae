// The visualization view: the logo without a page, binding and letting go of pages, and the
// refresh that repaints exactly the windows whose values changed.
#include "PictureCache.h"
#include "RecordingMessageService.h"
#include "ResourceSource.h"
#include "VisualBitmapWindowAccess.h"
#include "VisualTestSupport.h"
#include "VisualView.h"
#include "ViewsTestSupport.h"
#include "WaitUntil.h"
#include "alarms/AlarmManager.h"
#include "readers/LoadLimits.h"
#include "tree/BasePlant.h"
#include "visual/BaseVValueFehler.h"
#include "visual/BaseView.h"
#include "visual/VisualLoadContext.h"
#include "visual/VisualTypes.h"
#include "visual/VisualWndBitmap.h"
#include "visual/VisualWndButtonOpenView.h"
#include "visual/VisualWndValue.h"

#include <QPointer>

#include <memory>
#include <stdexcept>

using namespace nb;
using namespace nb::test;

namespace {

class VisualViewTest : public ::testing::Test, protected PlantTextFormat, protected VisualTool {
protected:
    VisualViewTest()
    {
        // The folder is copied into the lambda when the fixture is constructed, so later calls
        // return that path.
        const QString folder = settings.folder();
        context.pictureFolder = [folder] { return folder; };
        context.plant = [this] { return &plant; };
        // Every request posted through context is collected in requests, in posting order.
        requests.attach(context);
    }
    // The destructor body runs before any member is destroyed, so the alarms are cleared while the
    // plant and the context still exist.
    ~VisualViewTest() override { alarms.RemoveAll(); }

    // A page of the plant with a value window on each of the given words (0 .. 7 of the status
    // block), side by side in rows.
    CBaseView* addPage(uint16_t number, std::initializer_list<int> words)
    {
        auto* page = new CBaseView(number);
        // Storing the page under its number lets lookups through the plant, such as the default
        // page, find it.
        plant.GetViews().SetAt(number, page);
        int row = 0;
        for (int word : words) {
            auto item = std::make_unique<CVisualWndValue>(make(VISUAL_UNSI, word, "\"Wert 0000 x\", 1"));
            // The second field steps by 24 for each window: 10, 34, 58 and so on.
            item->ParseGeometry(QStringLiteral("10;%1;200;60;30;20").arg(10 + 24 * row++), loadContext);
            page->AddItem(std::move(item));
        }
        return page;
    }

    CVisualWindow* windowOf(const CVisualView& view, int index) { return view.GetWindow(index); }

    CBasePlant plant;
    CAlarmManager alarms;
    VisualLoadContext loadContext;
    VisualViewContext context;
    PostedRequests requests;
};

TEST_F(VisualViewTest, WithoutAPageTheLogoOfTheResourcesIsCentred)
{
    // The reference logo is read from the module's bitmaps folder under the number IDB_LOGO.
    const QImage logo(ResourceSource::module().filePath(QStringLiteral("bitmaps"), QString::number(CVisualView::IDB_LOGO)));
    ASSERT_FALSE(logo.isNull());
    CVisualView view(context);
    view.resize(600, 400);
    EXPECT_FALSE(view.IsLogoFromFile());
    EXPECT_EQ(view.GetLogoSize(), logo.size());
    const QImage image = Grab(view);
    // The logo is centred by integer halving of the free space. A 200 × 100 logo in this 600 × 400
    // view would start at 200, 150.
    const int x = (600 - logo.width()) / 2;
    const int y = (400 - logo.height()) / 2;
    for (const QPoint p : {QPoint(0, 0), QPoint(logo.width() / 2, logo.height() / 2), QPoint(logo.width() - 1, logo.height() - 1)})
        EXPECT_EQ(PixelAt(image, x + p.x(), y + p.y()), logo.pixelColor(p)) << p.x() << "," << p.y();
    // The view's corner shows the Window colour, so the logo does not fill the view.
    EXPECT_EQ(PixelAt(image, 0, 0), view.palette().color(QPalette::Window));
    EXPECT_EQ(view.cursor().shape(), Qt::ArrowCursor);
}

TEST_F(VisualViewTest, LogoBitmapFileFromTheProgramFolderOrSilentlyTheResource)
{
    const QString folder = settings.folder() + QStringLiteral("/program/");
    WriteBitmap(folder + QStringLiteral("Firmen Logo.bmp"), 30, 20, Qt::red);
    QDir().mkpath(folder);
    QFile text(folder + QStringLiteral("text.bmp"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("no bitmap");
    text.close();

    RecordingMessageService messages;
    ScopedMessageService inForce(&messages);
    context.programFolder = folder;
    // The cases are: the real file, the same name in capitals, a missing file, a file that is not
    // a bitmap, and no name at all. The last three fall back to the resource logo.
    const std::pair<const char*, bool> cases[] = {{"Firmen Logo.bmp", true}, {"FIRMEN LOGO.BMP", true}, {"missing.bmp", false}, {"text.bmp", false}, {"", false}};
    for (const auto& [file, fromFile] : cases) {
        SCOPED_TRACE(file);
        context.logoFile = QString::fromUtf8(file);
        CVisualView view(context);
        view.resize(100, 80);
        EXPECT_EQ(view.IsLogoFromFile(), fromFile);
        if (fromFile) {
            EXPECT_EQ(view.GetLogoSize(), QSize(30, 20));
            const QImage image = Grab(view);
            // A 30 × 20 logo in a 100 × 80 view starts at (100 − 30) / 2 = 35 and (80 − 20) / 2 =
            // 30. It ends at 64, 49, and 34, 29 lies just outside.
            EXPECT_EQ(PixelAt(image, 35, 30), QColor(Qt::red));
            EXPECT_EQ(PixelAt(image, 64, 49), QColor(Qt::red));
            EXPECT_NE(PixelAt(image, 34, 29), QColor(Qt::red));
        } else {
            EXPECT_FALSE(view.GetLogoSize().isEmpty());
        }
    }
    // The fallback to the resource logo shows no message box in any case.
    EXPECT_TRUE(messages.boxes().empty());
}

TEST_F(VisualViewTest, BindingShowsTheBackgroundAndMakesTheWindows)
{
    WriteBitmap(settings.folder() + QStringLiteral("/Bilder/Hinter grund.bmp"), 300, 200, Qt::green);
    CBaseView* page = addPage(1, {0, 1});
    page->GetPicture().SetFileName(QStringLiteral("Bilder\\Hinter grund.bmp"));
    // With −1 for width and height the picture keeps its own 300 × 200 size at 20, 30, as the
    // green at 319, 229 and the window colour at 320, 230 show.
    page->GetPicture().SetRect(20, 30, -1, -1);
    auto button = std::make_unique<CVisualWndButtonOpenView>(2);
    button->ParseGeometry(QStringLiteral("250;150;80;24"), loadContext);
    page->AddItem(std::move(button));

    CVisualView view(context);
    view.resize(600, 400);
    view.OnUpdate(CVisualView::HINT_BIND_VIEW, page);
    EXPECT_EQ(view.GetPage(), page);
    ASSERT_EQ(view.GetWindowCount(), 3);
    ASSERT_EQ(view.GetWindowList().GetCount(), 3);
    for (int i = 0; i < 3; ++i) {
        // The view's window list holds the page's own item pointers, one window per item, in item
        // order.
        EXPECT_EQ(view.GetWindowList().GetAt(i), page->GetItems().GetAt(i));
        EXPECT_EQ(&windowOf(view, i)->GetItem(), page->GetItems().GetAt(i));
        EXPECT_EQ(windowOf(view, i)->parentWidget(), &view);
        EXPECT_FALSE(windowOf(view, i)->isHidden());
    }
    EXPECT_EQ(windowOf(view, 2)->geometry(), QRect(250, 150, 80, 24));

    const QImage image = Grab(view);
    const QColor window = view.palette().color(QPalette::Window);
    EXPECT_EQ(PixelAt(image, 19, 31), window);
    EXPECT_EQ(PixelAt(image, 20, 30), QColor(Qt::green));
    EXPECT_EQ(PixelAt(image, 319, 229), QColor(Qt::green));
    EXPECT_EQ(PixelAt(image, 320, 230), window);
    // The windows lie on the picture.
    EXPECT_EQ(PixelAt(image, 10, 10), QColor(0x80, 0x80, 0x80));
    EXPECT_EQ(PixelAt(image, 250, 150), QColor(Qt::white));

    // A click on the view itself, beside or on the background, asks nothing; a click on the
    // button asks for its page.
    ClickAt(view, QPoint(500, 350));
    ClickAt(view, QPoint(100, 200));
    // Processing events first lets any queued post arrive, so the emptiness check also covers
    // posts that happen late.
    QApplication::processEvents();
    EXPECT_TRUE(requests.requests.empty());
    ClickAt(*windowOf(view, 2), QPoint(40, 12));
    // The button's request arrives asynchronously, hence the wait.
    EXPECT_TRUE(WaitUntil([&] { return !requests.requests.empty(); }));
}

TEST_F(VisualViewTest, ABackgroundThatCannotBeReadShowsNone)
{
    RecordingMessageService messages;
    ScopedMessageService inForce(&messages);
    CBaseView* page = addPage(1, {0});
    page->GetPicture().SetFileName(QStringLiteral("Bilder\\fehlt.bmp"));
    page->GetPicture().SetRect(0, 0, -1, -1);
    CVisualView view(context);
    view.resize(300, 200);
    view.OnUpdate(CVisualView::HINT_BIND_VIEW, page);
    // A background that cannot be read still leaves the item's window in place. Only the picture
    // is missing.
    EXPECT_EQ(view.GetWindowCount(), 1);
    const QImage image = Grab(view);
    EXPECT_EQ(PixelAt(image, 250, 150), view.palette().color(QPalette::Window));
    // The bitmap tells which file it could not open.
    ASSERT_EQ(messages.boxes().size(), 1u);
    EXPECT_TRUE(messages.boxes()[0].text.contains(QStringLiteral("fehlt.bmp")));
}

// A page of two-picture windows in a row, each showing its file as both its pictures.
CBaseView* addPictureWindows(CBasePlant& plant, VisualTool& tool, const VisualLoadContext& load, uint16_t number,
                             const QStringList& files)
{
    auto* page = new CBaseView(number);
    plant.GetViews().SetAt(number, page);
    int x = 10;
    for (const QString& file : files) {
        auto item = std::make_unique<CVisualWndBitmap>(tool.make(VISUAL_BILD, 0, "H'0001, H'0002"));
        // Windows are placed 30 apart at x = 10, 40, 70 and so on. The same file is given for both
        // pictures.
        item->ParseGeometry(QStringLiteral("%1;10;%2;%2").arg(x).arg(file), load);
        x += 30;
        page->AddItem(std::move(item));
    }
    return page;
}

TEST_F(VisualViewTest, WindowsOnOnePictureShareOneDecodedCopyWhileThePageIsBound)
{
    WriteBitmap(settings.folder() + QStringLiteral("/Bilder/Lampe.bmp"), 25, 20, Qt::red);
    // The page names the file in capitals while it was written in mixed case, so matching the file
    // name ignores case.
    CBaseView* page = addPictureWindows(plant, *this, loadContext, 1, QStringList(8, QStringLiteral("Bilder\\LAMPE.BMP")));
    const CPictureCache& cache = CPictureCache::instance();
    const int64_t heldBefore = cache.GetHeldBytes();

    CVisualView view(context);
    view.resize(400, 100);
    view.OnUpdate(CVisualView::HINT_BIND_VIEW, page);
    ASSERT_EQ(view.GetWindowCount(), 8);
    const CDib* shared = nullptr;
    for (int i = 0; i < 8; ++i) {
        auto* window = dynamic_cast<CVisualBitmapWindow*>(windowOf(view, i));
        ASSERT_NE(window, nullptr);
        // Each window takes the size of its picture.
        EXPECT_EQ(window->size(), QSize(25, 20));
        if (!shared)
            shared = &VisualBitmapWindowAccess::PictureA(*window).GetDib();
        EXPECT_EQ(&VisualBitmapWindowAccess::PictureA(*window).GetDib(), shared) << i;
        EXPECT_EQ(&VisualBitmapWindowAccess::PictureB(*window).GetDib(), shared) << i;
    }
    // Eight windows cost what one costs.
    EXPECT_EQ(cache.GetHeldBytes() - heldBefore, 25 * 4 * 20);
    const QImage image = Grab(view);
    // The last window starts at x = 10 + 30 × 7 = 220. So 244, 29 is the bottom-right pixel of its
    // 25 × 20 picture.
    EXPECT_EQ(PixelAt(image, 10 + 30 * 7 + 24, 29), QColor(Qt::red));

    view.OnUpdate(CVisualView::HINT_UNBIND, nullptr);
    // Unbinding gives back everything the page's windows held in the cache.
    EXPECT_EQ(cache.GetHeldBytes(), heldBefore);
}

TEST_F(VisualViewTest, APictureOverTheBoundsIsNotShownAndSaidOnce)
{
    RecordingMessageService messages;
    ScopedMessageService inForce(&messages);
    const QString folder = settings.folder();
    WriteBitmap(folder + QStringLiteral("/Bilder/gross.bmp"), 100, 50, Qt::red); // 20,000 bytes decoded
    WriteBitmap(folder + QStringLiteral("/Bilder/eins.bmp"), 50, 50, Qt::green); // 10,000
    WriteBitmap(folder + QStringLiteral("/Bilder/zwei.bmp"), 60, 50, Qt::blue); // 12,000
    LoadLimits limits;
    limits.pictureBytes = 15000;
    // The total limit is measured from what the cache already holds, so pictures left over from
    // other tests do not shift it.
    limits.shownPictureBytes = CPictureCache::instance().GetHeldBytes() + 20000;
    ScopedLoadLimits inForceLimits(limits);

    // The page of the picture too large, then a page of two pictures that do not fit together.
    CBaseView* large = addPictureWindows(plant, *this, loadContext, 1, QStringList(8, QStringLiteral("Bilder\\gross.bmp")));
    CBaseView* two = addPictureWindows(plant, *this, loadContext, 2,
                                       QStringList(4, QStringLiteral("Bilder\\eins.bmp"))
                                           + QStringList(4, QStringLiteral("Bilder\\zwei.bmp")));

    CVisualView view(context);
    view.resize(400, 100);
    // Each page is bound twice, yet each page's problem is reported in one box, as the three-box
    // count below shows.
    for (int bind = 0; bind < 2; ++bind) {
        // The 20000 decoded bytes of gross.bmp exceed the 15000 per-picture limit, so all eight
        // windows stay at 0 × 0.
        view.OnUpdate(CVisualView::HINT_BIND_VIEW, large);
        ASSERT_EQ(view.GetWindowCount(), 8);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(windowOf(view, i)->size(), QSize(0, 0));
        // eins.bmp's 10000 bytes fit under both limits. zwei.bmp's 12000 fit under the per-picture
        // limit, but 10000 + 12000 = 22000 exceeds the total of 20000, so windows 4 to 7 stay
        // empty.
        view.OnUpdate(CVisualView::HINT_BIND_VIEW, two);
        ASSERT_EQ(view.GetWindowCount(), 8);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(windowOf(view, i)->size(), QSize(50, 50));
        for (int i = 4; i < 8; ++i)
            EXPECT_EQ(windowOf(view, i)->size(), QSize(0, 0));
    }
    // A page of many pictures too large says the first few and how many more, in one box.
    QStringList many;
    for (int i = 0; i < 12; ++i) {
        WriteBitmap(folder + QStringLiteral("/Bilder/viele%1.bmp").arg(i), 100, 50, Qt::red);
        many.append(QStringLiteral("Bilder\\viele%1.bmp").arg(i));
    }
    view.OnUpdate(CVisualView::HINT_BIND_VIEW, addPictureWindows(plant, *this, loadContext, 3, many));
    ASSERT_EQ(view.GetWindowCount(), 12);

    const QString path = folder + QStringLiteral("/Bilder/");
    ASSERT_EQ(messages.boxes().size(), 3u);
    const QStringList lines = messages.boxes()[2].text.split(u'\n');
    // The box lists the first ten pictures, one per line, and an eleventh line counts the
    // remaining 12 − 10 = 2.
    ASSERT_EQ(lines.size(), 11);
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(lines[i].contains(QStringLiteral("viele%1.bmp braucht").arg(i))) << lines[i].toStdString();
    EXPECT_EQ(lines[10], QStringLiteral("[-149]: Weitere 2 Bilddateien werden nicht gezeigt"));
    EXPECT_EQ(messages.boxes()[0].text, QStringLiteral("[-147]: Die Bilddatei ") + path
                                            + QStringLiteral("gross.bmp braucht entpackt 20000 Bytes, mehr als 15000; sie wird nicht gezeigt"));
    EXPECT_EQ(messages.boxes()[1].text, QStringLiteral("[-148]: Die gezeigten Bilder brauchen zusammen mehr als %1 Bytes; die Bilddatei %2zwei.bmp wird nicht gezeigt")
                                            .arg(limits.shownPictureBytes)
                                            .arg(path));
}

// The messages of a page's pictures are said once the page is bound, in one box; a binding left
// by an exception says nothing while the stack unwinds.
TEST_F(VisualViewTest, PictureMessagesAreShownWhenTheBindingEndsNotWhileItUnwinds)
{
    RecordingMessageService messages;
    ScopedMessageService inForce(&messages);
    const QString folder = settings.folder();
    for (const char* name : {"gesammelt", "sofort", "verlassen"})
        WriteBitmap(folder + QStringLiteral("/Bilder/%1.bmp").arg(QLatin1String(name)), 100, 50, Qt::red);
    LoadLimits limits;
    limits.pictureBytes = 15000;
    ScopedLoadLimits inForceLimits(limits);

    // The same image object is reused for every load in this test.
    CPictureImage image;
    {
        CPictureImage::MessageBatch batch;
        EXPECT_FALSE(image.Load(QStringLiteral("Bilder\\gesammelt.bmp"), folder));
        // While a batch is alive, a failed load gathers its message instead of showing it.
        EXPECT_TRUE(messages.boxes().empty());
        batch.Show();
        ASSERT_EQ(messages.boxes().size(), 1u);
        EXPECT_TRUE(messages.boxes()[0].text.contains(QStringLiteral("gesammelt.bmp")));
        // Once shown, the batch gathers no more.
        EXPECT_FALSE(image.Load(QStringLiteral("Bilder\\sofort.bmp"), folder));
        ASSERT_EQ(messages.boxes().size(), 2u);
        EXPECT_TRUE(messages.boxes()[1].text.contains(QStringLiteral("sofort.bmp")));
    }
    // Leaving the scope of a batch that was already shown adds no box.
    EXPECT_EQ(messages.boxes().size(), 2u);

    try {
        CPictureImage::MessageBatch batch;
        EXPECT_FALSE(image.Load(QStringLiteral("Bilder\\verlassen.bmp"), folder));
        throw std::runtime_error("binding failed");
    } catch (const std::runtime_error&) {
    }
    // The batch destroyed during unwinding drops its gathered message, so the count stays at 2.
    EXPECT_EQ(messages.boxes().size(), 2u);
}

TEST_F(VisualViewTest, BindingTheSamePageAgainMakesNewWindows)
{
    CBaseView* page = addPage(1, {0, 1});
    CVisualView view(context);
    view.OnUpdate(CVisualView::HINT_BIND_VIEW, page);
    QPointer<CVisualWindow> first = windowOf(view, 0);
    ASSERT_TRUE(first);
    view.OnUpdate(CVisualView::HINT_BIND_VIEW, page);
    // Binding the same page again destroys the old windows, which the QPointer shows by becoming
    // null, and makes new ones. The page's items are left as they were.
    EXPECT_FALSE(first);
    EXPECT_EQ(view.GetWindowCount(), 2);
    EXPECT_EQ(page->GetItems().GetCount(), 2);

    // Binding no page clears both the page and the windows.
    view.OnUpdate(CVisualView::HINT_BIND_VIEW, nullptr);
    EXPECT_EQ(view.GetPage(), nullptr);
    EXPECT_EQ(view.GetWindowCount(), 0);
}

TEST_F(VisualViewTest, APageAtTheWindowLimitIsShownAndPaintedAndNoMoreWindowsAreMade)
{
    // As many windows as a page may hold, and a few beyond, piled on one another as a file can
    // place them: binding makes only the limit's windows, and painting them all finishes.
    const int limit = LoadLimits::Current().itemsPerPage;
    auto* page = new CBaseView(1);
    plant.GetViews().SetAt(1, page);
    for (int i = 0; i < limit + 5; ++i) {
        auto item = std::make_unique<CVisualWndValue>(make(VISUAL_UNSI, i % 8, "\"Wert 0000 x\", 1"));
        // The modulo places pile windows on top of one another within a small area, as a file may
        // do.
        item->ParseGeometry(QStringLiteral("%1;%2;200;60;30;20").arg(i % 40).arg(i % 300), loadContext);
        page->AddItem(std::move(item));
    }
    CVisualView view(context);
    view.resize(600, 400);
    view.OnUpdate(CVisualView::HINT_BIND_VIEW, page);
    // The items beyond the limit get no window, and the window list stops at the limit too.
    EXPECT_EQ(view.GetWindowCount(), limit);
    EXPECT_EQ(view.GetWindowList().GetCount(), limit);
    // Grabbing forces a paint of every window, and the test checks that this completes.
    const QImage image = Grab(view);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(PixelAt(image, 500, 350), view.palette().color(QPalette::Window));
    view.OnUpdate(CVisualView::HINT_UNBIND, nullptr);
    EXPECT_EQ(view.GetWindowCount(), 0);
}

TEST_F(VisualViewTest, UnbindLeavesTheLogoAndThePageItsItems)
{
    CBaseView* page = addPage(1, {0, 1, 2});
    CVisualView view(context);
    view.resize(600, 400);
    view.OnUpdate(CVisualView::HINT_BIND_VIEW, page);
    QPointer<CVisualWindow> window = windowOf(view, 0);
    view.OnUpdate(CVisualView::HINT_UNBIND, nullptr);
    EXPECT_EQ(view.GetPage(), nullptr);
    EXPECT_EQ(view.GetWindowCount(), 0);
    EXPECT_EQ(view.GetWindowList().GetCount(), 0);
    // Unbinding destroys the windows themselves, not only the view's references to them.
    EXPECT_FALSE(window);
    EXPECT_EQ(page->GetItems().GetCount(), 3);
    EXPECT_TRUE(view.findChildren<CVisualWindow*>().isEmpty());
    // A refresh without a page makes no windows again and shows the logo, not the old page.
    setWord(40, 99);
    // The word change gives the refresh something to report, yet without a page it makes no
    // windows.
    view.OnUpdate(CVisualView::HINT_REFRESH, nullptr);
    EXPECT_EQ(view.GetWindowCount(), 0);
    EXPECT_TRUE(view.findChildren<CVisualWindow*>().isEmpty());
    const QImage logo(ResourceSource::module().filePath(QStringLiteral("bitmaps"), QString::number(CVisualView::IDB_LOGO)));
    ASSERT_FALSE(logo.isNull());
    const QImage image = Grab(view);
    const QPoint centre((600 - logo.width()) / 2 + logo.width() / 2, (400 - logo.height()) / 2 + logo.height() / 2);
    EXPECT_EQ(PixelAt(image, centre.x(), centre.y()), logo.pixelColor(logo.width() / 2, logo.height() / 2));
}

TEST_F(VisualViewTest, TheInitialUpdateBindsTheDefaultPage)
{
    CBaseView* first = addPage(1, {0});
    CBaseView* second = addPage(4, {0, 1});
    // Page 9 was never added, so making it the default page binds no page.
    const std::pair<uint16_t, CBaseView*> cases[] = {{4, second}, {1, first}, {9, nullptr}};
    for (const auto& [defaultView, expected] : cases) {
        plant.SetDefaultView(defaultView);
        CVisualView view(context);
        view.OnInitialUpdate();
        EXPECT_EQ(view.GetPage(), expected) << defaultView;
    }
    // Without a default page hint 0 binds the page given with it.
    plant.SetDefaultView(9);
    CVisualView view(context);
    // With no page stored under the default number, this hint binds the page it is given.
    view.OnUpdate(CVisualView::HINT_BIND_DEFAULT_VIEW, first);
    EXPECT_EQ(view.GetPage(), first);
    // Without a plant: no page.
    context.plant = nullptr;
    CVisualView empty(context);
    empty.OnInitialUpdate();
    EXPECT_EQ(empty.GetPage(), nullptr);
}

TEST_F(VisualViewTest, RefreshRepaintsExactlyTheWindowsWhoseWordsChanged)
{
    // Windows 0..5 on words 0..5, window 6 on word 0 again.
    CBaseView* page = addPage(1, {0, 1, 2, 3, 4, 5, 0});
    QString rest = QStringLiteral("\"Keine St\xf6rung\", \"ST\xd6RUNG\", H'0002");
    auto button = CreateVisualButton(VISUAL_FELI, 0, rest, &loadContext);
    button->ParseGeometry(QStringLiteral("300;10;80;24"), loadContext);
    page->AddItem(std::move(button));
    // The Alarms setting points at an alarms folder under the settings folder, and that folder is
    // created before the alarms are used.
    settings.settings().WriteIniString(QStringLiteral("Alarms"), settings.folder() + QStringLiteral("/alarms/"),
                                       QStringLiteral("global"));
    QDir().mkpath(settings.folder() + QStringLiteral("/alarms"));
    context.alarms = &alarms;
    // This fault value reads word 7. Setting that word and calling UpdateAlarm raises or clears
    // the alarm that the button, window 7, is expected to repaint for.
    auto fault = make(VISUAL_FEHL, 7, "H'0001, \"Match\", \"\", 3, H'0002");
    auto& matching = dynamic_cast<CBaseVValueFehler&>(*fault);

    CVisualView view(context);
    view.resize(500, 300);
    view.OnUpdate(CVisualView::HINT_BIND_VIEW, page);
    view.show();
    const int count = view.GetWindowCount();
    ASSERT_EQ(count, 8);
    // The first refresh takes every value's state.
    view.OnUpdate(CVisualView::HINT_REFRESH, nullptr);
    // Waiting until every window has painted once, then processing events, keeps those first
    // paints out of the first round's counts.
    ASSERT_TRUE(WaitUntil([&] {
        for (int i = 0; i < count; ++i)
            if (windowOf(view, i)->GetPaintCount() == 0)
                return false;
        return true;
    }));
    QCoreApplication::processEvents();

    auto counts = [&] {
        std::vector<int> c;
        for (int i = 0; i < count; ++i)
            c.push_back(windowOf(view, i)->GetPaintCount());
        return c;
    };
    struct Round {
        std::vector<std::pair<int, uint16_t>> words; // status-block word, new value
        bool alarm;                                  // the button's alarm comes or goes
        std::vector<int> repainted;
    };
    // Round 1: words 0 and 3 change, and window 6 also reads word 0, so windows 0, 3 and 6
    // repaint. Round 2 writes word 3's current value again, so nothing repaints. Round 4 only
    // raises the alarm, so only the button repaints.
    const Round rounds[] = {
        {{{0, 7}, {3, 9}}, false, {0, 3, 6}},
        {{{3, 9}}, false, {}},
        {{{5, 1}, {2, 4}, {1, 8}}, false, {1, 2, 5}},
        {{}, true, {7}},
        {{{4, 2}}, true, {4, 7}},
    };
    bool alarmOn = false;
    for (const Round& round : rounds) {
        const std::vector<int> before = counts();
        for (const auto& [word, value] : round.words)
            setWord(40 + word, value);
        if (round.alarm) {
            alarmOn = !alarmOn;
            setWord(47, alarmOn ? 1 : 0);
            matching.UpdateAlarm(alarms);
        }
        view.OnUpdate(CVisualView::HINT_REFRESH, nullptr);
        // A round that changes nothing is followed by one that does, so there is a paint to wait for.
        if (round.repainted.empty()) {
            // Word 4 is set from window 4's paint count plus 100, a value meant to differ from its
            // current one. Only window 4 is then expected to repaint, and any paint caused by the
            // unchanged round would show up as an extra count.
            setWord(40 + 4, uint16_t(counts()[4] + 100));
            view.OnUpdate(CVisualView::HINT_REFRESH, nullptr);
        }
        const std::vector<int> expected = round.repainted.empty() ? std::vector<int>{4} : round.repainted;
        ASSERT_TRUE(WaitUntil([&] {
            for (int i : expected)
                if (windowOf(view, i)->GetPaintCount() == before[size_t(i)])
                    return false;
            return true;
        }));
        // Extra events are processed after the wait, so stray repaints can land before the counts
        // are compared.
        QCoreApplication::processEvents();
        const std::vector<int> after = counts();
        for (int i = 0; i < count; ++i) {
            const bool repainted = std::find(expected.begin(), expected.end(), i) != expected.end();
            // Each expected window must have painted exactly once more, and every other window not
            // at all.
            EXPECT_EQ(after[size_t(i)], before[size_t(i)] + (repainted ? 1 : 0)) << "window " << i;
        }
    }
    // The alarm left raised by the rounds is cleared while the view still exists.
    alarms.RemoveAll();
}

} // namespace
