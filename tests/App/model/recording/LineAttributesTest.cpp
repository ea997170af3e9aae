/*
 * Tests CLineAttributes, which holds the numbers of one curve: its pens, its scale and the value
 * it shows. The tests cover construction, copying, storing the pens under a registry subkey for
 * each curve, the archive forms of schemas 0 to 2, storing while another thread edits the curve,
 * and how CBasePlant takes its curves from the registry and from stored trees. CurveSettings
 * removes the "DL" subkey when a test ends, so pens written by one test never reach another. Pens
 * gathers the seven pen numbers, so a single EXPECT_EQ compares them all.
 */
#include "tree/BaseEngine.h"
#include "tree/BasePlant.h"
#include "tree/BaseTool.h"
#include "values/BaseValueMultitext.h"
#include "recording/LineAttributes.h"
#include "ModelTestSupport.h"
#include "TestPlant.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>

#include <atomic>
#include <thread>

using namespace nb;
using namespace nb::test;

namespace {

// Plant settings whose curve pens are removed from the registry again afterwards, so that
// other tests see the defaults.
class CurveSettings : public PlantSettings {
public:
    // The curves' subkeys lie under "DL": Save(5) writes to "DL\\Value5", as a test below checks.
    // Deleting "DL" therefore removes every stored curve.
    ~CurveSettings() { settings().RegistryKey().DeleteSubkey(QStringLiteral("DL")); }

    // Stores one named value for one curve directly, so a test can store only some of a curve's
    // pens without calling Save.
    void setPen(int curve, const char* name, quint32 value)
    {
        settings().SetRegDWord(QLatin1String(name), value, CLineAttributes::RegistrySubkey(curve));
    }
};

// Holds only the pen fields. The scale and the value are checked on their own, because Load keeps
// the scale but drops the value.
struct Pens {
    uint32_t colour;
    int32_t thickness;
    int32_t style;
    uint32_t printerColour;
    int32_t printerThickness;
    int32_t printerStyle;
    int32_t enable;
};

Pens pensOf(const CLineAttributes& a)
{
    return {a.GetColour(),       a.GetThickness(),    a.GetStyle(),
            a.GetPrinterColour(), a.GetPrinterThickness(), a.GetPrinterStyle(),
            a.GetEnablePrinterSettings()};
}

bool operator==(const Pens& x, const Pens& y)
{
    return x.colour == y.colour && x.thickness == y.thickness && x.style == y.style
           && x.printerColour == y.printerColour && x.printerThickness == y.printerThickness
           && x.printerStyle == y.printerStyle && x.enable == y.enable;
}

// googletest finds this through argument-dependent lookup and uses it to show both Pens when a
// comparison fails.
void PrintTo(const Pens& p, std::ostream* os)
{
    *os << "{" << p.colour << "," << p.thickness << "," << p.style << "," << p.printerColour << ","
        << p.printerThickness << "," << p.printerStyle << "," << p.enable << "}";
}

// The pens of a default-constructed curve and of a Load with nothing stored: colour 0, thickness 1
// and style 0, the same for the printer, and printer settings off.
const Pens defaultPens{0, 1, 0, 0, 1, 0, 0};

// One line-attributes object in its stored form.
Bytes storedAttributes(int schema, std::initializer_list<int32_t> block, std::initializer_list<int32_t> trailing)
{
    // Layout: a class header with the schema, then the block of dwords in constructor order, then
    // a null reference for the value, then the trailing dwords.
    Bytes b;
    b.newClass("CLineAttributes", schema);
    for (int32_t field : block)
        b.dw(uint32_t(field));
    b.w(0); // no value
    // Under schema 1 the trailing dwords are scale max, scale min and own scale, so the curve
    // -50..50 with its own scale ends in 50, -50, 1.
    for (int32_t field : trailing)
        b.dw(uint32_t(field));
    return b;
}

// Reads from a copy of the bytes. The BytesLeft check fails the test when a schema reads fewer
// bytes than were written.
std::unique_ptr<CLineAttributes> loadAttributes(const QByteArray& bytes)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    CArchive ar(&buffer, CArchive::load);
    std::unique_ptr<CLineAttributes> attributes(ar.ReadObjectAs<CLineAttributes>());
    EXPECT_EQ(ar.BytesLeft(), 0);
    return attributes;
}

} // namespace

