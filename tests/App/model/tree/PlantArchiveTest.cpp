/*
 * Checks how the plant tree is written to and read from archives. StdPlant builds a fixed tree,
 * storeTree writes it under a content mask, and the bytes are compared with the golden fixture or
 * fed back through loadTree and inspected node by node. The mask argument of storeTree decides
 * what is written, while reading follows the mask found in the file, which loadTree reports
 * through its optional out parameter. Older fixtures and hand-built Bytes check the conversions of
 * earlier versions. Damaged, truncated or inconsistent input must end in an exception instead of a
 * tree. Every test creates a PlantSettings before building or loading any node.
 */
#include "tree/BaseEngine.h"
#include "tree/BasePlant.h"
#include "tree/BaseTool.h"
#include "values/BaseValueArray.h"
#include "values/BaseValueMultitext.h"
#include "values/BaseValueString.h"
#include "values/BaseValueText.h"
#include "ModelTestSupport.h"
#include "TestPlant.h"
#include "TestValues.h"

#include <gtest/gtest.h>

using namespace nb;
using namespace nb::test;

namespace {

// Returns a CFormatedString filled by Parse from UTF-8 text, so the literals in the tests may
// carry non-ASCII characters.
CFormatedString parsed(const char* text)
{
    CFormatedString s;
    s.Parse(QString::fromUtf8(text));
    return s;
}

// Creates a multitext value owned by tool, with one parsed text per entry, the given mask, and its
// count set to the number of texts. It is added to no list; the caller chooses the list or hands
// it to SetRemoteControlValue.
CBaseValueMultitext* multitext(CBaseTool* tool, uint16_t id, uint16_t flags, const char* name,
                               std::initializer_list<const char*> texts, uint16_t mask)
{
    auto* value = new CBaseValueMultitext(id, flags, tool);
    value->SetNameText(QString::fromUtf8(name));
    for (const char* t : texts)
        value->AddText(parsed(t));
    value->SetMask(mask);
    value->SetCount(uint16_t(texts.size()));
    return value;
}

// The tree of the golden standard-value file: see make_fixtures.py beside it.
struct StdPlant : TestPlant {
    // Builds the one-machine, one-tool tree stored in std_v12.bin. Any change to a name, id, flag
    // or word here changes the stored bytes, and StandardValueFileIsWrittenByteForByte fails until
    // the fixture is made again.
    StdPlant()
    {
        plant.SetNameText(QStringLiteral("Anlage"));
        engine = addMachine(QStringLiteral("M1"));
        // The device number 3 set here is not written, so the read-back test expects 0 on the
        // loaded tool.
        tool = addTool(0, 3, QStringLiteral("G1"));

        // Read back, word 5 (the value's id) holds 1 and the shown text is "Ein", the second of
        // the two texts.
        mt = multitext(tool, 5, 3, "Betrieb", {"Aus", "Ein"}, 0x0003);
        mt->SetDefaultWord(1);
        mt->SetIndex(1);
        mt->SetValid(1);
        // A string of length 6 takes three words from id 10 on. Its text "AB" comes back padded
        // with spaces to "AB    ".
        str = new CBaseValueString(10, 3, 6, 1, tool);
        str->SetNameText(QStringLiteral("Text"));
        str->SetText(QStringLiteral("AB"));
        str->SetValid(1);
        cap = new CBaseValueText(tool);
        cap->SetNameText(QStringLiteral("Kopf"));
        cap->SetCaptionText(QStringLiteral("Kopf"));
        tool->GetParameters().Add(mt);
        tool->GetParameters().Add(str);
        tool->GetParameters().Add(cap);
        // The remote-control value goes into the tool's remote-control map under id 20, not into
        // the parameter list.
        rc = multitext(tool, 20, 2, "Start", {"Nein", "Ja"}, 0x0001);
        tool->SetRemoteControlValue(rc);
        // Flag 1 makes the status block readable after loading, which StandardValueFileIsReadBack
        // checks.
        tool->GetStatusBlock()->SetFlags(1);
        {
            // The word image is written only while the tool's own lock is held. The value at word
            // 30 is the marker the tests use to tell whether the image was stored.
            SingleLock lock(tool->GetLock());
            tool->SetWord(30, 0xBEEF);
        }
    }

