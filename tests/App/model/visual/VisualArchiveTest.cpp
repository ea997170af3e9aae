/*
 * Checks that visual values survive an archive round trip. Values built from definition lines are
 * stored with their owning tool through storeTree and read back with loadTree. Hand-made node
 * version 4 bytes are appended behind a stored tool and read with a content archive. toolThen and
 * loadBehindTool belong together: the hand-made value names the tool as its owner object, so the
 * tool has to come first in the stream. Each test sets status-block words before the values are
 * read, so the loaded value's text can be compared.
 */
#include "visual/BaseVValueA1M.h"
#include "visual/BaseVValueAFKLA.h"
#include "visual/BaseVValueAJANE.h"
#include "visual/BaseVValueALEIS.h"
#include "visual/BaseVValueBMPS.h"
#include "visual/BaseVValueDynINT.h"
#include "visual/BaseVValueFehler.h"
#include "visual/BaseVValueLittleINT.h"
#include "visual/VisualTypes.h"
#include "VisualTestSupport.h"

#include <gtest/gtest.h>

using namespace nb;
using namespace nb::test;

namespace {

// Derives from VisualTool for its tool and word image; the helpers below build and read archives
// around that tool.
class VisualArchiveTest : public ::testing::Test, protected VisualTool {
protected:
    // The tool stored as a standard-value file does it, then the hand-made bytes behind it.
    QByteArray toolThen(const QByteArray& handMade)
    {
        // The tool is written first, so the owner reference (object 2) in the hand-made value
        // points to an object already read.
        return storeTree(&tool, ARCHIVE_CONTENT_STDVALUES) + handMade;
    }
    // Reads the tool and the object behind it from one archive.
    template <typename T>
    std::unique_ptr<T> loadBehindTool(const QByteArray& bytes, std::unique_ptr<CBaseTool>& loadedTool)
    {
        // QBuffer needs a non-const array, so the bytes are copied.
        QByteArray copy = bytes;
        QBuffer buffer(&copy);
        buffer.open(QIODevice::ReadOnly);
        CContentArchive ar(&buffer, CArchive::load);
        // This is the same content mask that toolThen stores the tool with.
        ar.SetContentMask(ARCHIVE_CONTENT_STDVALUES);
        // Objects come back in stream order, the tool first and then the value behind it. The tool
        // is handed out through loadedTool so that it can outlive the value that names it as
        // owner.
        loadedTool.reset(ar.ReadObjectAs<CBaseTool>());
        std::unique_ptr<T> object(ar.ReadObjectAs<T>());
        ar.Close();
        return object;
    }
    // The parts every one-word value of a node version 4 archive starts with: the node (its name
    // as a string), the owner (the tool, object 2), the value words, the numeric part and the
    // default word.
    static Bytes version4Value(const char* className, const char* name, int id, int code)
    {
        Bytes b;
        b.newClass(className, 4).str(name).w(2).w(0x8000).w(VALUE_READABLE).w(1).w(id).w(code);
        b.str("");
        f32(b, 1.0f);
        f64(b, 0.0);
        f64(b, 0.0);
        b.str("").w(0);
        return b;
    }
};

// One value of every class, stored with the tool and read back: each shows the same text from
// the same words of the status block.
TEST_F(VisualArchiveTest, EveryClassComesBackUnderTheCurrentVersion)
{
    // Every line gets object number 0, so each value reads from word 40 on.
    const std::pair<int, const char*> definitions[] = {
        {VISUAL_HEXA, "\"Status 0000\""},
        {VISUAL_TEXT, "\"Caption\""},
        {VISUAL_BILD, "H'0001, H'0002"},
        {VISUAL_DOPP, "\"Energy\", \"kWh\""},
        {VISUAL_LEIS, "\"Power 00000 kW\", 0.5, 3"},
        {VISUAL_JANE, "H'0004, \"Pump  on\", \"x  off\", 1"},
        {VISUAL_FKLA, "\"Flags\", H'1, \"A\", H'2, \"B\", H'4, \"C\", H'8, \"D\""},
        {VISUAL_UNSI, "\"Speed 0000 rpm\", 10"},
        {VISUAL_INTE, "\"Temp 000.0 C\", 1"},
        {VISUAL_COSP, "\"cos phi\""},
        {VISUAL_A1M, "\"Mode\", H'0001, \"Auto\", H'1234, \"<b>Hand</b>\""},
        {VISUAL_FEHL, "H'0234, \"Overheat\", \"unused\", 17, H'0010"},
        {VISUAL_MULT, "\"State\", 1, \"One\", 4660, \"Many\""},
        {VISUAL_UNS_, "\"Bits 00 x\", H'0F00, 1"},
        {VISUAL_INT_, "\"Bits 00 x\", H'0F00, 1"},
        {VISUAL_DYNI, "\"Flow 00000 l\", 5, 3, 1"},
        {VISUAL_DYNU, "\"Flow 00000 l\", 5, 3, 1"},
        {VISUAL_DOP_, "\"Count 0000\", 10"},
        {VISUAL_BMPS, "H'F0FF, 3, 5, 4660, 9"},
    };
    // Words 40..45 give each value something to show. Word 43 is the LEIS factor word (40 + 3) and
    // word 45 is the DYNI and DYNU exponent word (40 + 5).
    setWords({{40, 0x1234}, {41, 0x0002}, {42, 0x0005}, {43, 3}, {44, 0}, {45, 1}});
    std::vector<QString> texts;
    for (const auto& [type, rest] : definitions) {
        auto value = make(type, 0, rest);
        // The text is taken before release hands the value to the tool's list, which owns it from
        // then on.
        texts.push_back(textOf(*value, 1));
        tool.GetParameters().Add(value.release());
    }
    // Index 11 is the FEHL line of definitions; the cast confirms that order before the round trip
    // relies on it.
    auto* fault = dynamic_cast<CBaseVValueFehler*>(tool.GetParameters().GetAt(11));
    ASSERT_NE(fault, nullptr);
    const QByteArray bytes = storeTree(&tool, ARCHIVE_CONTENT_STDVALUES);
    auto loaded = loadTree<CBaseTool>(bytes, ARCHIVE_CONTENT_STDVALUES);
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->GetParameters().GetCount(), int(std::size(definitions)));
    for (int i = 0; i < loaded->GetParameters().GetCount(); ++i) {
        // Both lists keep the order of definitions, so index i pairs each original with its loaded
        // copy.
        const auto* original = static_cast<const CBaseValue*>(tool.GetParameters().GetAt(i));
        const auto* value = static_cast<const CBaseValue*>(loaded->GetParameters().GetAt(i));
        SCOPED_TRACE(original->GetRuntimeClass()->ClassName());
        EXPECT_STREQ(value->GetRuntimeClass()->ClassName(), original->GetRuntimeClass()->ClassName());
        EXPECT_EQ(value->GetNameObject().GetText(), original->GetNameObject().GetText());
        EXPECT_EQ(value->GetDefinitionCode(), original->GetDefinitionCode());
        EXPECT_EQ(value->GetId(), original->GetId());
        // The status words are the same before and after, so equal texts show that the loaded
        // value reads the same words with the same settings.
        EXPECT_EQ(textOf(*value, 1), texts[size_t(i)]);
    }
    // Beyond the text, the numbers each class keeps are compared; the fault's id is its word
    // index, 40 + 0.
    const auto* loadedFault = dynamic_cast<const CBaseVValueFehler*>(loaded->GetParameters().GetAt(11));
    ASSERT_NE(loadedFault, nullptr);
    EXPECT_EQ(loadedFault->GetAlarmBitMask(), 0x0234);
    EXPECT_EQ(loadedFault->GetAlarmNumber(), 17);
    EXPECT_EQ(loadedFault->GetAlarmGroupMask(), 0x0010);
    EXPECT_EQ(loadedFault->GetId(), 40);
    const auto* dyn = dynamic_cast<const CBaseVValueDynINT*>(loaded->GetParameters().GetAt(15));
    ASSERT_NE(dyn, nullptr);
    // 45 = 40 + 5 from the line's first field; the mask 3 is the second field.
    EXPECT_EQ(dyn->GetExponentWordIndex(), 45);
    EXPECT_EQ(dyn->GetExponentMask(), 3);
    const auto* field = dynamic_cast<const CBaseVValueLittleINT*>(loaded->GetParameters().GetAt(14));
    ASSERT_NE(field, nullptr);
    // Mask H'0F00 starts at bit 8 and is four bits wide, so sign extension fills the upper 12
    // bits: 0xFFF0.
    EXPECT_EQ(field->GetShift(), 8);
    EXPECT_EQ(field->GetSignExtension(), 0xFFF0);
    const auto* list = dynamic_cast<const CBaseVValueBMPS*>(loaded->GetParameters().GetAt(18));
    ASSERT_NE(list, nullptr);
    // 4660 is the hex value 0x1234 written in decimal in the line.
    EXPECT_EQ(list->GetValues(), (std::vector<uint16_t>{3, 5, 4660, 9}));
    const auto* product = dynamic_cast<const CBaseVValueALEIS*>(loaded->GetParameters().GetAt(4));
    ASSERT_NE(product, nullptr);
    EXPECT_EQ(product->GetFactorWordIndex(), 43);
}

