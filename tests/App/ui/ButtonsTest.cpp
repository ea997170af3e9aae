/*
 * Drives the check, hover and menu buttons and the menu resource parser through a live Qt event
 * loop. It checks what each one answers, how often it repaints and which pixels it draws. Widgets
 * are shown in a parent window, and settle() pumps pending events so queued paints and timers have
 * run before a counter is read. Subclasses count paintEvent calls or clicks, and send() builds
 * mouse events in widget coordinates. The menu tests put a temporary resource file in force
 * through MenuFiles, which must outlive the TrackMenu call. A queued key press answers the popup
 * so that call can return.
 */
#include "CheckButton.h"
#include "DrawTextFormat.h"
#include "HoverButton.h"
#include "MenuButton.h"
#include "MenuResource.h"
#include "ResourceSource.h"
#include "TableResourceProvider.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

using namespace nb;

namespace {

void settle()
{
    // Three passes so that events posted while earlier ones are handled, such as an update request
    // turning into a paint, are delivered too before a test reads its counters.
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

class CountingCheckButton : public CCheckButton {
public:
    using CCheckButton::CCheckButton;
    // Reset by each test before an action, so it counts only the paints that action caused.
    int paints = 0;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        ++paints;
        CCheckButton::paintEvent(event);
    }
};

TEST(CheckButton, SetCheckAnswersThePreviousStateAndRepaintsOnlyOnAChange)
{
    QWidget window;
    window.resize(200, 100);
    auto* button = new CountingCheckButton(QStringLiteral("Kurve 1"), &window);
    button->setGeometry(10, 10, 80, 30);
    window.show();
    settle();
    // Freshly built, the button is unchecked.
    EXPECT_EQ(button->GetCheck(), 0);
    // The default format; the ellipsis test below shows this value breaking long text into several
    // lines instead of cutting it.
    EXPECT_EQ(button->GetTextFormat(), 17u);

    button->paints = 0;
    // SetCheck answers the old state; 0 to 1 is a change, so at least one paint must follow once
    // events have settled.
    EXPECT_EQ(button->SetCheck(1), 0);
    settle();
    EXPECT_GE(button->paints, 1);
    EXPECT_EQ(button->GetCheck(), 1);

    button->paints = 0;
    // Setting the state it already has answers 1 and must cause no paint at all, which the zeroed
    // counter proves.
    EXPECT_EQ(button->SetCheck(1), 1);
    settle();
    EXPECT_EQ(button->paints, 0);

    EXPECT_EQ(button->SetCheck(0), 1);
    // Clicking does not change the state: the dialog does.
    button->click();
    EXPECT_EQ(button->GetCheck(), 0);
}

// The box around the dark pixels of the text, away from the button's edges.
QRect textBox(const QImage& image)
{
    QRect box;
    // Starts and stops 4 pixels inside every edge so the black outline and sunken edges are not
    // taken for text; a grey level below 100 also counts mostly dark antialiased pixels. With no
    // dark pixel the box stays empty.
    for (int y = 4; y < image.height() - 4; ++y)
        for (int x = 4; x < image.width() - 4; ++x)
            if (qGray(image.pixel(x, y)) < 100)
                box |= QRect(x, y, 1, 1);
    return box;
}

TEST(CheckButton, ACheckedButtonLooksPressed)
{
    CCheckButton button(QStringLiteral("Wert"));
    button.resize(80, 30);
    // A fixed palette makes the exact colours comparable whatever style the platform uses.
    QPalette pal = button.palette();
    pal.setColor(QPalette::Button, QColor(0xC0, 0xC0, 0xC0));
    pal.setColor(QPalette::Light, Qt::white);
    pal.setColor(QPalette::Dark, QColor(0x80, 0x80, 0x80));
    pal.setColor(QPalette::ButtonText, Qt::black);
    button.setPalette(pal);

    // grab() renders the widget without showing it, so both states are captured from the same
    // unshown button.
    const QImage up = button.grab().toImage();
    button.SetCheck(1);
    const QImage down = button.grab().toImage();

    // Corners in the light colour, a black outline between them.
    for (const QImage* image : {&up, &down}) {
        EXPECT_EQ(QColor(image->pixel(0, 0)), QColor(Qt::white));
        EXPECT_EQ(QColor(image->pixel(79, 29)), QColor(Qt::white));
        EXPECT_EQ(QColor(image->pixel(40, 0)), QColor(Qt::black));
        EXPECT_EQ(QColor(image->pixel(0, 15)), QColor(Qt::black));
    }
    // Raised: light edges at the top and left, dark ones at the bottom and right.
    EXPECT_EQ(QColor(up.pixel(1, 15)), QColor(Qt::white));
    // Inside the outline the top and left edges are white, the bottom and right grey (0x80).
    EXPECT_EQ(QColor(up.pixel(40, 2)), QColor(Qt::white));
    EXPECT_EQ(QColor(up.pixel(40, 28)), QColor(0x80, 0x80, 0x80));
    EXPECT_EQ(QColor(up.pixel(77, 15)), QColor(0x80, 0x80, 0x80));
    // Checked: a thick black sunken edge.
    EXPECT_EQ(QColor(down.pixel(1, 15)), QColor(Qt::black));
    EXPECT_EQ(QColor(down.pixel(2, 15)), QColor(Qt::black));
    EXPECT_EQ(QColor(down.pixel(40, 2)), QColor(Qt::black));

    // The text moves 2 pixels right and down.
    const QRect upText = textBox(up);
    const QRect downText = textBox(down);
    ASSERT_FALSE(upText.isEmpty());
    // The whole text box is expected to move by (2,2): a box starting at (30,10) when up must
    // start at (32,12) when checked.
    EXPECT_EQ(downText, upText.translated(2, 2));
}

TEST(CheckButton, LongCaptionsEndInAnEllipsisOnOneLine)
{
    CCheckButton button(QStringLiteral("Ein sehr langer Kurvenname, der nicht passt"));
    button.resize(60, 30);
    const QFontMetrics metrics = button.fontMetrics();
    // A 52-pixel-wide area starting at x 4, i.e. 4 pixels in from each side of the 60-pixel
    // button.
    const QRect area(4, 0, 52, 30);
    const unsigned ellipsis = DrawTextFormat::DT_CENTER | DrawTextFormat::DT_END_ELLIPSIS;
    // Pins the value of the combined flags so the later GetTextFormat comparison checks the same
    // number.
    ASSERT_EQ(ellipsis, 32769u);
    const QString shown = DrawTextFormat::Fitted(metrics, area, button.text(), ellipsis);
    // U+2026 is the single ellipsis character.
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    EXPECT_LE(metrics.horizontalAdvance(shown), 52);
    const QRect measured = DrawTextFormat::Measure(metrics, area, button.text(), ellipsis);
    // With the ellipsis flag the measured text stays exactly one line high.
    EXPECT_EQ(measured.height(), metrics.height());
    EXPECT_LE(measured.width(), 52);
    // Broken into lines, nothing is cut.
    EXPECT_EQ(DrawTextFormat::Fitted(metrics, area, button.text(), 17), button.text());
    // Format 17 wraps instead, so the same caption needs more than one line.
    EXPECT_GT(DrawTextFormat::Measure(metrics, area, button.text(), 17).height(), metrics.height());

    button.SetTextFormat(ellipsis);
    EXPECT_EQ(button.GetTextFormat(), ellipsis);
}

// Draws white, then the pressed frame, then a red 4x4 square at (10,10), so pixel checks show
// whether the drawing was shifted or framed; counts paints and clicks.
class TestHoverButton : public CHoverButton {
public:
    int clicks = 0;
    int paints = 0;
    QImage lastPaint;

protected:
    void OnClick() override
    {
        ++clicks;
        // The click must arrive while the state is still PressedInside, before the button returns
        // to Idle.
        EXPECT_EQ(GetPressState(), PressedInside);
    }
    void paintEvent(QPaintEvent*) override
    {
        ++paints;
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        // Called before the square, so any offset it applies to the painter moves the square; the
        // pixel test expects a 2-pixel shift while pressed inside.
        DrawPressedFrame(p);
        p.fillRect(QRect(10, 10, 4, 4), Qt::red);
    }
};

// One synthetic mouse action at a point in the button's own coordinates.
struct HoverStep {
    enum Kind { Press, Move, Release, RightPress } kind;
    QPoint pos;
};

void send(QWidget* w, HoverStep step)
{
    // Both positions are given because the button may look at either; the global one comes from
    // the widget's current placement.
    const QPointF local(step.pos);
    const QPointF global(w->mapToGlobal(step.pos));
    switch (step.kind) {
    case HoverStep::Press: {
        QMouseEvent e(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        // sendEvent delivers synchronously, so the button has handled the event when send returns;
        // paints it triggers still need settle().
        QApplication::sendEvent(w, &e);
        break;
    }
    case HoverStep::RightPress: {
        QMouseEvent e(QEvent::MouseButtonPress, local, global, Qt::RightButton, Qt::RightButton, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
        break;
    }
    case HoverStep::Move: {
        // Moves always report the left button as held, so the case of moves without a press checks
        // that the button goes by its own press state, not by the event's button mask.
        QMouseEvent e(QEvent::MouseMove, local, global, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
        break;
    }
    case HoverStep::Release: {
        QMouseEvent e(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
        break;
    }
    }
}

TEST(HoverButton, OnlyAReleaseInsideIsAClickAndOnlyStateChangesRepaint)
{
    // The button is 60x40, so in and in2 lie inside it while out is left of it and out2 far below
    // and right.
    const QPoint in(20, 20), in2(30, 25), out(-5, 20), out2(200, 300);
    // A paint is expected only when the look changes: a move within the same region paints
    // nothing, and a release while pressed outside paints nothing because pressed-outside already
    // looks idle. In "leave and come back" the steps give 1 (press), 1 (out), 1 (back in), 0
    // (still in), 1 (release, click).
    struct Case {
        const char* name;
        std::vector<HoverStep> steps;
        std::vector<int> paintsPerStep; // paints after each step
        int clicks;
    } cases[] = {
        {"press and release inside", {{HoverStep::Press, in}, {HoverStep::Release, in}}, {1, 1}, 1},
        {"leave and release outside",
         {{HoverStep::Press, in}, {HoverStep::Move, in2}, {HoverStep::Move, out}, {HoverStep::Move, out2}, {HoverStep::Release, out2}},
         {1, 0, 1, 0, 0},
         0},
        {"leave and come back",
         {{HoverStep::Press, in}, {HoverStep::Move, out}, {HoverStep::Move, in2}, {HoverStep::Move, in}, {HoverStep::Release, in2}},
         {1, 1, 1, 0, 1},
         1},
        {"the release position does not count, the state does",
         {{HoverStep::Press, in}, {HoverStep::Move, out}, {HoverStep::Release, in}},
         {1, 1, 0},
         0},
        {"moves and releases without a press", {{HoverStep::Move, in}, {HoverStep::Release, in}}, {0, 0}, 0},
        {"the right button does nothing", {{HoverStep::RightPress, in}, {HoverStep::Release, in}}, {0, 0}, 0},
    };
    for (const auto& c : cases) {
        // A fresh window and button per case, so no press state or paint count carries over.
        QWidget window;
        window.resize(200, 200);
        auto* button = new TestHoverButton;
        button->setParent(&window);
        button->setGeometry(50, 50, 60, 40);
        window.show();
        settle();
        for (size_t i = 0; i < c.steps.size(); ++i) {
            button->paints = 0;
            send(button, c.steps[i]);
            settle();
            EXPECT_EQ(button->paints, c.paintsPerStep[i]) << c.name << ", step " << i;
        }
        EXPECT_EQ(button->clicks, c.clicks) << c.name;
        // Every sequence, clicked or not, must leave the button idle.
        EXPECT_EQ(button->GetPressState(), CHoverButton::Idle) << c.name;
    }
}

TEST(HoverButton, PressedInsideDrawsTheFrameAndShiftsTheDrawing)
{
    TestHoverButton button;
    button.resize(60, 40);
    QImage idle = button.grab().toImage();
    EXPECT_EQ(QColor(idle.pixel(10, 10)), QColor(Qt::red));
    EXPECT_EQ(QColor(idle.pixel(1, 20)), QColor(Qt::white));

    // Pressed at (5,5) inside the button; the red square moves from (10,10) to (12,12), leaving
    // (10,10) white.
    send(&button, {HoverStep::Press, QPoint(5, 5)});
    const QImage pressed = button.grab().toImage();
    EXPECT_EQ(QColor(pressed.pixel(10, 10)), QColor(Qt::white));
    EXPECT_EQ(QColor(pressed.pixel(12, 12)), QColor(Qt::red));
    EXPECT_EQ(QColor(pressed.pixel(15, 15)), QColor(Qt::red));
    // The black edge, 2 pixels wide, along the left and the top.
    EXPECT_EQ(QColor(pressed.pixel(1, 20)), QColor(Qt::black));
    EXPECT_EQ(QColor(pressed.pixel(0, 20)), QColor(Qt::black));
    EXPECT_EQ(QColor(pressed.pixel(30, 1)), QColor(Qt::black));
    // At y 3 the frame has ended, so the top edge is two pixels thick.
    EXPECT_EQ(QColor(pressed.pixel(30, 3)), QColor(Qt::white));

    // Pressed with the pointer outside looks idle.
    send(&button, {HoverStep::Move, QPoint(-10, 5)});
    // Pressed with the pointer outside must render pixel-for-pixel like the idle grab.
    EXPECT_EQ(button.grab().toImage(), idle);
    send(&button, {HoverStep::Release, QPoint(-10, 5)});
    EXPECT_EQ(button.clicks, 0);
}

// A menu resource file in force for one test.
class MenuFiles {
public:
    MenuFiles() : m_provider(std::make_shared<TableResourceProvider>()) {}

    void add(unsigned id, const QByteArray& text)
    {
        // One file per menu id in the temporary directory, registered under the "menus" category
        // with the id as its key.
        const QString path = m_dir.filePath(QString::number(id) + QStringLiteral(".rc"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        m_provider->setFilePath(QStringLiteral("menus"), QString::number(id), path);
    }

private:
    // Built first and destroyed last, so the files exist as long as the provider can point at
    // them.
    QTemporaryDir m_dir;
    std::shared_ptr<TableResourceProvider> m_provider;
    // Declared after m_provider because it is built from it; being destroyed first, it ends the
    // provider's term before the provider and the files go.
    ScopedLanguageProvider m_inForce{m_provider};
};

// Covers a comment line, both BEGIN/END and brace blocks, a separator, GRAYED and CHECKED flags, a
// hex id, a tab escape, doubled quotes inside a string and a nested popup.
const QByteArray kCurveMenu = "// curve menu\n"
                              "173 MENU DISCARDABLE\n"
                              "BEGIN\n"
                              "    POPUP \"Kurve\"\n"
                              "    BEGIN\n"
                              "        MENUITEM \"&Einf\xC3\xBCgen\",            32900\n"
                              "        MENUITEM SEPARATOR\n"
                              "        MENUITEM \"&L\xC3\xB6schen\\tEntf\",       32901, GRAYED\n"
                              "        MENUITEM \"Ei&nstellungen ...\",   0x8086\n"
                              "    END\n"
                              "    POPUP \"Zweites\"\n"
                              "    {\n"
                              "        MENUITEM \"\"\"Zitat\"\"\", 1, CHECKED\n"
                              "        POPUP \"Unter\"\n"
                              "        BEGIN\n"
                              "            MENUITEM \"A\", 2\n"
                              "        END\n"
                              "    }\n"
                              "END\n";

TEST(MenuResource, ReadsTheResourceCompilersSyntax)
{
    QString error;
    // A failed parse gives an empty result and fills the error text, which is printed if the
    // assertion fails.
    const auto menu = MenuResource::Parse(QString::fromUtf8(kCurveMenu), &error);
    ASSERT_TRUE(menu) << error.toStdString();
    ASSERT_EQ(menu->Items().size(), 2u);
    const auto& curve = menu->Items()[0];
    EXPECT_EQ(curve.kind, MenuResource::Item::Popup);
    EXPECT_EQ(curve.text, QStringLiteral("Kurve"));
    ASSERT_EQ(curve.items.size(), 4u);
    EXPECT_EQ(curve.items[0].text, QStringLiteral("&Einfügen"));
    EXPECT_EQ(curve.items[0].id, 32900u);
    EXPECT_EQ(curve.items[1].kind, MenuResource::Item::Separator);
    // The resource's \t escape becomes a real tab in the item text.
    EXPECT_EQ(curve.items[2].text, QStringLiteral("&Löschen\tEntf"));
    EXPECT_TRUE(curve.items[2].grayed);
    EXPECT_EQ(curve.items[3].id, 0x8086u);
    const auto& second = menu->Items()[1];
    // Two quotes inside a quoted string stand for one quote character.
    EXPECT_EQ(second.items[0].text, QStringLiteral("\"Zitat\""));
    EXPECT_TRUE(second.items[0].checked);
    ASSERT_EQ(second.items[1].items.size(), 1u);
    EXPECT_EQ(second.items[1].items[0].id, 2u);

    // Without the header, popups at the top level.
    EXPECT_TRUE(MenuResource::Parse(QStringLiteral("popup \"A\" begin menuitem \"B\", 5 end")));

    // Each text must be refused with a reason: a missing END or comma, a non-numeric or too large
    // id, an unterminated string, an unknown flag, a stray END or a wrong keyword.
    const char* broken[] = {
        "POPUP \"A\" BEGIN MENUITEM \"B\", 5",       // no END
        "POPUP \"A\" BEGIN MENUITEM \"B\" 5 END",    // no comma
        "POPUP \"A\" BEGIN MENUITEM \"B\", x END",   // no number
        "POPUP \"A\" BEGIN MENUITEM \"B, 5 END",     // open text
        "POPUP \"A\" BEGIN MENUITEM \"B\", 5, BOLD END",
        "POPUP \"A\" BEGIN MENUITEM \"B\", 99999999999 END",
        "POPUP \"A\" BEGIN END END",
        "173 MENUS BEGIN END",
    };
    for (const char* text : broken) {
        QString why;
        EXPECT_FALSE(MenuResource::Parse(QString::fromUtf8(text), &why)) << text;
        EXPECT_FALSE(why.isEmpty()) << text;
    }
}

class MenuButtonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The window is shown so mapToGlobal gives real screen positions for the popup check.
        window.setGeometry(100, 100, 300, 200);
        button = new CMenuButton(&window);
        button->setGeometry(40, 20, 20, 16);
        window.show();
        settle();
    }

    // Sends key to the popup once it is shown, and notes where it opened.
    void answerWith(int key, const QString& text)
    {
        // Connected before TrackMenu, which only returns once the popup has been answered; the
        // zero timer defers the key until the popup is running, and the geometry read then is
        // where it finally opened.
        QObject::connect(button, &CMenuButton::menuShown, button, [this, key, text](QWidget* popup) {
            QTimer::singleShot(0, popup, [this, popup, key, text] {
                shownAt = popup->geometry().topLeft();
                QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
                QApplication::sendEvent(popup, &press);
            });
        });
    }

    QWidget window;
    CMenuButton* button = nullptr;
    QPoint shownAt;
};

TEST_F(MenuButtonTest, EscapeAnswersZero)
{
    MenuFiles files;
    files.add(173, kCurveMenu);
    answerWith(Qt::Key_Escape, QString());
    // Escape closes the popup without a choice, which answers 0.
    EXPECT_EQ(button->TrackMenu(173), 0);
    // Below the button, left-aligned.
    EXPECT_EQ(shownAt, button->mapToGlobal(QPoint(0, button->height())));
}

TEST_F(MenuButtonTest, AChoiceAnswersItsCommandId)
{
    MenuFiles files;
    files.add(173, kCurveMenu);
    // The mnemonic n picks the "Ei&nstellungen ..." item, whose id is 0x8086.
    answerWith(Qt::Key_N, QStringLiteral("n"));
    EXPECT_EQ(button->TrackMenu(173), 0x8086);
}

TEST_F(MenuButtonTest, AMissingOrBrokenMenuAnswersZero)
{
    MenuFiles files;
    // 174 exists but has no END; 175 was never added. Both must answer 0 rather than open a popup.
    files.add(174, "POPUP \"A\" BEGIN");
    EXPECT_EQ(button->TrackMenu(175), 0);
    EXPECT_EQ(button->TrackMenu(174), 0);
}

TEST_F(MenuButtonTest, DrawsAnArrowPointingRight)
{
    // 21x17 puts the centre at (10,8), matching cx and cy.
    button->resize(21, 17);
    QPalette pal = button->palette();
    pal.setColor(QPalette::ButtonText, QColor(1, 2, 3));
    button->setPalette(pal);
    const QImage image = button->grab().toImage();
    const int cx = 10, cy = 8;
    // Columns of 7, 5, 3 and 1 pixels.
    for (int i = 0; i < 4; ++i) {
        for (int y = cy - 4; y <= cy + 4; ++y) {
            // Column i covers rows cy-3+i to cy+3-i: i 0 gives rows 5 to 11 (7 pixels), i 3 row 8
            // only. The columns run from x 8 to 11, narrowing to the right, so the arrow points
            // right.
            const bool on = y >= cy - 3 + i && y <= cy + 3 - i;
            EXPECT_EQ(QColor(image.pixel(cx - 2 + i, y)) == QColor(1, 2, 3), on) << "column " << i << " y " << y;
        }
    }
}

} // namespace