TEST(LineAttributesTest, FreshAndCopiedCurves)
{
    CLineAttributes fresh;
    EXPECT_EQ(pensOf(fresh), defaultPens);
    EXPECT_EQ(fresh.GetScaleMin(), 0);
    EXPECT_EQ(fresh.GetScaleMax(), 800);
    EXPECT_EQ(fresh.GetOwnScale(), 0);
    EXPECT_EQ(fresh.GetValue(), nullptr);

    // Constructor order: colour, thickness, style, printer colour, printer thickness, printer
    // style, printer-settings switch, scale min, scale max, own scale.
    CLineAttributes given(0x0000FF, 2, 1, 0xFF0000, 3, 2, 1, -50, 50, 1);
    EXPECT_EQ(pensOf(given), (Pens{0x0000FF, 2, 1, 0xFF0000, 3, 2, 1}));
    EXPECT_EQ(given.GetScaleMin(), -50);
    EXPECT_EQ(given.GetScaleMax(), 50);
    EXPECT_EQ(given.GetOwnScale(), 1);
    EXPECT_EQ(given.GetValue(), nullptr);

    PlantSettings settings;
    CBaseTool tool(nullptr);
    CBaseValueMultitext value(41, 1, &tool);
    given.SetValue(&value);
    // CopyFrom takes the value pointer as well as the numbers. CopyNumbersFrom, tested further
    // down, leaves the pointer alone.
    fresh.CopyFrom(given);
    EXPECT_EQ(pensOf(fresh), pensOf(given));
    EXPECT_EQ(fresh.GetScaleMin(), -50);
    EXPECT_EQ(fresh.GetOwnScale(), 1);
    EXPECT_EQ(fresh.GetValue(), &value);
}

TEST(LineAttributesTest, PensLiveInTheRegistryPerCurve)
{
    CurveSettings settings;
    CLineAttributes curve(0x123456, 4, 2, 0x654321, 5, 3, 1, -10, 10, 1);
    CBaseTool tool(nullptr);
    CBaseValueMultitext value(41, 1, &tool);
    curve.SetValue(&value);

    // Nothing stored: the defaults; the scale stays and the value goes.
    curve.Load(3);
    EXPECT_EQ(pensOf(curve), defaultPens);
    EXPECT_EQ(curve.GetScaleMin(), -10);
    EXPECT_EQ(curve.GetScaleMax(), 10);
    EXPECT_EQ(curve.GetValue(), nullptr);

    CLineAttributes changed(0x00FF00, 3, 4, 0x0000FF, 2, 1, 1, 0, 800, 0);
    // Save writes the seven pen numbers as named values under the curve's subkey. None of the
    // values checked below holds the scale.
    ASSERT_TRUE(changed.Save(5));
    const QString subkey = QStringLiteral("DL\\Value5");
    CAppSettings& s = settings.settings();
    EXPECT_EQ(s.GetRegInt(QStringLiteral("Thickness"), -1, subkey), 3);
    EXPECT_EQ(s.GetRegInt(QStringLiteral("ThicknessPrinter"), -1, subkey), 2);
    EXPECT_EQ(s.GetRegInt(QStringLiteral("Style"), -1, subkey), 4);
    EXPECT_EQ(s.GetRegInt(QStringLiteral("StylePrinter"), -1, subkey), 1);
    EXPECT_EQ(s.GetRegInt(QStringLiteral("Color"), -1, subkey), 0x00FF00);
    EXPECT_EQ(s.GetRegInt(QStringLiteral("ColorPrinter"), -1, subkey), 0x0000FF);
    EXPECT_EQ(s.GetRegInt(QStringLiteral("EnablePrinterSettings"), -1, subkey), 1);

    curve.Load(5);
    EXPECT_EQ(pensOf(curve), pensOf(changed));
    // Curve 4 was never saved, so loading it resets the pens to the defaults instead of keeping
    // the pens of curve 5.
    curve.Load(4);
    EXPECT_EQ(pensOf(curve), defaultPens);

    // A partly stored curve takes the defaults for the rest.
    settings.setPen(6, "Color", 0xABCDEF);
    // Only Color is stored for curve 6, so 0xABCDEF comes from the registry and the other six
    // numbers are defaults.
    curve.Load(6);
    EXPECT_EQ(pensOf(curve), (Pens{0xABCDEF, 1, 0, 0, 1, 0, 0}));
}

