/*
 * Tests the windows that show visual values and the buttons of a view. Each window or button is
 * made from a value or a button line, and then its geometry text is parsed with a load context.
 * The fixture's plant text gives the word image, the status block and a bitmap list, and the
 * context expands %PICS% through expandPics. Parsing fills positions, sizes and picture files.
 * Refresh then reports whether a window must be repainted, and buttons answer clicks with a
 * message.
 */
#include "alarms/AlarmManager.h"
#include "visual/BaseVValueFehler.h"
#include "visual/VisualLoadContext.h"
#include "visual/VisualTypes.h"
#include "visual/VisualWndBitmap.h"
#include "visual/VisualWndBitmapList.h"
#include "visual/VisualWndButtonErrorList.h"
#include "visual/VisualWndButtonOpenView.h"
#include "visual/VisualWndValue.h"
#include "NBException.h"
#include "VisualTestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace nb;
using namespace nb::test;

namespace {

// Bitmap list keys are bmp plus the letter that a geometry uses, so the letter D finds bmpD.
const QByteArray plantWithBitmaps = "[Config]\r\nDataBufferSize=64\r\nVisValuesStartID=40\r\nVisValuesCount=8\r\n"
                                    "[BitmapList]\r\nbmpA=a.bmp\r\nbmpB=b.bmp\r\nbmpD=%PICS%\\d.bmp\r\n";

// Expands %PICS% only, as the readers expand the Environment variables.
int expandPics(QString& path)
{
    // Only the first %…% pair is looked at. Without a percent sign the path stays as it is and 0
    // is returned. An unclosed pair returns -100, and a name other than PICS in any case returns
    // -110. "%PICS%\d.bmp" becomes "C:\pics\d.bmp".
    const qsizetype open = path.indexOf(u'%');
    if (open < 0)
        return 0;
    const qsizetype close = path.indexOf(u'%', open + 1);
    if (close < 0)
        return -100;
    if (path.mid(open + 1, close - open - 1).toUpper() != QStringLiteral("PICS"))
        return -110;
    path.replace(open, close - open + 1, QStringLiteral("C:\\pics"));
    return 0;
}

class VisualWindowTest : public ::testing::Test, protected VisualTool {
protected:
    // Every path the windows read goes through expandPics.
    VisualWindowTest() : VisualTool(plantWithBitmaps) { context.expandPath = expandPics; }
    VisualLoadContext context;
};

// A geometry text and the fields it must leave on a new value window.
struct ValueGeometryCase {
    const char* text;
    int x, y, width, valueWidth, unitWidth, height;
    bool cutShort = false; // without its position: kept as given, and reported (-120)
};

TEST_F(VisualWindowTest, ValueWindowGeometry)
{
    // Unset fields keep the defaults: 100 wide, 18 high, and 0 for value and unit. The -1 widths
    // give 130, 40 and 20. Spaces before a number are accepted but one after it is not, so "5 ;6"
    // stops after x = 5. Fields before the failing one stay set.
    const ValueGeometryCase cases[] = {
        {"10;20", 10, 20, 100, 0, 0, 18},
        {"1;2;-1;-1;-1;25", 1, 2, 130, 40, 20, 25},
        {"1;2;300;50;30;22", 1, 2, 300, 50, 30, 22},
        {" 7; 8;120", 7, 8, 120, 0, 0, 18},
        {"5;x;9", 5, 0, 100, 0, 0, 18, true},
        {"5 ;6", 5, 0, 100, 0, 0, 18, true},
        {"20", 20, 0, 100, 0, 0, 18, true},
        {"", 0, 0, 100, 0, 0, 18, true},
    };
    for (const ValueGeometryCase& c : cases) {
        SCOPED_TRACE(c.text);
        // A fresh window for each case, so the defaults are what remains unset.
        CVisualWndValue window(make(VISUAL_UNSI, 0, "\"S 000\", 1"));
        int code = 0;
        try {
            window.ParseGeometry(QString::fromUtf8(c.text), context);
        } catch (const CNBException& e) {
            code = e.GetCode();
            EXPECT_EQ(e.GetArgument(1), QString::fromUtf8(c.text));
        }
        EXPECT_EQ(code, c.cutShort ? -120 : 0);
        EXPECT_EQ(window.GetX(), c.x);
        EXPECT_EQ(window.GetY(), c.y);
        EXPECT_EQ(window.GetWidth(), c.width);
        EXPECT_EQ(window.GetValueWidth(), c.valueWidth);
        EXPECT_EQ(window.GetUnitWidth(), c.unitWidth);
        EXPECT_EQ(window.GetHeight(), c.height);
    }
}

TEST_F(VisualWindowTest, NameBoxShrinksWhenValueAndUnitFillTheWindow)
{
    CVisualWndValue window(make(VISUAL_UNSI, 0, "\"S 000\", 1"));
    window.ParseGeometry(QStringLiteral("0;0;50;40;20;18"), context);
    // 50 - 40 - 20 = -10: the name width is not held at 0.
    EXPECT_EQ(window.GetNameWidth(), -10);
    // A shorter text keeps the widths already set, so the name width comes out the same.
    window.ParseGeometry(QStringLiteral("0;0"), context);
    EXPECT_EQ(window.GetNameWidth(), 50 - 40 - 20);
}

TEST_F(VisualWindowTest, ValueWindowRepaintsWhenItsWordChanges)
{
    CVisualWndValue window(make(VISUAL_UNSI, 0, "\"S 000\", 1"));
    setWord(40, 5);
    // The first refresh after the word changed asks for an erase; the next one sees nothing new.
    EXPECT_EQ(window.Refresh(0, nullptr), CVisualWndBase::REFRESH_ERASE);
    EXPECT_EQ(window.Refresh(0, nullptr), CVisualWndBase::REFRESH_NONE);
    QString rest = QStringLiteral("\"x\"");
    EXPECT_EQ(window.ParseDefinition(rest, 512, &context, nullptr), 0);
}

TEST_F(VisualWindowTest, ValuesAreWrappedByKind)
{
    const std::pair<int, const char*> cases[] = {
        {VISUAL_BILD, "CVisualWndBitmap"}, {VISUAL_BMPS, "CVisualWndBitmapList"}, {VISUAL_UNSI, "CVisualWndValue"},
        {VISUAL_TEXT, "CVisualWndValue"},  {VISUAL_DOPP, "CVisualWndValue"},
    };
    // rests[i] is the definition line for cases[i].
    const char* rests[] = {"H'1, H'2", "H'F, 1, 2", "\"S 0\", 1", "\"T\"", "\"E\", \"x\""};
    int i = 0;
    for (const auto& [type, className] : cases) {
        auto window = WrapVisualValue(make(type, 0, rests[i++]));
        EXPECT_STREQ(window->GetRuntimeClass()->ClassName(), className);
    }
}

TEST_F(VisualWindowTest, BitmapWindowShowsPictureAForOne)
{
    CVisualWndBitmap window(make(VISUAL_BILD, 0, "H'0001, H'0002"));
    // The third field is picture B and the fourth picture A; only B holds %PICS% to expand.
    window.ParseGeometry(QStringLiteral("5;6;%PICS%\\b.bmp;a.bmp"), context);
    EXPECT_EQ(window.GetX(), 5);
    EXPECT_EQ(window.GetY(), 6);
    EXPECT_EQ(window.GetPictureB().GetFileName(), QStringLiteral("C:\\pics\\b.bmp"));
    EXPECT_EQ(window.GetPictureA().GetFileName(), QStringLiteral("a.bmp"));
    // Word bit 0x0001 selects A; both zero and 0x0002 show B.
    const std::pair<uint16_t, const char*> cases[] = {{0x0001, "a.bmp"}, {0x0000, "C:\\pics\\b.bmp"}, {0x0002, "C:\\pics\\b.bmp"}};
    for (const auto& [word, file] : cases) {
        setWord(40, word);
        EXPECT_EQ(window.PictureFor(window.GetDisplayValue()).GetFileName(), QString::fromUtf8(file)) << word;
    }

    // Without its position the line was cut short.
    for (const char* text : {"7", "", "x;1"}) {
        CVisualWndBitmap bitmap(make(VISUAL_BILD, 2, "H'0001, H'0002"));
        EXPECT_THROW(bitmap.ParseGeometry(QString::fromUtf8(text), context), CNBException) << text;
        CVisualWndBitmapList list(make(VISUAL_BMPS, 3, "H'000F, 3, 5"));
        EXPECT_THROW(list.ParseGeometry(QString::fromUtf8(text), context), CNBException) << text;
    }

    CVisualWndBitmap single(make(VISUAL_BILD, 1, "H'0001, H'0002"));
    // With only one file given, neither picture is set.
    single.ParseGeometry(QStringLiteral("3;4;only.bmp"), context);
    EXPECT_EQ(single.GetX(), 3);
    EXPECT_EQ(single.GetPictureA().GetFileName(), QString());
    EXPECT_EQ(single.GetPictureB().GetFileName(), QString());
}

TEST_F(VisualWindowTest, BitmapListTakesFilesFromTheBitmapList)
{
    CVisualWndBitmapList window(make(VISUAL_BMPS, 0, "H'000F, 3, 5"));
    // After the position comes the default letter, then one letter per list entry. A letter
    // without a bmp entry leaves an empty file name.
    window.ParseGeometry(QStringLiteral("1;2;D;A;B;Q"), context);
    EXPECT_EQ(window.GetDefaultPicture().GetFileName(), QStringLiteral("C:\\pics\\d.bmp"));
    ASSERT_EQ(window.GetPictureCount(), 3);
    EXPECT_EQ(window.GetPicture(2).GetFileName(), QString()); // no bmpQ entry
    // Word 3 is list entry 0 and 5 is entry 1. Word 9 is not listed, so the default picture shows,
    // as it does for -1.
    const std::pair<uint16_t, const char*> cases[] = {{3, "a.bmp"}, {5, "b.bmp"}, {9, "C:\\pics\\d.bmp"}};
    for (const auto& [word, file] : cases) {
        setWord(40, word);
        EXPECT_EQ(window.PictureFor(window.GetDisplayValue()).GetFileName(), QString::fromUtf8(file)) << word;
    }
    EXPECT_EQ(window.PictureFor(-1).GetFileName(), QStringLiteral("C:\\pics\\d.bmp"));

    // A new geometry empties the list first.
    window.ParseGeometry(QStringLiteral("1;2;A"), context);
    EXPECT_EQ(window.GetPictureCount(), 0);
    EXPECT_EQ(window.GetDefaultPicture().GetFileName(), QStringLiteral("a.bmp"));
}

TEST_F(VisualWindowTest, ButtonsNeedFourNumbers)
{
    // Four numbers are needed and a fifth is accepted. With fewer, or with a non-number, the error
    // carries the whole text and the size stays 100 by 20.
    const std::pair<const char*, bool> cases[] = {
        {"1;2;3;4", true}, {"1;2;3;4;5", true}, {"1;2;3", false}, {"1;2;x;4", false}, {"", false},
    };
    for (const auto& [text, accepted] : cases) {
        SCOPED_TRACE(text);
        CVisualWndButtonOpenView button(7);
        try {
            button.ParseGeometry(QString::fromUtf8(text), context);
            EXPECT_TRUE(accepted);
            EXPECT_EQ(button.GetX(), 1);
            EXPECT_EQ(button.GetHeight(), 4);
        } catch (const CNBException& e) {
            EXPECT_FALSE(accepted);
            EXPECT_EQ(e.GetCode(), -120);
            EXPECT_EQ(e.GetArgument(1), QString::fromUtf8(text));
            EXPECT_EQ(button.GetWidth(), 100);
            EXPECT_EQ(button.GetHeight(), 20);
        }
    }
}

TEST_F(VisualWindowTest, OpenViewButton)
{
    QString rest = QStringLiteral("\"A caption that is longer than thirty-three characters\", \"x\"");
    // Number 12 becomes the page, and the caption is cut to 33 characters.
    auto button = CreateVisualButton(VISUAL_MORE, 12, rest, &context);
    auto* open = dynamic_cast<CVisualWndButtonOpenView*>(button.get());
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->GetCaption(), QStringLiteral("A caption that is longer than thi"));
    EXPECT_EQ(open->GetPage(), 12);
    // A click asks to open page 12.
    EXPECT_EQ(open->OnClick().message, WM_OPEN_VIEW);
    EXPECT_EQ(open->OnClick().wParam, 12);
    EXPECT_EQ(open->Refresh(0, nullptr), CVisualWndBase::REFRESH_NONE);
}