TEST_F(VisualArchiveTest, ConditionTextsOfVersion4AreStrings)
{
    // Id 5 reads word 45. In 0x5551 the bit 0x0004 is clear, and with the XOR flag set that shows
    // the true text.
    setWord(45, 0x5551);
    Bytes b = version4Value("CBaseVValueAJANE", "Pump", 5, VISUAL_JANE);
    // Node version 4 stores the false text first, then the true one, then the XOR flag as a double
    // word, and the bit mask last.
    b.str("off").str("on").dw(1).w(0x0004);
    std::unique_ptr<CBaseTool> loadedTool;
    auto value = loadBehindTool<CBaseVValueAJANE>(toolThen(b.data), loadedTool);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->GetVersion(), 4);
    EXPECT_EQ(value->GetName(), QStringLiteral("Pump"));
    EXPECT_EQ(value->GetTextTrue().GetText(), QStringLiteral("on"));
    EXPECT_EQ(value->GetTextFalse().GetText(), QStringLiteral("off"));
    EXPECT_TRUE(value->GetXor());
    EXPECT_EQ(textOf(*value), QStringLiteral("on"));
    // The value is destroyed before loadedTool, the tool it names as owner.
    value.reset();
}

TEST_F(VisualArchiveTest, FlagTextsOfVersion4AreStrings)
{
    // Id 6 reads word 46, and 0x0009 sets the masks 1 and 8, giving "A D".
    setWord(46, 0x0009);
    Bytes b = version4Value("CBaseVValueAFKLA", "Flags", 6, VISUAL_FKLA);
    // All four texts come first, then the four masks in the same order.
    b.str("A").str("B").str("C").str("D").w(1).w(2).w(4).w(8);
    std::unique_ptr<CBaseTool> loadedTool;
    auto value = loadBehindTool<CBaseVValueAFKLA>(toolThen(b.data), loadedTool);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->GetFlagText(3).GetText(), QStringLiteral("D"));
    EXPECT_EQ(value->GetMask(3), 8);
    EXPECT_EQ(textOf(*value), QStringLiteral("A D"));
    value.reset();
}