TEST(LineAttributesTest, WithoutSettingsOnlyDefaults)
{
    // Without any model settings, Load still resets the curve to the defaults, and Save reports
    // failure.
    ScopedModelSettings none(nullptr);
    CLineAttributes curve(1, 2, 3, 4, 5, 6, 7, 8, 9, 10);
    curve.Load(0);
    EXPECT_EQ(pensOf(curve), defaultPens);
    EXPECT_FALSE(curve.Save(0));
}

TEST(LineAttributesTest, StoredForms)
{
    RegisterModelClasses();
    // Schema 1: the ten numbers, the value, then the scale once more.
    const CLineAttributes curve(0x0000FF, 2, 1, 0xFF0000, 3, 2, 1, -50, 50, 1);
    // Storing writes schema 1: the ten numbers, the null value, then the scale once more in the
    // order max, min, own, which is 50, -50, 1 here.
    EXPECT_EQ(storeTree(&curve, ARCHIVE_CONTENT_ALL).toHex(),
              storedAttributes(1, {0x0000FF, 2, 1, 0xFF0000, 3, 2, 1, -50, 50, 1}, {50, -50, 1}).data.toHex());

    struct Case {
        const char* what;
        Bytes bytes;
        int32_t scaleMin;
        int32_t scaleMax;
        int32_t ownScale;
    };
    const Case cases[] = {
        // Schema 0 has no trailing block: the scale of the block stands.
        {"schema 0", storedAttributes(0, {7, 2, 1, 8, 3, 2, 1, -5, 5, 1}, {}), -5, 5, 1},
        // The trailing block replaces the scale of the block.
        {"schema 1", storedAttributes(1, {7, 2, 1, 8, 3, 2, 1, -5, 5, 1}, {900, 100, 0}), 100, 900, 0},
    };
    // Every case must give the same pens and no value; only the scale depends on the schema.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto loaded = loadAttributes(c.bytes.data);
        ASSERT_TRUE(loaded);
        EXPECT_EQ(pensOf(*loaded), (Pens{7, 2, 1, 8, 3, 2, 1}));
        EXPECT_EQ(loaded->GetScaleMin(), c.scaleMin);
        EXPECT_EQ(loaded->GetScaleMax(), c.scaleMax);
        EXPECT_EQ(loaded->GetOwnScale(), c.ownScale);
        EXPECT_EQ(loaded->GetValue(), nullptr);
    }

    // A newer schema may hold more than this program knows.
    try {
        // Schema 2 must throw a CArchiveException with cause newerVersion. Reaching FAIL means the
        // bytes were read without one.
        loadAttributes(storedAttributes(2, {0, 1, 0, 0, 1, 0, 0, 0, 800, 0}, {800, 0, 0}).data);
        FAIL() << "accepted";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.Cause(), CArchiveException::newerVersion);
    }
}