    // Shortcuts to nodes that the tree holds, so a test can change one node before storing.
    CBaseEngine* engine = nullptr;
    CBaseTool* tool = nullptr;
    CBaseValueMultitext* mt = nullptr;
    CBaseValueString* str = nullptr;
    CBaseValueText* cap = nullptr;
    CBaseValueMultitext* rc = nullptr;
};

// Loads bytes and expects a CArchiveException with the given cause. A load that succeeds is
// reported as a failure, and any other exception type leaves the test as an error. The bytes are
// built by the caller before the try, so storing itself must not throw.
void expectArchiveError(const QByteArray& bytes, int cause)
{
    try {
        auto plant = loadTree<CBasePlant>(bytes);
        ADD_FAILURE() << "loaded";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.Cause(), cause);
    }
}

} // namespace

TEST(PlantArchiveTest, StandardValueFileIsWrittenByteForByte)
{
    PlantSettings settings;
    StdPlant tree;
    // Hex strings make a mismatch readable in the failure output.
    const QByteArray golden = fixture("std_v12.bin");
    // Stops at an empty fixture, since comparing with nothing would prove nothing.
    ASSERT_FALSE(golden.isEmpty());
    EXPECT_EQ(storeTree(&tree.plant, ARCHIVE_CONTENT_STDVALUES).toHex(), golden.toHex());
}

TEST(PlantArchiveTest, StandardValueFileIsReadBack)
{
    PlantSettings settings;
    int32_t mask = 0;
    auto plant = loadTree<CBasePlant>(fixture("std_v12.bin"), ARCHIVE_CONTENT_ALL, &mask);
    ASSERT_TRUE(plant);
    EXPECT_EQ(mask, ARCHIVE_CONTENT_STDVALUES); // the stored mask governs the nodes below
    EXPECT_EQ(plant->GetVersion(), 12);
    EXPECT_EQ(plant->GetName(), QStringLiteral("Anlage"));
    ASSERT_EQ(plant->GetEngines().GetCount(), 1);
    ASSERT_EQ(plant->GetTools().GetCount(), 1);
    CBaseEngine* engine = plant->GetEngines().GetEngine(0);
    CBaseTool* tool = plant->GetTools().GetTool(0);
    // After loading, the machine's list and the plant's list hold the same tool object, not two
    // copies.
    EXPECT_EQ(engine->GetTools().GetTool(0), tool);
    EXPECT_EQ(engine->GetName(), QStringLiteral("M1"));
    EXPECT_EQ(engine->GetPlant(), nullptr); // no parent references in standard values
    EXPECT_EQ(tool->GetEngine(), nullptr);
    EXPECT_EQ(tool->GetName(), QStringLiteral("G1"));
    EXPECT_EQ(tool->GetDeviceNr(), 0); // not part of the stored form

    // A 64-word image allows ids 0 to 63. DamagedFilesAreRefused relies on that bound.
    ASSERT_EQ(tool->GetWordImageSize(), 64);
    EXPECT_EQ(tool->ReadWord(5), 1);
    EXPECT_EQ(tool->ReadWord(30), 0xBEEF);

    ASSERT_EQ(tool->GetParameters().GetCount(), 3);
    auto* mt = dynamic_cast<CBaseValueMultitext*>(tool->GetParameters().GetValue(0));
    ASSERT_NE(mt, nullptr);
    EXPECT_EQ(mt->GetOwner(), tool);
    EXPECT_EQ(mt->GetId(), 5);
    EXPECT_EQ(mt->GetFlags(), 3);
    EXPECT_EQ(mt->IsValid(), 1);
    EXPECT_EQ(mt->GetDefinitionCode(), 11);
    EXPECT_EQ(mt->GetDefaultWord(), 1);
    EXPECT_EQ(mt->GetMask(), 3);
    EXPECT_EQ(mt->GetCount(), 2);
    EXPECT_EQ(mt->GetTextObject().GetText(), QStringLiteral("Ein"));

    auto* str = dynamic_cast<CBaseValueString*>(tool->GetParameters().GetValue(1));
    ASSERT_NE(str, nullptr);
    EXPECT_EQ(str->GetLength(), 6);
    // The stored text keeps the full length of 6, padded with spaces.
    EXPECT_EQ(str->GetDeviceText(), QStringLiteral("AB    "));
    auto* cap = dynamic_cast<CBaseValueText*>(tool->GetParameters().GetValue(2));
    ASSERT_NE(cap, nullptr);
    EXPECT_EQ(cap->GetCaptionText(), QStringLiteral("Kopf"));
    EXPECT_EQ(cap->GetName(), QStringLiteral("Kopf"));

    ASSERT_NE(tool->GetRemoteControlValue(20), nullptr);
    EXPECT_EQ(tool->GetRemoteControlValue(20)->GetName(), QStringLiteral("Start"));
    EXPECT_EQ(tool->GetRemoteControlValue(20)->GetWriteMode(), 0);
    ASSERT_NE(tool->GetStatusBlock(), nullptr);
    EXPECT_EQ(tool->GetStatusBlock()->GetId(), 40);
    EXPECT_EQ(tool->GetStatusBlock()->GetCount(), 8);
    EXPECT_EQ(tool->GetStatusBlock()->IsReadable(), true);
    // Under the standard-value mask, recorded values are never stored (see
    // TheMaskSelectsWhatIsStored).
    EXPECT_EQ(tool->GetRecordedValues().GetCount(), 0);

    // Writing the loaded tree gives the same file again.
    EXPECT_EQ(storeTree(plant.get(), ARCHIVE_CONTENT_STDVALUES).toHex(), fixture("std_v12.bin").toHex());
}

