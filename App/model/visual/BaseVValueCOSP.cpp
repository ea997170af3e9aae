/*
 * Shows a status-block word as a power factor. It relies on the cos-phi base for text, and only
 * binds the word on load. It also turns the word into a signed double for charts and triggers.
 */
#include "visual/BaseVValueCOSP.h"

#include "Archive.h"
#include "StringHelpers.h"
#include "tree/LoadScope.h"
#include "visual/VisualTypes.h"

namespace nb {

NB_IMPLEMENT_SERIAL(CBaseVValueCOSP, CBaseValueCosPhi, CBaseNode::currentVersion | VERSIONABLE_SCHEMA)

CBaseVValueCOSP::CBaseVValueCOSP() = default;

CBaseVValueCOSP::CBaseVValueCOSP(int wordIndex, CBaseTool* owner)
    : CBaseValueCosPhi(uint16_t(wordIndex), VALUE_READABLE, owner)
{
    m_definitionCode = definitionCodeVCOSP;
    SetValid(1);
    SetWriteMode(2);
}

CBaseVValueCOSP::~CBaseVValueCOSP() = default;

void CBaseVValueCOSP::Serialize(CArchive& ar)
{
    CLoadScope scope(ar);
    CBaseValueCosPhi::Serialize(ar);
    if (ar.IsLoading())
        BindRaw(ar, LoadedVisualWordIndex(m_owner, m_id, 1), 1);
}

int CBaseVValueCOSP::ParseDefinition(QString& text, int, CTextFileReader*, DefinitionDefaults*)
{
    ParseName(text);
    // The picture is fixed, whatever the definition contains.
    m_format.Parse(QStringLiteral("xxx"));
    return 1;
}

double CBaseVValueCOSP::GetDouble() const
{
    // Word 0xFFA6 reads as -90 and gives -0.90; word 85 gives 0.85.
    return double(int16_t(GetRaw(0))) / 100.0;
}

} // namespace nb
