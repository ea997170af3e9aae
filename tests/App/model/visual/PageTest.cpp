/*
 * Checks how a page reads its section from the plant's config text, how it keeps its item and
 * value lists, and how it stores and loads itself along with its background picture. Checks how a
 * text-list value parses its definition, looks texts up, fills a choice list and survives storing.
 * The fixture hands the config text to VisualTool and gives the load context a path expander that
 * knows only one placeholder. Each round-trip test stores an object to bytes and loads it back
 * through the support helpers before comparing fields.
 */
#include "tree/ChoiceList.h"
#include "values/ValueDefinition.h"
#include "visual/BaseValueTextList.h"
#include "visual/BaseView.h"
#include "visual/VisualLoadContext.h"
#include "visual/VisualTypes.h"
#include "visual/VisualWndButtonOpenView.h"
#include "visual/VisualWndValue.h"
#include "TextFileReader.h"

#include <QTemporaryDir>
#include "NBException.h"
#include "VisualTestSupport.h"

#include <gtest/gtest.h>

using namespace nb;
using namespace nb::test;

namespace {

// VIEW1 names its bitmap through a placeholder the expander rejects, VIEW2 uses a plain file with
// no position keys, and VIEW3 uses the known placeholder with a full rectangle; there is no VIEW4
// section.
const QByteArray plantWithPages = "[Config]\r\nDataBufferSize=64\r\nVisValuesStartID=40\r\nVisValuesCount=8\r\n"
                                  "[VIEW1]\r\nNAME=<b>\xDC" "bersicht</b>\r\nBITMAPFILE=%UNKNOWN%\\p.bmp\r\n"
                                  "BITMAP X-POS=5\r\nBITMAP WIDTH=300\r\nLEVEL=2\r\nTYPE=1\r\nPARENT=Anlage\r\n"
                                  "[VIEW2]\r\nBITMAPFILE=plain.bmp\r\n"
                                  "[VIEW3]\r\nBITMAPFILE=%PICS%\\p3.bmp\r\nBITMAP X-POS=4\r\nBITMAP Y-POS=6\r\n"
                                  "BITMAP WIDTH=320\r\nBITMAP HEIGHT=240\r\n";

// Returns 0 for a path without any percent sign, returns -110 for a path with a percent sign but
// no %PICS%, and otherwise replaces %PICS%, so %PICS%\p3.bmp becomes C:\pics\p3.bmp.
int expandKnown(QString& path)
{
    if (!path.contains(u'%'))
        return 0;
    if (!path.contains(QStringLiteral("%PICS%")))
        return -110;
    path.replace(QStringLiteral("%PICS%"), QStringLiteral("C:\\pics"));
    return 0;
}

class PageTest : public ::testing::Test, protected VisualTool {
protected:
    // The base class is built from the config text before the context member exists, so the
    // expander can only be set in the constructor body.
    PageTest() : VisualTool(plantWithPages) { context.expandPath = expandKnown; }
    VisualLoadContext context;
};

TEST_F(PageTest, PageReadsItsSection)
{
    struct Case {
        int number;
        const char* name;
        const char* file;
        int x, y, width, height, level, type;
        const char* parent;
    } cases[] = {
        {1, "Übersicht", "", 0, 0, 0, 0, 2, 1, "Anlage"},
        {2, "", "plain.bmp", 0, 0, -1, -1, 0, 0, ""},
        {3, "", "C:\\pics\\p3.bmp", 4, 6, 320, 240, 0, 0, ""},
        {4, "", "", 0, 0, -1, -1, 0, 0, ""},
    };
    // Case 1 expects an empty file name and a zero rectangle because its path expansion fails;
    // cases 2 and 4 expect width and height -1 where no size keys are read, and level and type 0
    // after loading.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        CBaseView page(uint16_t(c.number));
        // Level and type are -1 before LoadCfg runs, which tells an unloaded page apart from one
        // whose section lacks those keys.
        EXPECT_EQ(page.GetLevel(), -1);
        EXPECT_EQ(page.GetType(), -1);
        page.LoadCfg(context);
        // The NAME key's bold markup is removed, so only the plain text is compared.
        EXPECT_EQ(page.GetName(), QString::fromUtf8(c.name));
        const CBasePicture& picture = page.GetPicture();
        EXPECT_EQ(picture.GetFileName(), QString::fromUtf8(c.file));
        EXPECT_EQ(picture.GetX(), c.x);
        EXPECT_EQ(picture.GetY(), c.y);
        EXPECT_EQ(picture.GetWidth(), c.width);
        EXPECT_EQ(picture.GetHeight(), c.height);
        EXPECT_EQ(page.GetLevel(), c.level);
        EXPECT_EQ(page.GetType(), c.type);
        EXPECT_EQ(page.GetParent(), QString::fromUtf8(c.parent));
    }
}