// Stores with ARCHIVE_CONTENT_ALL but requests only ARCHIVE_CONTENT_STDVALUES when loading. Every
// list, parent link and curve still comes back, because the mask stored in the file wins over the
// requested one.
TEST(PlantArchiveTest, EverythingSurvivesWithAllContent)
{
    PlantSettings settings;
    StdPlant tree;
    tree.tool->GetExtraParameters().Add(multitext(tree.tool, 7, 1, "Liste", {"x"}, 1));
    tree.tool->GetFaultValues().Add(multitext(tree.tool, 44, 1, "Fehler", {"f"}, 4));
    tree.tool->GetRecordedValues().Add(new CBaseValueMultitext(41, 1, tree.tool));
    tree.tool->GetRecordedValues().Add(new CBaseValueMultitext(43, 1, tree.tool));
    // Places the recorded values: id 41 at offset 0 and id 43 at offset 1, one word each, so the
    // record is 2 words long.
    tree.tool->BuildRecordMaps();
    tree.plant.SetDefaultView(3);
    // Curve 2 points at the recorded value with id 43, with scale maximum 50. Curve 1 is left
    // empty and must stay empty.
    tree.plant.GetLineAttributes(2)->SetValue(tree.tool->GetRecordedValues().GetValue(1));
    tree.plant.GetLineAttributes(2)->SetScaleMax(50);

    const QByteArray bytes = storeTree(&tree.plant, ARCHIVE_CONTENT_ALL);
    int32_t mask = 0;
    auto plant = loadTree<CBasePlant>(bytes, ARCHIVE_CONTENT_STDVALUES, &mask);
    EXPECT_EQ(mask, ARCHIVE_CONTENT_ALL);
    ASSERT_EQ(plant->GetTools().GetCount(), 1);
    CBaseTool* tool = plant->GetTools().GetTool(0);
    CBaseEngine* engine = plant->GetEngines().GetEngine(0);
    EXPECT_EQ(tool->GetEngine(), engine);
    EXPECT_EQ(engine->GetPlant(), plant.get());
    // The caption joins machine and tool name, which needs the parent link restored under this
    // mask.
    EXPECT_EQ(tool->GetCaption(), QStringLiteral("M1 - G1"));
    EXPECT_EQ(plant->GetDefaultView(), 3);
    EXPECT_EQ(tool->GetParameters().GetCount(), 3);
    ASSERT_EQ(tool->GetExtraParameters().GetCount(), 1);
    EXPECT_EQ(tool->GetExtraParameters().GetValue(0)->GetName(), QStringLiteral("Liste"));
    ASSERT_EQ(tool->GetFaultValues().GetCount(), 1);
    EXPECT_EQ(tool->GetFaultValues().GetValue(0)->GetId(), 44);
    ASSERT_EQ(tool->GetRecordedValues().GetCount(), 2);
    EXPECT_TRUE(tool->UsesRecordMaps());
    // The offsets are read back as stored, not rebuilt: 41 at 0 and 43 at 1.
    EXPECT_EQ(*tool->GetRecordOffsets().Find(41), 0);
    EXPECT_EQ(*tool->GetRecordOffsets().Find(43), 1);
    EXPECT_EQ(*tool->GetRecordWidths().Find(43), 1);
    EXPECT_EQ(tool->GetRecordWords(), 2);
    EXPECT_EQ(tool->GetRemoteControl().GetCount(), 1);
    EXPECT_NE(tool->GetStatusBlock(), nullptr);
    EXPECT_EQ(tool->ReadWord(30), 0xBEEF);
    // The curve refers to the recorded value read back, not to a copy of its own.
    EXPECT_EQ(plant->GetLineAttributes(2)->GetValue(), tool->GetRecordedValues().GetValue(1));
    EXPECT_EQ(plant->GetLineAttributes(2)->GetScaleMax(), 50);
    EXPECT_EQ(plant->GetLineAttributes(1)->GetValue(), nullptr);

    // As in the class library, a map read back inserts its entries in stored order, so entries
    // that share a bucket come back in reverse order (41 and 43 share one).
    EXPECT_EQ(tree.tool->GetRecordOffsets().Keys(), (std::vector<uint16_t>{43, 41}));
    EXPECT_EQ(tool->GetRecordOffsets().Keys(), (std::vector<uint16_t>{41, 43}));
}