TEST(LineAttributesTest, ACurveIsStoredWholeWhileTheWindowEditsIt)
{
    RegisterModelClasses();
    const CLineAttributes a(0x0000FF, 1, 0, 0x00FF00, 1, 0, 0, 0, 800, 0);
    const CLineAttributes b(0xFF0000, 5, 2, 0x808080, 6, 3, 1, -100, 100, 1);
    // The two forms differ, so any stored form of the shared curve that equals neither of them
    // mixes numbers of a and b, and counts as torn.
    const QByteArray formA = storeTree(&a, ARCHIVE_CONTENT_ALL);
    const QByteArray formB = storeTree(&b, ARCHIVE_CONTENT_ALL);
    ASSERT_NE(formA, formB);
    CLineAttributes curve;
    curve.CopyFrom(a);

    // The recorder's thread stores the curve again and again.
    std::atomic<bool> done{false};
    std::atomic<int> stored{0};
    std::atomic<int> torn{0};
    // Stores the shared curve on a second thread while the main thread edits it; the counters are
    // atomic because both threads use them.
    std::thread recorder([&] {
        while (!done.load()) {
            const QByteArray form = storeTree(&curve, ARCHIVE_CONTENT_ALL);
            if (form != formA && form != formB)
                ++torn;
            ++stored;
        }
    });
    // Meanwhile the window takes an edited copy back, or copies a whole curve in.
    QDeadlineTimer deadline(120'000);
    // Runs at least 2000 edits and goes on until the recorder has stored 100 times, but gives up
    // after 120 seconds so a stalled recorder cannot hang the run. The EXPECT_GE below then
    // reports the shortfall.
    for (int i = 0; (i < 2000 || stored.load() < 100) && !deadline.hasExpired(); ++i) {
        // Every third edit is a whole CopyFrom and the others are CopyNumbersFrom, while i % 2
        // switches the source: i = 0 copies a whole, i = 1 copies b's numbers, i = 2 a's numbers,
        // and i = 3 copies b whole.
        if (i % 3 == 0)
            curve.CopyFrom(i % 2 ? b : a);
        else
            curve.CopyNumbersFrom(i % 2 ? b : a);
    }
    // The recorder is stopped and joined before the checks, so the counters are final and the
    // curve outlives the thread.
    done.store(true);
    recorder.join();
    EXPECT_GE(stored.load(), 100);
    EXPECT_EQ(torn.load(), 0);
}

TEST(LineAttributesTest, AnEditedCopyTakenBackKeepsTheCurvesValue)
{
    PlantSettings settings;
    CBaseTool tool(nullptr);
    CBaseValueMultitext value(41, 1, &tool);
    CLineAttributes curve(0x0000FF, 1, 0, 0, 1, 0, 0, 0, 800, 0);
    curve.SetValue(&value);
    const CLineAttributes edited(0xFF0000, 4, 0, 0x00FF00, 2, 1, 1, -5, 5, 1);
    // Pens and scale come from the edited copy, but the curve keeps its own value pointer.
    curve.CopyNumbersFrom(edited);
    EXPECT_EQ(pensOf(curve), pensOf(edited));
    EXPECT_EQ(curve.GetScaleMin(), -5);
    EXPECT_EQ(curve.GetScaleMax(), 5);
    EXPECT_EQ(curve.GetOwnScale(), 1);
    EXPECT_EQ(curve.GetValue(), &value);
}

TEST(LineAttributesTest, PlantTakesItsCurvesFromTheRegistry)
{
    CurveSettings settings;
    // The pens are stored before the plant exists, so its constructor already reads them.
    settings.setPen(2, "Thickness", 7);
    settings.setPen(7, "Color", 0x112233);

    CBasePlant plant;
    EXPECT_EQ(plant.GetLineAttributes(2)->GetThickness(), 7);
    EXPECT_EQ(plant.GetLineAttributes(7)->GetColour(), 0x112233u);
    // Index 8 gives null, while index 7 is a curve.
    EXPECT_EQ(plant.GetLineAttributes(8), nullptr);

    settings.setPen(2, "Thickness", 9);
    plant.GetLineAttributes(2)->SetScaleMax(55);
    // Reloading takes thickness 9 from the registry but keeps scale max 55, which was set only in
    // memory.
    plant.ReloadLineAttributes();
    EXPECT_EQ(plant.GetLineAttributes(2)->GetThickness(), 9);
    EXPECT_EQ(plant.GetLineAttributes(2)->GetScaleMax(), 55);

    // Files older than version 7 have no curves, and a curve stored as nothing gets the
    // registry's pens as well.
    for (const char* file : {"legacy_v3.bin", "legacy_v9.bin"}) {
        SCOPED_TRACE(file);
        auto loaded = loadTree<CBasePlant>(fixture(file));
        ASSERT_TRUE(loaded);
        // Both fixtures get thickness 9 and colour 0x112233 from the registry. Curve 0 has nothing
        // stored there and keeps the default thickness 1.
        EXPECT_EQ(loaded->GetLineAttributes(2)->GetThickness(), 9);
        EXPECT_EQ(loaded->GetLineAttributes(7)->GetColour(), 0x112233u);
        EXPECT_EQ(loaded->GetLineAttributes(0)->GetThickness(), 1);
    }

    // Stored curves keep their own pens, whatever the registry holds.
    plant.GetLineAttributes(2)->SetThickness(3);
    // The curve stored in the tree keeps thickness 3 although the registry holds 9, and its scale
    // max 55 travels with it.
    auto loaded = loadTree<CBasePlant>(storeTree(&plant, ARCHIVE_CONTENT_ALL));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->GetLineAttributes(2)->GetThickness(), 3);
    EXPECT_EQ(loaded->GetLineAttributes(2)->GetScaleMax(), 55);
}

