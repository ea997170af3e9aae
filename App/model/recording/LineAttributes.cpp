/*
 * Keeps one curve's pens (screen and printer colour, thickness and style, plus the printer
 * switch), its scale range and the value it shows, all guarded by one mutex. Load and Save move
 * only the pen fields to and from the curve's settings subkey, while Serialize moves every field
 * and the value through an archive. Readers take a Fields copy with Snapshot under the lock, and
 * writers fill a Fields and apply it with Assign or AssignPensLocked, so no method holds two
 * curves' locks at once.
 */
#include "recording/LineAttributes.h"

#include "AppSettings.h"
#include "Archive.h"
#include "tree/BaseTool.h"
#include "values/BaseValue.h"
#include "tree/LoadScope.h"
#include "tree/ModelSettings.h"
#include "tree/TreeContent.h"

namespace nb {

NB_IMPLEMENT_SERIAL(CLineAttributes, CObject, 1 | VERSIONABLE_SCHEMA)

namespace {

// An archive with a higher schema is refused as newer; schema 0 archives lack the trailing copy of
// the scale.
constexpr int currentSchema = 1;

// Load and Save use these same entry names, so a renamed entry is no longer read back.
const QString thicknessName = QStringLiteral("Thickness");
const QString printerThicknessName = QStringLiteral("ThicknessPrinter");
const QString styleName = QStringLiteral("Style");
const QString printerStyleName = QStringLiteral("StylePrinter");
const QString colourName = QStringLiteral("Color");
const QString printerColourName = QStringLiteral("ColorPrinter");
const QString enablePrinterName = QStringLiteral("EnablePrinterSettings");

// Whether the archive holds the value anyway: a stored reference to anything else would write
// the value, and with it its device, a second time where no owner reads it back.
bool IsStoredWithTree(const CArchive& ar, const CBaseValue* value)
{
    // When the archive's tree content leaves out recorded values, nothing is stored with the tree,
    // and the reference is written as null.
    if (!value || !(TreeContentMask(ar) & TOOL_CONTENT_RECORDED_VALUES))
        return false;
    const CBaseTool* owner = value->GetOwner();
    // A value with an owner but missing from that owner's recorded values also gives false.
    return owner && owner->GetRecordedValues().IndexOf(value) >= 0;
}

} // namespace

CLineAttributes::CLineAttributes() = default;

CLineAttributes::CLineAttributes(uint32_t colour, int32_t thickness, int32_t style, uint32_t printerColour,
                                 int32_t printerThickness, int32_t printerStyle, int32_t enablePrinterSettings,
                                 int32_t scaleMin, int32_t scaleMax, int32_t ownScale)
    : m_colour(colour)
    , m_thickness(thickness)
    , m_style(style)
    , m_printerColour(printerColour)
    , m_printerThickness(printerThickness)
    , m_printerStyle(printerStyle)
    , m_enablePrinterSettings(enablePrinterSettings)
    , m_scaleMin(scaleMin)
    , m_scaleMax(scaleMax)
    , m_ownScale(ownScale)
{
}

CLineAttributes::~CLineAttributes() = default;

QString CLineAttributes::RegistrySubkey(int curve)
{
    // Curve 3, for example, gives the subkey "DL\Value3".
    return QStringLiteral("DL\\Value%1").arg(curve);
}

void CLineAttributes::Load(int curve)
{
    const CAppSettings* settings = CModelSettings::Installed();
    const QString subkey = RegistrySubkey(curve);
    auto read = [&](const QString& name, int defaultValue) {
        // With no settings installed, every field takes its default: thickness 1, and 0 for style,
        // colours and the printer switch.
        return settings ? settings->GetRegInt(name, defaultValue, subkey) : defaultValue;
    };
    // Read first: the registry is not asked while the curve is locked.
    Fields fields{};
    fields.thickness = read(thicknessName, 1);
    fields.printerThickness = read(printerThicknessName, 1);
    fields.style = read(styleName, 0);
    fields.printerStyle = read(printerStyleName, 0);
    fields.colour = uint32_t(read(colourName, 0));
    fields.printerColour = uint32_t(read(printerColourName, 0));
    fields.enablePrinterSettings = read(enablePrinterName, 0);
    fields.value = nullptr;
    std::lock_guard lock(m_mutex);
    // Only the pens and the value: a scale changed meanwhile stays.
    AssignPensLocked(fields);
    // A loaded curve shows no value until one is assigned.
    m_value = nullptr;
}

bool CLineAttributes::Save(int curve) const
{
    CAppSettings* settings = CModelSettings::Installed();
    if (!settings)
        return false;
    const Fields f = Snapshot();
    const QString subkey = RegistrySubkey(curve);
    // Each later call comes before "&& ok", so a failed write does not skip the others; the result
    // is false if any write failed.
    bool ok = settings->SetRegInt(thicknessName, int(f.thickness), subkey);
    ok = settings->SetRegInt(printerThicknessName, int(f.printerThickness), subkey) && ok;
    ok = settings->SetRegInt(styleName, int(f.style), subkey) && ok;
    ok = settings->SetRegInt(printerStyleName, int(f.printerStyle), subkey) && ok;
    ok = settings->SetRegDWord(colourName, f.colour, subkey) && ok;
    ok = settings->SetRegDWord(printerColourName, f.printerColour, subkey) && ok;
    ok = settings->SetRegInt(enablePrinterName, int(f.enablePrinterSettings), subkey) && ok;
    return ok;
}

CLineAttributes::Fields CLineAttributes::Snapshot() const
{
    std::lock_guard lock(m_mutex);
    // The order here must follow the members of Fields: pens, then scaleMin, scaleMax, ownScale,
    // then the value.
    return {m_colour,       m_thickness, m_style,    m_printerColour, m_printerThickness, m_printerStyle,
            m_enablePrinterSettings, m_scaleMin, m_scaleMax, m_ownScale, m_value};
}

void CLineAttributes::AssignPensLocked(const Fields& f)
{
    m_colour = f.colour;
    m_thickness = f.thickness;
    m_style = f.style;
    m_printerColour = f.printerColour;
    m_printerThickness = f.printerThickness;
    m_printerStyle = f.printerStyle;
    m_enablePrinterSettings = f.enablePrinterSettings;
}

void CLineAttributes::Assign(const Fields& f, bool withValue)
{
    std::lock_guard lock(m_mutex);
    AssignPensLocked(f);
    m_scaleMin = f.scaleMin;
    m_scaleMax = f.scaleMax;
    m_ownScale = f.ownScale;
    // Without withValue the value shown stays as it is; CopyNumbersFrom relies on this.
    if (withValue)
        m_value = f.value;
}

void CLineAttributes::CopyFrom(const CLineAttributes& other)
{
    if (&other == this)
        return;
    // One lock at a time: two curves copied into each other on two threads cannot deadlock.
    Assign(other.Snapshot(), true);
}

void CLineAttributes::CopyNumbersFrom(const CLineAttributes& other)
{
    if (&other == this)
        return;
    Assign(other.Snapshot(), false);
}

void CLineAttributes::Serialize(CArchive& ar)
{
    CLoadScope scope(ar);
    if (ar.IsStoring()) {
        const Fields f = Snapshot();
        // Loading reads these fields in the same order.
        ar << f.colour << f.thickness << f.style << f.printerColour << f.printerThickness << f.printerStyle
           << f.enablePrinterSettings << f.scaleMin << f.scaleMax << f.ownScale;
        ar.WriteObject(IsStoredWithTree(ar, f.value) ? f.value : nullptr);
        // The scale is written a second time after the value, as max, min, own; on loading, these
        // copies overwrite the first ones.
        ar << f.scaleMax << f.scaleMin << f.ownScale;
        return;
    }

    const int schema = ar.GetObjectSchema();
    if (schema > currentSchema)
        ar.ThrowArchiveException(CArchiveException::newerVersion);
    Fields f{};
    ar >> f.colour >> f.thickness >> f.style >> f.printerColour >> f.printerThickness >> f.printerStyle
        >> f.enablePrinterSettings >> f.scaleMin >> f.scaleMax >> f.ownScale;
    CBaseValue* value = ar.ReadObjectAs<CBaseValue>();
    // A value is kept as a stray only if no scope has claimed it, it is not still being loaded,
    // and this call claims it.
    if (value && !CLoadScope::IsClaimed(ar, value) && !ar.IsBeingLoaded(value) && CLoadScope::TryClaim(ar, value)) {
        // No device of the tree owns it: keep it alive for the archive, but show nothing.
        m_strayValues.emplace_back(value);
        value = nullptr;
    }
    f.value = value;
    // In schema 0 the archive ends after the value, so the scale read earlier stands.
    if (schema != 0) {
        ar >> f.scaleMax >> f.scaleMin >> f.ownScale;
    }
    // The loaded fields and value are assigned together under one lock.
    Assign(f, true);
}

} // namespace nb
