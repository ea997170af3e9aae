// The screen windows of the window items, grabbed offscreen and checked at a few edges and
// colours of each kind; their clicks and the error-list caption.
#include "FormatedString.h"
#include "DrawTextFormat.h"
#include "VisualBitmapListWindow.h"
#include "VisualBitmapWindow.h"
#include "VisualButtonWindow.h"
#include "VisualTestSupport.h"
#include "VisualValueWindow.h"
#include "ViewsTestSupport.h"
#include "alarms/AlarmManager.h"
#include "visual/BaseVValueFehler.h"
#include "visual/VisualLoadContext.h"
#include "visual/VisualTypes.h"
#include "visual/VisualWndBitmap.h"
#include "visual/VisualWndBitmapList.h"
#include "visual/VisualWndButtonErrorList.h"
#include "visual/VisualWndButtonOpenView.h"
#include "visual/VisualWndValue.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

#include <memory>

using namespace nb;
using namespace nb::test;

namespace {

const QColor lightGray(0xC0, 0xC0, 0xC0);
const QColor darkGray(0x80, 0x80, 0x80);
const QColor white(Qt::white);
const QColor black(Qt::black);
const QColor red(Qt::red);
const QColor green(Qt::green);
const QColor blue(Qt::blue);

struct PixelCase {
    int x;
    int y;
    QColor colour;
};

void ExpectPixels(const QImage& image, std::initializer_list<PixelCase> cases)
{
    for (const PixelCase& c : cases)
        EXPECT_EQ(PixelAt(image, c.x, c.y), c.colour) << "at " << c.x << "," << c.y;
}

const QByteArray plantWithList = "[Config]\r\nDataBufferSize=64\r\nVisValuesStartID=40\r\nVisValuesCount=8\r\n"
                                 "[BitmapList]\r\nbmpA=pics\\a.bmp\r\nbmpB=pics\\Lampe B.bmp\r\nbmpD=pics\\d.bmp\r\n";

class VisualWindowPaintTest : public ::testing::Test, protected PlantTextFormat, protected VisualTool {
protected:
    VisualWindowPaintTest() : VisualTool(plantWithList)
    {
        requests.attach(viewContext);
        const QString folder = settings.folder();
        viewContext.pictureFolder = [folder] { return folder; };
    }

    template <typename Window>
    std::unique_ptr<Window> windowFor(CVisualWndBase& item)
    {
        auto* window = dynamic_cast<Window*>(CVisualWindow::Create(item, viewContext, &view));
        EXPECT_NE(window, nullptr);
        return std::unique_ptr<Window>(window);
    }