TEST_F(VisualArchiveTest, TextMapOfVersion4HoldsStrings)
{
    // Id 7 reads word 47, so the word 2 selects the entry keyed 2.
    setWord(47, 0x0002);
    Bytes b = version4Value("CBaseVValueA1M", "Mode", 7, VISUAL_A1M);
    // A count word comes first, then pairs of a key word and a string.
    b.w(2).w(1).str("Auto").w(2).str("<b>Hand</b>");
    std::unique_ptr<CBaseTool> loadedTool;
    auto value = loadBehindTool<CBaseVValueA1M>(toolThen(b.data), loadedTool);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->GetTextCount(), 2);
    CFormatedString out;
    value->GetText(out, 0);
    // The markup is parsed on loading: the text loses its tags, and its first run carries the
    // weight 900 from the <b> tag.
    EXPECT_EQ(out.GetText(), QStringLiteral("Hand"));
    EXPECT_EQ(out.GetRun(0).format.font.lfWeight, 900);
    value.reset();
}

TEST_F(VisualArchiveTest, ExponentWordOutsideTheImageIsABadFile)
{
    // Object 0 with exponent field 5 stores the exponent word index 45, written as the bytes 2d
    // 00.
    auto value = make(VISUAL_DYNI, 0, "\"F 0000\", 5, 3, 1");
    tool.GetParameters().Add(value.release());
    QByteArray bytes = storeTree(&tool, ARCHIVE_CONTENT_STDVALUES);
    // The exponent word index is the last word of the value, before the list ends.
    const QByteArray index = QByteArray::fromHex("2d00");
    // lastIndexOf skips any earlier bytes that happen to equal the index.
    const qsizetype at = bytes.lastIndexOf(index);
    ASSERT_GT(at, 0);
    // 0x0040 is 64, one past the last word of the 64-word image, so loading has to reject the
    // file.
    bytes[at] = char(0x40);
    bytes[at + 1] = char(0x00);
    EXPECT_ANY_THROW(loadTree<CBaseTool>(bytes, ARCHIVE_CONTENT_STDVALUES));
}

} // namespace