TEST_F(PageTest, ItemListsAndClear)
{
    CBaseView page(1);
    page.AddValue(make(VISUAL_UNSI, 0, "\"S 0\", 1"));
    page.AddItem(WrapVisualValue(make(VISUAL_UNSI, 1, "\"T 0\", 1")));
    page.GetPicture().SetFileName(QStringLiteral("x.bmp"));
    page.GetPicture().SetRect(1, 2, 3, 4);
    // Index 0 selects the items, index 1 the values, and every other index, including negative
    // ones, gives null.
    EXPECT_EQ(page.GetItemList(0), &page.GetItems());
    EXPECT_EQ(page.GetItemList(1), &page.GetValues());
    EXPECT_EQ(page.GetItemList(2), nullptr);
    EXPECT_EQ(page.GetItemList(-1), nullptr);
    EXPECT_EQ(page.GetItemList(0)->GetCount(), 1);
    EXPECT_EQ(page.GetItemList(1)->GetCount(), 1);
    // Clear empties both lists and resets the picture's file name and size.
    page.Clear();
    EXPECT_EQ(page.GetItems().GetCount(), 0);
    EXPECT_EQ(page.GetValues().GetCount(), 0);
    EXPECT_EQ(page.GetPicture().GetFileName(), QString());
    EXPECT_EQ(page.GetPicture().GetWidth(), 0);
}

TEST_F(PageTest, PictureCopiesFileAndPlace)
{
    CBasePicture source;
    source.SetFileName(QStringLiteral("a.bmp"));
    source.SetRect(1, 2, 3, 4);
    CBasePicture copy;
    copy.CopyFrom(source);
    EXPECT_EQ(copy.GetFileName(), QStringLiteral("a.bmp"));
    // Packs the four fields into one number: x 1, y 2, width 3 and height 4 give 1 + 20 + 300 +
    // 4000 = 4321.
    EXPECT_EQ(copy.GetX() + copy.GetY() * 10 + copy.GetWidth() * 100 + copy.GetHeight() * 1000, 4321);
}

// The picture's stored form, written from its documented layout.
TEST_F(PageTest, PictureStoredForm)
{
    CBasePicture picture;
    picture.SetFileName(QStringLiteral("p.bmp"));
    picture.SetRect(1, 2, 3, 4);
    const QByteArray bytes = storeTree(&picture, ARCHIVE_CONTENT_ALL);
    Bytes expected;
    // The class header carries schema 0, then the rectangle in SetRect order, then the file name.
    expected.newClass("CBasePicture", 0).dw(1).dw(2).dw(3).dw(4).str("p.bmp");
    EXPECT_EQ(bytes.toHex(), expected.data.toHex());
    auto loaded = loadTree<CBasePicture>(bytes);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetFileName(), QStringLiteral("p.bmp"));
    EXPECT_EQ(loaded->GetHeight(), 4);
}