class ErrorListButtonTest : public VisualWindowTest {
protected:
    ErrorListButtonTest()
    {
        settings.settings().WriteIniString(QStringLiteral("Alarms"), settings.folder() + QStringLiteral("/alarms/"),
                                           QStringLiteral("global"));
        QDir().mkpath(settings.folder() + QStringLiteral("/alarms"));
    }
    ~ErrorListButtonTest() override { manager.RemoveAll(); }
    CAlarmManager manager;
};

TEST_F(ErrorListButtonTest, CaptionFollowsMatchingAlarms)
{
    // The no-alarm caption, the alarm caption, then the group mask 0x0012.
    QString rest = QStringLiteral("\"Keine Störung\", \"Störung!\", H'0012");
    auto button = CreateVisualButton(VISUAL_FELI, 0, rest, &context);
    auto* list = dynamic_cast<CVisualWndButtonErrorList*>(button.get());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetMask(), 0x0012);
    EXPECT_EQ(list->GetCaption(), QStringLiteral("Keine Störung"));
    EXPECT_EQ(list->OnClick().message, WM_SHOW_ALARMS);
    EXPECT_EQ(list->OnClick().wParam, 0x0012);

    // Fault 1 (word 41) has group 0x0001, outside 0x0012; fault 2 (word 42) has group 0x0002,
    // inside it.
    auto other = make(VISUAL_FEHL, 1, "H'0001, \"Other\", \"\", 2, H'0001");
    auto matching = make(VISUAL_FEHL, 2, "H'0001, \"Match\", \"\", 3, H'0002");
    auto& otherFault = dynamic_cast<CBaseVValueFehler&>(*other);
    auto& matchingFault = dynamic_cast<CBaseVValueFehler&>(*matching);

    setWord(41, 1);
    otherFault.UpdateAlarm(manager);
    // Only the unmatched fault is raised, so the caption stays as it is.
    EXPECT_EQ(list->Refresh(0, &manager), CVisualWndBase::REFRESH_NONE);
    setWord(42, 1);
    matchingFault.UpdateAlarm(manager);
    // A caption change repaints without erasing, and a repeat with no change gives REFRESH_NONE.
    EXPECT_EQ(list->Refresh(0, &manager), CVisualWndBase::REFRESH_NO_ERASE);
    EXPECT_EQ(list->GetCaption(), QStringLiteral("Störung!"));
    EXPECT_EQ(list->Refresh(0, &manager), CVisualWndBase::REFRESH_NONE);
    setWord(42, 0);
    matchingFault.UpdateAlarm(manager);
    EXPECT_EQ(list->Refresh(0, &manager), CVisualWndBase::REFRESH_NO_ERASE);
    EXPECT_EQ(list->GetCaption(), QStringLiteral("Keine Störung"));
    manager.RemoveAll();
}

TEST_F(VisualWindowTest, ButtonDefinitionErrors)
{
    // The mask lacks the H' prefix, which gives -112.
    QString noPrefix = QStringLiteral("\"a\", \"b\", 12");
    try {
        CreateVisualButton(VISUAL_FELI, 0, noPrefix, &context);
        ADD_FAILURE() << "no error";
    } catch (const CNBException& e) {
        EXPECT_EQ(e.GetCode(), -112);
    }
    QString any = QStringLiteral("\"a\"");
    try {
        // An unsigned value type is not a button, which gives -108.
        CreateVisualButton(VISUAL_UNSI, 0, any, &context);
        ADD_FAILURE() << "no error";
    } catch (const CNBException& e) {
        EXPECT_EQ(e.GetCode(), -108);
    }
}

} // namespace