TEST(LineAttributesTest, CurveValuesGoWithTheTreeOnly)
{
    PlantSettings settings;
    TestPlant built(1);
    CBasePlant& plant = built.plant;
    CBaseTool* tool = built.tools[0];
    auto* recorded = new CBaseValueMultitext(41, 1, tool);
    tool->GetRecordedValues().Add(recorded);
    auto* parameter = new CBaseValueMultitext(5, 1, tool);
    tool->GetParameters().Add(parameter);
    // The record maps are rebuilt after the recorded value is added, before any tree is stored.
    tool->BuildRecordMaps();
    plant.GetLineAttributes(0)->SetValue(recorded);
    plant.GetLineAttributes(1)->SetValue(parameter); // not a recorded value

    struct Case {
        int32_t mask;
        bool keepsRecorded;
    };
    // Only STDVALUES contents lose curve 0's value. The other three masks keep it, pointing at the
    // loaded tool's own recorded value, not at the original. Curve 1's parameter value comes back
    // null under every mask.
    for (const Case c : {Case{ARCHIVE_CONTENT_ALL, true}, Case{ARCHIVE_CONTENT_DATALOG, true},
                         Case{ARCHIVE_CONTENT_STS, true}, Case{ARCHIVE_CONTENT_STDVALUES, false}}) {
        SCOPED_TRACE(c.mask);
        auto loaded = loadTree<CBasePlant>(storeTree(&plant, c.mask));
        ASSERT_TRUE(loaded);
        CBaseTool* loadedTool = loaded->GetTools().GetTool(0);
        if (c.keepsRecorded)
            EXPECT_EQ(loaded->GetLineAttributes(0)->GetValue(), loadedTool->GetRecordedValues().GetValue(0));
        else
            EXPECT_EQ(loaded->GetLineAttributes(0)->GetValue(), nullptr);
        EXPECT_EQ(loaded->GetLineAttributes(1)->GetValue(), nullptr);
    }

    // Closing the plant leaves no curve pointing at a deleted value.
    plant.Clear();
    // Every curve from 0 to curveCount - 1 is checked, not only the two that were given values.
    for (int curve = 0; curve < CBasePlant::curveCount; ++curve)
        EXPECT_EQ(plant.GetLineAttributes(curve)->GetValue(), nullptr);
}