TEST_F(PageTest, PageRoundTripKeepsItemsAndValues)
{
    CBaseView page(3);
    // The bold markup is dropped when the name is set, so the loaded page reports just Seite.
    page.SetNameText(QStringLiteral("<b>Seite</b>"));
    page.SetParent(QStringLiteral("Oben"));
    page.GetPicture().SetFileName(QStringLiteral("bg.bmp"));
    page.GetPicture().SetRect(1, 2, 640, 480);
    page.AddValue(make(VISUAL_UNSI, 0, "\"Drehzahl 0000 rpm\", 1"));
    auto* item = static_cast<CVisualWndValue*>(page.AddItem(WrapVisualValue(make(VISUAL_DOPP, 1, "\"E\", \"kWh\""))));
    // Six geometry fields; the test reads back the third as the width (200) and the fourth as the
    // value width (60).
    item->ParseGeometry(QStringLiteral("10;20;200;60;30;22"), context);
    QString more = QStringLiteral("\"Weiter\"");
    // Four geometry fields for the button, which opens page 4; the width of 80 is checked after
    // loading.
    page.AddItem(CreateVisualButton(VISUAL_MORE, 4, more, &context))->ParseGeometry(QStringLiteral("1;2;80;24"), context);
    // Words 40 to 42 lie in the range that the config text opens at VisValuesStartID=40; the
    // expected texts 1234 rpm and 77 come from them.
    setWords({{40, 1234}, {41, 0}, {42, 77}});

    const QByteArray bytes = storeTree(&page, ARCHIVE_CONTENT_STDVALUES);
    auto loaded = loadTree<CBaseView>(bytes, ARCHIVE_CONTENT_STDVALUES);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetName(), QStringLiteral("Seite"));
    EXPECT_EQ(loaded->GetParent(), QStringLiteral("Oben"));
    EXPECT_EQ(loaded->GetPicture().GetFileName(), QStringLiteral("bg.bmp"));
    EXPECT_EQ(loaded->GetPicture().GetWidth(), 640);
    ASSERT_EQ(loaded->GetValues().GetCount(), 1);
    const auto* value = static_cast<const CBaseValue*>(loaded->GetValues().GetAt(0));
    EXPECT_EQ(textOf(*value, 1), QStringLiteral("1234 rpm"));
    ASSERT_EQ(loaded->GetItems().GetCount(), 2);
    const auto* window = dynamic_cast<const CVisualWndValue*>(loaded->GetItems().GetAt(0));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetWidth(), 200);
    EXPECT_EQ(window->GetValueWidth(), 60);
    EXPECT_EQ(textOf(*window->GetValue()), QStringLiteral("77"));
    const auto* button = dynamic_cast<const CVisualWndButtonOpenView*>(loaded->GetItems().GetAt(1));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetCaption(), QStringLiteral("Weiter"));
    EXPECT_EQ(button->GetPage(), 4);
    EXPECT_EQ(button->GetWidth(), 80);
    // The values' tool came with them and belongs to nobody else.
    CBaseTool* owner = value->GetOwner();
    // The loaded page is destroyed first, so its values are gone before the tool they point to is
    // deleted.
    loaded.reset();
    delete owner;
}

class TextListTest : public PageTest {
protected:
    std::unique_ptr<CBaseValueTextList> parse(const char* rest, CTextFileReader* reader = nullptr)
    {
        // Every list gets id 5, is readable and writable, and is bound to the fixture's tool; the
        // reader supplies continuation lines.
        auto list = std::make_unique<CBaseValueTextList>(5, VALUE_READABLE | VALUE_WRITABLE, &tool);
        QString text = QString::fromUtf8(rest);
        list->ParseDefinition(text, definitionBufferSize, reader, nullptr);
        return list;
    }
};

TEST_F(TextListTest, DefinitionLetterMakesATextList)
{
    std::unique_ptr<CBaseValue> value;
    // The definition holds three texts, including an empty one that still counts; the bold text
    // keeps its weight in its first run.
    ASSERT_EQ(CreateParamFromDefinition(&tool, QStringLiteral("0,0,0,3;!#5,3,\"Aus\",\"<b>Ein</b>\",\"\""), nullptr, value), 0);
    auto* list = dynamic_cast<CBaseValueTextList*>(value.get());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetDefinitionCode(), 40);
    EXPECT_EQ(list->GetId(), 5);
    EXPECT_EQ(list->GetCount(), 3);
    EXPECT_EQ(list->GetTextAt(1).GetText(), QStringLiteral("Ein"));
    EXPECT_EQ(list->GetTextAt(1).GetRun(0).format.font.lfWeight, 900);
    // Neither read nor written: dropped like every such definition.
    EXPECT_EQ(CreateParamFromDefinition(&tool, QStringLiteral("0,0,0,0;!#5,1,\"A\""), nullptr, value), definitionDropped);
}