TEST(PlantArchiveTest, TheMaskSelectsWhatIsStored)
{
    PlantSettings settings;
    // Each row names one stored mask and which parts must survive it: the parent links, the word
    // image with its status block, the parameters, the fault values, the recorded values with
    // their offset map, and the remote-control values. The standard-value row loses only parents
    // and recorded values.
    const struct {
        int32_t mask;
        bool parents, image, parameters, faults, recorded, remote;
    } cases[] = {
        {ARCHIVE_CONTENT_ALL, true, true, true, true, true, true},
        {0, true, true, true, true, true, true}, // 0 means everything
        {ARCHIVE_CONTENT_STS, true, true, true, true, true, true},
        {ARCHIVE_CONTENT_DATALOG, true, true, true, true, true, true},
        {ARCHIVE_CONTENT_STDVALUES, false, true, true, true, false, true},
        {0x010, false, false, true, false, false, false},
        {0x080 | 0x020, false, false, false, true, true, false},
        {0x001 | 0x040, false, false, false, false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mask);
        // A fresh tree for each row, with a fault value and a recorded value added, so every
        // column has something that can be lost.
        StdPlant tree;
        tree.tool->GetFaultValues().Add(multitext(tree.tool, 44, 1, "Fehler", {"f"}, 4));
        tree.tool->GetRecordedValues().Add(new CBaseValueMultitext(41, 1, tree.tool));
        tree.tool->BuildRecordMaps();
        const QByteArray bytes = storeTree(&tree.plant, c.mask);
        // Loading asks for everything, so only the mask used when storing limits what returns.
        auto plant = loadTree<CBasePlant>(bytes, ARCHIVE_CONTENT_ALL);
        ASSERT_TRUE(plant);
        CBaseTool* tool = plant->GetTools().GetTool(0);
        EXPECT_EQ(tool->GetEngine() != nullptr, c.parents);
        EXPECT_EQ(plant->GetEngines().GetEngine(0)->GetPlant() != nullptr, c.parents);
        // Word 30 holds the marker only when the image was stored; otherwise the loaded tool has a
        // new image.
        EXPECT_EQ(tool->ReadWord(30) == 0xBEEF, c.image);
        EXPECT_EQ(tool->GetStatusBlock() != nullptr, c.image);
        EXPECT_EQ(tool->GetParameters().GetCount(), c.parameters ? 3 : 0);
        EXPECT_EQ(tool->GetFaultValues().GetCount(), c.faults ? 1 : 0);
        EXPECT_EQ(tool->GetRecordedValues().GetCount(), c.recorded ? 1 : 0);
        EXPECT_EQ(tool->GetRecordOffsets().GetCount(), c.recorded ? 1 : 0);
        EXPECT_EQ(tool->GetRemoteControl().GetCount(), c.remote ? 1 : 0);
    }
}