    VisualLoadContext loadContext;
    VisualViewContext viewContext;
    PostedRequests requests;
    QWidget view;
};

TEST_F(VisualWindowPaintTest, ValueWindowDrawsNameValueAndUnitBoxes)
{
    CVisualWndValue item(make(VISUAL_UNSI, 0, "\"Drehzahl 0000 U/min\", 1"));
    item.ParseGeometry(QStringLiteral("3;4;200;60;30;20"), loadContext);
    setWord(40, 5);
    auto window = windowFor<CVisualValueWindow>(item);
    EXPECT_EQ(window->geometry(), QRect(3, 4, 200, 20));
    const QImage image = Grab(*window);
    ExpectPixels(image, {
                            // name box 0..110
                            {0, 0, darkGray},
                            {108, 0, darkGray},
                            {1, 1, black},
                            {0, 19, white},
                            {109, 19, white},
                            {109, 0, white},
                            {108, 18, lightGray},
                            {3, 10, lightGray},
                            // value box 110..170, white inside
                            {110, 0, darkGray},
                            {111, 1, black},
                            {169, 19, white},
                            {168, 18, lightGray},
                            {113, 3, white},
                            // unit without a box
                            {171, 1, lightGray},
                            {199, 0, lightGray},
                            {199, 19, lightGray},
                        });
    // The value's digits are drawn right-aligned in the value box: dark pixels near its right edge.
    bool ink = false;
    for (int x = 140; x < 166 && !ink; ++x)
        for (int y = 3; y < 17 && !ink; ++y)
            ink = image.pixelColor(x, y).lightness() < 100;
    EXPECT_TRUE(ink);
}

TEST_F(VisualWindowPaintTest, ValueWindowWithOnlyAPlaceIsAllNameBox)
{
    CVisualWndValue item(make(VISUAL_TEXT, 0, "\"Generator\""));
    item.ParseGeometry(QStringLiteral("10;20"), loadContext);
    auto window = windowFor<CVisualValueWindow>(item);
    EXPECT_EQ(window->size(), QSize(100, 18));
    const QImage image = Grab(*window);
    ExpectPixels(image, {{0, 0, darkGray}, {1, 1, black}, {99, 17, white}, {98, 16, lightGray}, {98, 1, lightGray}});
}

TEST_F(VisualWindowPaintTest, ValueAndUnitWiderThanTheWindowAreClampedToIt)
{
    CVisualWndValue item(make(VISUAL_UNSI, 0, "\"Druck 000 bar\", 1"));
    item.ParseGeometry(QStringLiteral("0;0;50;40;20;18"), loadContext);
    auto window = windowFor<CVisualValueWindow>(item);
    const QImage image = Grab(*window);
    // No name box; the value box starts at the left edge and ends where the unit begins.
    ExpectPixels(image, {{0, 0, darkGray}, {1, 1, black}, {29, 17, white}, {28, 16, lightGray}, {31, 1, lightGray}});
    // The layout stays as defined.
    EXPECT_EQ(item.GetNameWidth(), -10);
    EXPECT_EQ(item.GetValueWidth(), 40);

    struct LayoutCase {
        int width, valueWidth, unitWidth;
        int nameRight, valueLeft, unitLeft;
    };
    const LayoutCase cases[] = {
        {200, 60, 30, 110, 110, 170}, {50, 40, 20, 0, 0, 30}, {50, 10, 80, 0, 0, 0},
        {100, 0, 0, 100, 100, 100},   {-5, 10, 10, 0, 0, 0},  {30, -3, 10, 20, 20, 20},
    };
    for (const LayoutCase& c : cases) {
        const auto layout = CVisualValueWindow::LayoutFor(c.width, c.valueWidth, c.unitWidth);
        EXPECT_EQ(layout.nameRight, c.nameRight) << c.width << " " << c.valueWidth << " " << c.unitWidth;
        EXPECT_EQ(layout.valueLeft, c.valueLeft) << c.width << " " << c.valueWidth << " " << c.unitWidth;
        EXPECT_EQ(layout.unitLeft, c.unitLeft) << c.width << " " << c.valueWidth << " " << c.unitWidth;
    }
}

TEST_F(VisualWindowPaintTest, FormattedTextRunsFillTheirOwnBackgrounds)
{
    CFormatedString text;
    text.Parse(QStringLiteral("<bgcolor=ff>AB</bgcolor><bgcolor=ff00>CD</bgcolor>"));
    ASSERT_EQ(text.GetRunCount(), 2);
    QFont font;
    font.setPixelSize(10);
    const int firstWidth = QFontMetrics(font).horizontalAdvance(QStringLiteral("AB"));

    QImage left(120, 20, QImage::Format_RGB32);
    left.fill(Qt::black);
    {
        QPainter dc(&left);
        CVisualValueWindow::DrawFormattedText(dc, QRect(10, 0, 100, 20), text, blue, DrawTextFormat::DT_LEFT, 0, font);
    }
    // Each run's area in its colour, the rest of the line in the last run's, nothing outside.
    ExpectPixels(left, {{9, 0, black}, {10, 0, red}, {10 + firstWidth + 1, 0, green}, {109, 0, green}, {110, 0, black}});

    QImage right(120, 20, QImage::Format_RGB32);
    right.fill(Qt::black);
    {
        QPainter dc(&right);
        CVisualValueWindow::DrawFormattedText(dc, QRect(10, 0, 100, 20), text, blue, DrawTextFormat::DT_RIGHT, 0, font);
    }
    ExpectPixels(right, {{109, 0, green}, {110, 0, black}, {11, 0, black}});

    // The mask takes the right alignment away; a run without a background takes the given one.
    CFormatedString plain;
    plain.Parse(QStringLiteral("x"));
    QImage masked(120, 20, QImage::Format_RGB32);
    masked.fill(Qt::black);
    {
        QPainter dc(&masked);
        CVisualValueWindow::DrawFormattedText(dc, QRect(10, 0, 100, 20), plain, blue, DrawTextFormat::DT_RIGHT,
                                              DrawTextFormat::DT_RIGHT, font);
        CVisualValueWindow::DrawFormattedText(dc, QRect(10, 0, 0, 20), text, red, 0, 0, font);
    }
    ExpectPixels(masked, {{10, 0, blue}, {109, 19, blue}, {9, 0, black}});
}

TEST_F(VisualWindowPaintTest, SunkenBoxEdges)
{
    QImage image(20, 10, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    {
        QPainter dc(&image);
        CVisualValueWindow::DrawSunkenBox(dc, QRect(2, 1, 10, 6), red);
        CVisualValueWindow::DrawSunkenBox(dc, QRect(15, 1, 0, 6), red);
    }
    ExpectPixels(image, {{2, 1, darkGray},
                         {10, 1, darkGray},
                         {2, 5, darkGray},
                         {11, 1, white},
                         {2, 6, white},
                         {11, 6, white},
                         {3, 2, black},
                         {9, 2, black},
                         {10, 5, lightGray},
                         {10, 2, lightGray},
                         {4, 3, red},
                         {1, 1, Qt::magenta},
                         {12, 3, Qt::magenta},
                         {15, 3, Qt::magenta}});
}

TEST_F(VisualWindowPaintTest, TwoPictureWindowShowsAForOneAndBOtherwise)
{
    const QString folder = settings.folder();
    WriteBitmap(folder + QStringLiteral("/pics/a.bmp"), 10, 8, red);
    WriteBitmap(folder + QStringLiteral("/pics/Lampe B.bmp"), 12, 6, blue);
    CVisualWndBitmap item(make(VISUAL_BILD, 0, "H'0001, H'0002"));
    // A file name may hold blanks: it runs to the next ";".
    item.ParseGeometry(QStringLiteral("5;6;pics\\Lampe B.bmp;pics\\a.bmp"), loadContext);
    auto window = windowFor<CVisualBitmapWindow>(item);
    EXPECT_EQ(window->geometry(), QRect(5, 6, 10, 8));
    const std::pair<uint16_t, QColor> cases[] = {{0x0001, red}, {0x0000, blue}, {0x0002, blue}, {0x0003, red}};
    for (const auto& [word, colour] : cases) {
        setWord(40, word);
        const QImage image = Grab(*window);
        ExpectPixels(image, {{0, 0, colour}, {9, 7, colour}});
    }
}

TEST_F(VisualWindowPaintTest, TwoPictureWindowWithoutFilesTakesNoRoom)
{
    CVisualWndBitmap item(make(VISUAL_BILD, 0, "H'0001, H'0002"));
    item.ParseGeometry(QStringLiteral("5;6"), loadContext);
    auto window = windowFor<CVisualBitmapWindow>(item);
    EXPECT_EQ(window->geometry(), QRect(5, 6, 0, 0));
}

TEST_F(VisualWindowPaintTest, PictureListWindowTakesTheLargestSizeAndPicksByPosition)
{
    const QString folder = settings.folder();
    WriteBitmap(folder + QStringLiteral("/pics/d.bmp"), 6, 4, green);
    WriteBitmap(folder + QStringLiteral("/pics/a.bmp"), 10, 8, red);
    WriteBitmap(folder + QStringLiteral("/pics/Lampe B.bmp"), 12, 6, blue);
    CVisualWndBitmapList item(make(VISUAL_BMPS, 0, "H'000F, 3, 5"));
    item.ParseGeometry(QStringLiteral("1;2;D;A;B"), loadContext);
    auto window = windowFor<CVisualBitmapListWindow>(item);
    EXPECT_EQ(window->geometry(), QRect(1, 2, 12, 8));
    const std::pair<uint16_t, QColor> cases[] = {{3, red}, {5, blue}, {9, green}, {0x13, red}};
    for (const auto& [word, colour] : cases) {
        setWord(40, word);
        const QImage image = Grab(*window);
        // Every picture is stretched to the window.
        ExpectPixels(image, {{0, 0, colour}, {11, 7, colour}});
    }
}

TEST_F(VisualWindowPaintTest, ButtonFrameAndPressedFrame)
{
    CVisualWndButtonOpenView item(7);
    item.ParseGeometry(QStringLiteral("0;0;80;24"), loadContext);
    item.SetCaption(QStringLiteral("Weiter"));
    auto window = windowFor<CVisualButtonWindow>(item);
    EXPECT_EQ(window->geometry(), QRect(0, 0, 80, 24));
    EXPECT_EQ(window->font().pixelSize(), 10);
    const QImage idle = Grab(*window);
    ExpectPixels(idle, {{0, 0, white},
                        {79, 0, white},
                        {0, 23, white},
                        {79, 23, white},
                        {1, 0, black},
                        {0, 1, black},
                        {79, 12, black},
                        {40, 23, black},
                        {1, 1, white},
                        {2, 2, white},
                        {78, 22, darkGray},
                        {77, 21, darkGray},
                        {4, 4, lightGray}});

    const QPoint inside(10, 10);
    QMouseEvent press(QEvent::MouseButtonPress, inside, window->mapToGlobal(inside), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(window.get(), &press);
    ASSERT_EQ(window->GetPressState(), CHoverButton::PressedInside);
    const QImage pressed = Grab(*window);
    ExpectPixels(pressed, {{0, 0, white}, {1, 1, black}, {2, 2, black}, {77, 21, black}, {3, 3, lightGray}, {76, 20, lightGray}});
    QMouseEvent release(QEvent::MouseButtonRelease, inside, window->mapToGlobal(inside), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(window.get(), &release);
    ASSERT_EQ(requests.requests.size(), 1u);
    EXPECT_EQ(requests.requests[0].message, WM_OPEN_VIEW);
    EXPECT_EQ(requests.requests[0].wParam, 7);
}

TEST_F(VisualWindowPaintTest, PressedCaptionMovesTwoPixels)
{
    CVisualWndButtonOpenView item(1);
    item.ParseGeometry(QStringLiteral("0;0;80;24"), loadContext);
    item.SetCaption(QStringLiteral("I"));
    auto window = windowFor<CVisualButtonWindow>(item);
    auto inkBox = [](const QImage& image) {
        QRect box;
        for (int y = 4; y < image.height() - 4; ++y)
            for (int x = 4; x < image.width() - 4; ++x)
                if (image.pixelColor(x, y).lightness() < 150)
                    box |= QRect(x, y, 1, 1);
        return box;
    };
    const QRect idle = inkBox(Grab(*window));
    const QPoint inside(10, 10);
    QMouseEvent press(QEvent::MouseButtonPress, inside, window->mapToGlobal(inside), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(window.get(), &press);
    const QRect pressed = inkBox(Grab(*window));
    ASSERT_FALSE(idle.isEmpty());
    EXPECT_EQ(pressed.topLeft(), idle.topLeft() + QPoint(2, 2));
}

TEST_F(VisualWindowPaintTest, OnlyButtonsAskTheFrameForSomething)
{
    CVisualWndValue value(make(VISUAL_UNSI, 0, "\"S 000\", 1"));
    value.ParseGeometry(QStringLiteral("0;0;100;40;20;18"), loadContext);
    auto valueWindow = windowFor<CVisualValueWindow>(value);
    ClickAt(*valueWindow, QPoint(5, 5));
    EXPECT_TRUE(requests.requests.empty());

    QString rest = QStringLiteral("\"Alarme\", \"ALARM\", H'0006");
    auto button = CreateVisualButton(VISUAL_FELI, 0, rest, &loadContext);
    button->ParseGeometry(QStringLiteral("0;0;60;20"), loadContext);
    auto buttonWindow = windowFor<CVisualButtonWindow>(*button);
    ClickAt(*buttonWindow, QPoint(5, 5));
    // A release outside the button is no click.
    const QPoint inside(5, 5);
    const QPoint outside(200, 5);
    QMouseEvent press(QEvent::MouseButtonPress, inside, buttonWindow->mapToGlobal(inside), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(buttonWindow.get(), &press);
    QMouseEvent move(QEvent::MouseMove, outside, buttonWindow->mapToGlobal(outside), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(buttonWindow.get(), &move);
    QMouseEvent release(QEvent::MouseButtonRelease, outside, buttonWindow->mapToGlobal(outside), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(buttonWindow.get(), &release);
    ASSERT_EQ(requests.requests.size(), 1u);
    EXPECT_EQ(requests.requests[0].message, WM_SHOW_ALARMS);
    EXPECT_EQ(requests.requests[0].wParam, 0x0006);
}

class ErrorListWindowTest : public VisualWindowPaintTest {
protected:
    ErrorListWindowTest()
    {
        settings.settings().WriteIniString(QStringLiteral("Alarms"), settings.folder() + QStringLiteral("/alarms/"),
                                           QStringLiteral("global"));
        QDir().mkpath(settings.folder() + QStringLiteral("/alarms"));
        viewContext.alarms = &manager;
    }
    ~ErrorListWindowTest() override { manager.RemoveAll(); }
    CAlarmManager manager;
};

TEST_F(ErrorListWindowTest, CaptionFollowsTheAlarmsFromTheStart)
{
    auto fault = make(VISUAL_FEHL, 2, "H'0001, \"Match\", \"\", 3, H'0002");
    auto& matching = dynamic_cast<CBaseVValueFehler&>(*fault);
    setWord(42, 1);
    matching.UpdateAlarm(manager);

    QString rest = QStringLiteral("\"Keine St\xf6rung\", \"ST\xd6RUNG\", H'0002");
    auto button = CreateVisualButton(VISUAL_FELI, 0, rest, &loadContext);
    button->ParseGeometry(QStringLiteral("0;0;60;20"), loadContext);
    auto window = windowFor<CVisualButtonWindow>(*button);
    auto& item = dynamic_cast<CVisualWndButtonErrorList&>(*button);
    EXPECT_EQ(item.GetCaption(), QStringLiteral("ST\xd6RUNG"));
    EXPECT_FALSE(window->Refresh(0));

    setWord(42, 0);
    matching.UpdateAlarm(manager);
    EXPECT_TRUE(window->Refresh(0));
    EXPECT_EQ(item.GetCaption(), QStringLiteral("Keine St\xf6rung"));
    EXPECT_FALSE(window->Refresh(0));
    manager.RemoveAll();
}

} // namespace