TEST_F(TextListTest, LookupsAndCombo)
{
    // H'0004 gives a count of 4 written in the H' prefix form; the texts are Aus, an empty one,
    // Ein and Aus.
    auto list = parse("H'0004, \"Aus\", \"\", \"Ein\", \"Aus\"");
    EXPECT_EQ(list->GetCount(), 4);
    EXPECT_EQ(list->GetTextAt(2).GetText(), QStringLiteral("Ein"));
    EXPECT_EQ(list->GetTextAt(4).GetText(), QStringLiteral("???"));
    EXPECT_EQ(list->GetTextAt(0xFFFF).GetText(), QStringLiteral("???"));
    EXPECT_EQ(list->IndexOf(QStringLiteral("Aus")), 0);
    // Lookup matches case and returns the first hit; a miss returns the count, here 4.
    EXPECT_EQ(list->IndexOf(QStringLiteral("aus")), 4);
    EXPECT_EQ(list->IndexOf(QStringLiteral("Zu")), 4);
    RecordingChoiceList combo;
    combo.AddString(QStringLiteral("old"), 99);
    // Filling the combo replaces its old entry and skips the empty text, and each entry's data is
    // the text's index, so the indexes are 0, 2 and 3.
    list->FillCombo(combo);
    EXPECT_EQ(combo.texts, (std::vector<QString>{QStringLiteral("Aus"), QStringLiteral("Ein"), QStringLiteral("Aus")}));
    EXPECT_EQ(combo.data, (std::vector<intptr_t>{0, 2, 3}));
    EXPECT_EQ(list->GetDouble(), 0.0);
    uint16_t word = 7;
    // Storing returns 0 and leaves the raw word untouched.
    EXPECT_EQ(list->StoreRaw(&word), 0);
    EXPECT_EQ(word, 7);
}

TEST_F(TextListTest, CountIsBounded)
{
    // A count of 70000 is clamped to maxTexts, a negative count gives 0, and a zero count with no
    // texts gives 0.
    EXPECT_EQ(parse("70000, \"A\"")->GetCount(), CBaseValueTextList::maxTexts);
    EXPECT_EQ(parse("-5, \"A\"")->GetCount(), 0);
    EXPECT_EQ(parse("0")->GetCount(), 0);
}

TEST_F(TextListTest, TextsContinueOnNextLines)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/d.asm");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("\"Zwei\", \\\r\n\"Drei\"\r\n");
    file.close();
    CTextFileReader reader;
    ASSERT_TRUE(reader.Open(path));
    // The trailing backslash makes the parser read the rest of the texts from the reader, where a
    // second backslash continues onto one more line.
    auto list = parse("3, \"Eins\", \\", &reader);
    ASSERT_EQ(list->GetCount(), 3);
    EXPECT_EQ(list->GetTextAt(2).GetText(), QStringLiteral("Drei"));
    try {
        // Without a reader the continuation cannot be read, and parsing throws code -110.
        parse("2, \"Eins\", \\");
        ADD_FAILURE() << "no error";
    } catch (const CNBException& e) {
        EXPECT_EQ(e.GetCode(), -110);
    }
}

TEST_F(TextListTest, StoredTextsComeBack)
{
    // The tool takes ownership of the list, so the list is stored and loaded as one of the tool's
    // extra parameters.
    tool.GetExtraParameters().Add(parse("2, \"<b>Aus</b>\", \"Ein\"").release());
    const QByteArray bytes = storeTree(&tool, ARCHIVE_CONTENT_STDVALUES);
    auto loaded = loadTree<CBaseTool>(bytes, ARCHIVE_CONTENT_STDVALUES);
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->GetExtraParameters().GetCount(), 1);
    auto* list = dynamic_cast<CBaseValueTextList*>(loaded->GetExtraParameters().GetAt(0));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetCount(), 2);
    // The bold markup does not survive, and definition code 40 is restored with the texts.
    EXPECT_EQ(list->GetTextAt(0).GetText(), QStringLiteral("Aus"));
    EXPECT_EQ(list->GetTextAt(1).GetText(), QStringLiteral("Ein"));
    EXPECT_EQ(list->GetDefinitionCode(), 40);
}

} // namespace