TEST(PlantArchiveTest, StandardValueCheckDropsReadOnlyParametersOnly)
{
    PlantSettings settings;
    // Each case sets UseStdCheck, stores with one mask and lists the parameter ids and the
    // recorded-value count expected after loading.
    const struct {
        int useStdCheck;
        int32_t mask;
        std::vector<uint16_t> parameterIds;
        int recorded;
    } cases[] = {
        {1, ARCHIVE_CONTENT_STDVALUES, {2, 3, 4}, 0},
        {0, ARCHIVE_CONTENT_STDVALUES, {1, 2, 3, 4}, 0},
        // The recorded values of a recording are exactly the read-only values: never dropped.
        {1, ARCHIVE_CONTENT_DATALOG, {1, 2, 3, 4}, 1},
    };
    for (const auto& c : cases) {
        // The same settings object lives through all cases; setGlobal changes the switch before
        // each tree is built.
        settings.setGlobal("UseStdCheck", c.useStdCheck);
        TestPlant built;
        CBasePlant& source = built.plant;
        built.addMachine();
        CBaseTool* tool = built.addTool(0, 0);
        // Only id 1 has flags exactly 0x0001, and it is the only one the check drops. Ids with
        // 0x0003, 0x0002 and 0x0000 stay in every case.
        const uint16_t flags[] = {0x0001, 0x0003, 0x0002, 0x0000};
        for (int i = 0; i < 4; ++i)
            tool->GetParameters().Add(new CBaseValueMultitext(uint16_t(i + 1), flags[i], tool));
        // The recorded value has the same flags as id 1. Under the datalog mask it is kept, and
        // under the standard-value mask it is not stored at all, so the count is 0.
        tool->GetRecordedValues().Add(new CBaseValueMultitext(41, 0x0001, tool));

        // Filtering happens while reading: the same source tree loses id 1 or keeps it depending
        // on the switch.
        auto plant = loadTree<CBasePlant>(storeTree(&source, c.mask));
        const CBaseTool* loaded = plant->GetTools().GetTool(0);
        std::vector<uint16_t> ids;
        for (int i = 0; i < loaded->GetParameters().GetCount(); ++i)
            ids.push_back(loaded->GetParameters().GetValue(i)->GetId());
        EXPECT_EQ(ids, c.parameterIds) << c.useStdCheck << " " << c.mask;
        EXPECT_EQ(loaded->GetRecordedValues().GetCount(), c.recorded);
        // Storing does not filter.
        EXPECT_EQ(tool->GetParameters().GetCount(), 4);
    }
}

