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

constexpr int currentSchema = 1;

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
    if (!value || !(TreeContentMask(ar) & TOOL_CONTENT_RECORDED_VALUES))
        return false;
    const CBaseTool* owner = value->GetOwner();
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
    return QStringLiteral("DL\\Value%1").arg(curve);
}

void CLineAttributes::Load(int curve)
{
    const CAppSettings* settings = CModelSettings::Installed();
    const QString subkey = RegistrySubkey(curve);
    auto read = [&](const QString& name, int defaultValue) {
        return settings ? settings->GetRegInt(name, defaultValue, subkey) : defaultValue;
    };
    m_thickness = read(thicknessName, 1);
    m_printerThickness = read(printerThicknessName, 1);
    m_style = read(styleName, 0);
    m_printerStyle = read(printerStyleName, 0);
    m_colour = uint32_t(read(colourName, 0));
    m_printerColour = uint32_t(read(printerColourName, 0));
    m_enablePrinterSettings = read(enablePrinterName, 0);
    m_value = nullptr;
}

bool CLineAttributes::Save(int curve) const
{
    CAppSettings* settings = CModelSettings::Installed();
    if (!settings)
        return false;
    const QString subkey = RegistrySubkey(curve);
    bool ok = settings->SetRegInt(thicknessName, int(m_thickness), subkey);
    ok = settings->SetRegInt(printerThicknessName, int(m_printerThickness), subkey) && ok;
    ok = settings->SetRegInt(styleName, int(m_style), subkey) && ok;
    ok = settings->SetRegInt(printerStyleName, int(m_printerStyle), subkey) && ok;
    ok = settings->SetRegDWord(colourName, m_colour, subkey) && ok;
    ok = settings->SetRegDWord(printerColourName, m_printerColour, subkey) && ok;
    ok = settings->SetRegInt(enablePrinterName, int(m_enablePrinterSettings), subkey) && ok;
    return ok;
}

void CLineAttributes::CopyFrom(const CLineAttributes& other)
{
    if (&other == this)
        return;
    m_colour = other.m_colour;
    m_thickness = other.m_thickness;
    m_style = other.m_style;
    m_printerColour = other.m_printerColour;
    m_printerThickness = other.m_printerThickness;
    m_printerStyle = other.m_printerStyle;
    m_enablePrinterSettings = other.m_enablePrinterSettings;
    m_scaleMin = other.m_scaleMin;
    m_scaleMax = other.m_scaleMax;
    m_ownScale = other.m_ownScale;
    m_value = other.m_value;
}

void CLineAttributes::Serialize(CArchive& ar)
{
    CLoadScope scope(ar);
    if (ar.IsStoring()) {
        ar << m_colour << m_thickness << m_style << m_printerColour << m_printerThickness << m_printerStyle
           << m_enablePrinterSettings << m_scaleMin << m_scaleMax << m_ownScale;
        ar.WriteObject(IsStoredWithTree(ar, m_value) ? m_value : nullptr);
        ar << m_scaleMax << m_scaleMin << m_ownScale;
        return;
    }

    const int schema = ar.GetObjectSchema();
    if (schema > currentSchema)
        ar.ThrowArchiveException(CArchiveException::newerVersion);
    ar >> m_colour >> m_thickness >> m_style >> m_printerColour >> m_printerThickness >> m_printerStyle
        >> m_enablePrinterSettings >> m_scaleMin >> m_scaleMax >> m_ownScale;
    CBaseValue* value = ar.ReadObjectAs<CBaseValue>();
    if (value && !CLoadScope::IsClaimed(ar, value) && !ar.IsBeingLoaded(value) && CLoadScope::TryClaim(ar, value)) {
        // No device of the tree owns it: keep it alive for the archive, but show nothing.
        m_strayValues.emplace_back(value);
        value = nullptr;
    }
    m_value = value;
    if (schema != 0) {
        ar >> m_scaleMax >> m_scaleMin >> m_ownScale;
    }
}

} // namespace nb