TEST(PlantArchiveTest, VersionThreeFile)
{
    PlantSettings settings;
    auto plant = loadTree<CBasePlant>(fixture("legacy_v3.bin"));
    ASSERT_TRUE(plant);
    EXPECT_EQ(plant->GetVersion(), 3);
    EXPECT_EQ(plant->GetName(), QStringLiteral("Alt"));
    EXPECT_EQ(plant->GetDefaultView(), 7);
    // The two legacy header values of the old plant record come back unchanged.
    EXPECT_EQ(plant->GetLegacyValue(0), 11);
    EXPECT_EQ(plant->GetLegacyValue(1), 22);
    CBaseTool* tool = plant->GetTools().GetTool(0);
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->GetName(), QStringLiteral("G1"));
    EXPECT_EQ(tool->GetEngine(), plant->GetEngines().GetEngine(0));
    EXPECT_EQ(tool->GetEngine()->GetPlant(), plant.get());
    // Version 3 has no record maps: the recorded value is present, but its offset map stays empty.
    EXPECT_FALSE(tool->UsesRecordMaps());
    EXPECT_EQ(tool->GetRecordedValues().GetCount(), 1);
    EXPECT_EQ(tool->GetRecordOffsets().GetCount(), 0);

    ASSERT_EQ(tool->GetParameters().GetCount(), 2);
    auto* mt = dynamic_cast<CBaseValueMultitext*>(tool->GetParameters().GetValue(0));
    ASSERT_NE(mt, nullptr);
    EXPECT_EQ(mt->GetName(), QStringLiteral("Betrieb"));
    EXPECT_EQ(mt->GetFlags(), 3); // from the two access switches
    EXPECT_EQ(mt->GetDefaultWord(), 1);
    EXPECT_EQ(mt->GetTextCount(), 2);
    EXPECT_EQ(mt->GetTextObject().GetText(), QStringLiteral("Ein"));
    // The old numeric form: picture, scale, range as integers, unit.
    EXPECT_EQ(mt->GetFormatObject().GetText(), QStringLiteral("0.0"));
    EXPECT_FLOAT_EQ(mt->GetScale(), 2.0f);
    EXPECT_DOUBLE_EQ(mt->GetMax(), 50.0);
    EXPECT_DOUBLE_EQ(mt->GetMin(), -10.0);
    EXPECT_EQ(mt->GetUnitText(), QStringLiteral("V"));
    auto* str = dynamic_cast<CBaseValueString*>(tool->GetParameters().GetValue(1));
    ASSERT_NE(str, nullptr);
    EXPECT_EQ(str->GetFlags(), 1);
    // The string keeps its default text "x" beside the device text read from the image.
    EXPECT_EQ(str->GetDefaultText(), QStringLiteral("x"));
    // The old plain byte order is turned into the device order.
    EXPECT_EQ(str->GetDeviceText(), QStringLiteral("Hallo "));
    EXPECT_EQ(tool->ReadWord(12), 0x6148); // "Ha"
    EXPECT_NE(tool->GetStatusBlock(), nullptr);
    // No curves in such old files: the pens come from the registry.
    for (int curve = 0; curve < CBasePlant::curveCount; ++curve) {
        ASSERT_NE(plant->GetLineAttributes(curve), nullptr);
        EXPECT_EQ(plant->GetLineAttributes(curve)->GetThickness(), 1);
    }
}

TEST(PlantArchiveTest, VersionFourFile)
{
    PlantSettings settings;
    auto plant = loadTree<CBasePlant>(fixture("legacy_v4.bin"));
    ASSERT_TRUE(plant);
    EXPECT_EQ(plant->GetName(), QStringLiteral("Vier"));
    CBaseTool* tool = plant->GetTools().GetTool(0);
    ASSERT_NE(tool, nullptr);
    // Version 4 stores no parent links, so tool and machine come back without them.
    EXPECT_EQ(tool->GetEngine(), nullptr);
    EXPECT_EQ(plant->GetEngines().GetEngine(0)->GetPlant(), nullptr);
    auto* mt = dynamic_cast<CBaseValueMultitext*>(tool->GetParameters().GetValue(0));
    ASSERT_NE(mt, nullptr);
    EXPECT_EQ(mt->GetName(), QStringLiteral("Vier"));
    EXPECT_EQ(mt->GetFormatObject().GetText(), QStringLiteral("00"));
    EXPECT_EQ(mt->GetUnitText(), QStringLiteral("kW"));
    EXPECT_FLOAT_EQ(mt->GetScale(), 2.5f);
    EXPECT_DOUBLE_EQ(mt->GetMax(), 100.0);
    EXPECT_DOUBLE_EQ(mt->GetMin(), -5.0);
    EXPECT_EQ(mt->GetTextCount(), 3);
    EXPECT_EQ(mt->GetTextObject().GetText(), QStringLiteral("c"));
    // The status block loads unreadable, because this file does not set the flag.
    EXPECT_FALSE(tool->GetStatusBlock()->IsReadable());
}

TEST(PlantArchiveTest, VersionNineFile)
{
    PlantSettings settings;
    auto plant = loadTree<CBasePlant>(fixture("legacy_v9.bin"));
    ASSERT_TRUE(plant);
    EXPECT_EQ(plant->GetName(), QStringLiteral("Neun"));
    EXPECT_EQ(plant->GetDefaultView(), 2);
    CBaseTool* tool = plant->GetTools().GetTool(0);
    ASSERT_NE(tool, nullptr);
    EXPECT_TRUE(tool->UsesRecordMaps());
    EXPECT_EQ(*tool->GetRecordOffsets().Find(41), 0);
    // The stored offsets are used as they are, with a gap: 41 at 0 and 43 at 2.
    EXPECT_EQ(*tool->GetRecordOffsets().Find(43), 2);
    // Widths are not stored before version 12: one word each.
    EXPECT_EQ(*tool->GetRecordWidths().Find(41), 1);
    EXPECT_EQ(*tool->GetRecordWidths().Find(43), 1);
    // Offset 2 of id 43 plus its default width of 1 gives a record of 3 words.
    EXPECT_EQ(tool->GetRecordWords(), 3);
    auto* str = dynamic_cast<CBaseValueString*>(tool->GetParameters().GetValue(0));
    ASSERT_NE(str, nullptr);
    EXPECT_EQ(str->GetDeviceText(), QStringLiteral("Hi  "));
    EXPECT_EQ(str->GetWriteMode(), 0); // the stored write mode is skipped
    EXPECT_EQ(tool->GetRecordedValues().GetValue(0)->GetRaw(0), 0x1234);
}

TEST(PlantArchiveTest, VersionOneAndNewerVersions)
{
    PlantSettings settings;
    // A bare version-1 plant: name as text, no machines, two 16-bit header values.
    Bytes v1;
    // After the name come two zero words, then the default view 5 and the two legacy values that
    // the checks below expect.
    v1.newClass("CBasePlant", 1).str("Eins").w(0).w(0).w(5).w(0x1234).w(0x5678);
    auto plant = loadTree<CBasePlant>(v1.data);
    ASSERT_TRUE(plant);
    EXPECT_EQ(plant->GetName(), QStringLiteral("Eins"));
    EXPECT_EQ(plant->GetDefaultView(), 5);
    EXPECT_EQ(plant->GetLegacyValue(0), 0x1234);
    EXPECT_EQ(plant->GetLegacyValue(1), 0x5678);

    Bytes v0;
    // Version 0 ends after the default view, so no legacy value is read and the first one stays 0.
    v0.newClass("CBasePlant", 0).str("Null").w(0).w(0).w(1);
    plant = loadTree<CBasePlant>(v0.data);
    EXPECT_EQ(plant->GetLegacyValue(0), 0);
    EXPECT_EQ(plant->GetDefaultView(), 1);

    Bytes v13;
    // Version 13 is newer than the version 12 written by this code, so reading must refuse it.
    v13.newClass("CBasePlant", 13).str("").w(0);
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/newer.std");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(v13.data);
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Reading goes through a real file so that FileName on the exception can be compared with the
    // path.
    CContentArchive ar(&file, CArchive::load);
    try {
        // If reading wrongly succeeds, the object is deleted before the failure is reported.
        delete ar.ReadObjectAs<CBasePlant>();
        ADD_FAILURE() << "loaded";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.Cause(), CArchiveException::newerVersion);
        EXPECT_EQ(e.FileName(), path);
    }
}

TEST(PlantArchiveTest, DamagedFilesAreRefused)
{
    PlantSettings settings;
    {
        // A value whose words lie outside the word image.
        StdPlant tree;
        // Six characters take three words, 62, 63 and 64; word 64 lies past the 64-word image.
        tree.str->SetId(62); // three words from 62 on
        expectArchiveError(storeTree(&tree.plant, ARCHIVE_CONTENT_ALL), CArchiveException::badIndex);
    }
    {
        StdPlant tree;
        // A one-word value just past the last valid id, 63.
        tree.mt->SetId(64);
        expectArchiveError(storeTree(&tree.plant, ARCHIVE_CONTENT_ALL), CArchiveException::badIndex);
    }
    {
        // One value in two lists: a second owner is refused instead of a double delete.
        StdPlant tree;
        tree.tool->GetRecordedValues().Add(tree.mt);
        const QByteArray bytes = storeTree(&tree.plant, ARCHIVE_CONTENT_ALL);
        // Detaches mt from the recorded list without deleting it, so the tree deletes it once,
        // through the parameter list.
        tree.tool->GetRecordedValues().RemoveAll(false);
        expectArchiveError(bytes, CArchiveException::badIndex);
    }
    {
        // A value of another device in this device's list.
        StdPlant tree;
        // The foreign value belongs to a tool on the stack. It is taken out of the list and
        // deleted by hand, so the tree does not delete it too.
        CBaseTool other(nullptr);
        auto* foreign = new CBaseValueMultitext(6, 1, &other);
        tree.tool->GetParameters().Add(foreign);
        expectArchiveError(storeTree(&tree.plant, ARCHIVE_CONTENT_STDVALUES), CArchiveException::badIndex);
        tree.tool->GetParameters().Remove(foreign);
        delete foreign;
    }
    {
        // A value without its device.
        StdPlant tree;
        tree.tool->GetParameters().Add(new CBaseValueText(nullptr));
        expectArchiveError(storeTree(&tree.plant, ARCHIVE_CONTENT_ALL), CArchiveException::badIndex);
    }
    {
        // A tool that no machine owns.
        StdPlant tree;
        auto* stray = new CBaseTool(tree.engine);
        tree.plant.GetTools().Add(stray);
        expectArchiveError(storeTree(&tree.plant, ARCHIVE_CONTENT_STDVALUES), CArchiveException::badIndex);
        // The stray tool is removed and deleted by hand, so that the plant's list does not delete
        // it.
        tree.plant.GetTools().Remove(stray);
        delete stray;
    }
}

// Every prefix, from 0 bytes to one byte short of the whole file, must throw a CException of some
// kind. A tree loaded from any prefix counts as a failure.
TEST(PlantArchiveTest, EveryTruncationFailsCleanly)
{
    PlantSettings settings;
    const QByteArray golden = fixture("std_v12.bin");
    ASSERT_FALSE(golden.isEmpty());
    for (qsizetype size = 0; size < golden.size(); ++size) {
        try {
            auto plant = loadTree<CBasePlant>(golden.left(size));
            ADD_FAILURE() << "loaded from " << size << " bytes";
        } catch (const CException&) {
        }
    }
}

// Changes each byte in turn to 0xFF, to 0x00 and to itself with the lowest bit flipped. Each
// version must either throw or give a tree that can be walked without harm.
TEST(PlantArchiveTest, DamagedBytesNeverCorruptMemory)
{
    PlantSettings settings;
    const QByteArray golden = fixture("std_v12.bin");
    ASSERT_FALSE(golden.isEmpty());
    int loaded = 0;
    for (qsizetype i = 0; i < golden.size(); ++i) {
        for (char replacement : {char(0xFF), char(0x00), char(golden[i] ^ 0x01)}) {
            // 0xFF or 0x00 can equal the original byte; that case would load the unchanged file,
            // so it is skipped.
            if (replacement == golden[i])
                continue;
            QByteArray damaged = golden;
            damaged[i] = replacement;
            try {
                auto plant = loadTree<CBasePlant>(damaged);
                if (plant) {
                    ++loaded;
                    // A tree that loads must be usable.
                    RecordingChoiceList combo;
                    plant->FillToolCombo(combo);
                    for (int t = 0; t < plant->GetTools().GetCount(); ++t) {
                        CBaseTool* tool = plant->GetTools().GetTool(t);
                        for (int v = 0; v < tool->GetParameters().GetCount(); ++v) {
                            CBaseValue* value = tool->GetParameters().GetValue(v);
                            CFormatedString text;
                            value->GetText(text, 1);
                            value->GetRaw(0);
                        }
                    }
                }
            } catch (const CException&) {
            }
        }
    }
    EXPECT_GT(loaded, 0); // bytes of texts and words may change without harm
}
