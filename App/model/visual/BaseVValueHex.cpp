/*
 * Shows a status-block word as hexadecimal digits. All formatting comes from the hex base. The
 * constructor marks the value readable, and loading rebinds its single word from the stored id.
 */
#include "visual/BaseVValueHex.h"

#include "Archive.h"
#include "StringHelpers.h"
#include "tree/LoadScope.h"
#include "values/DefinitionSplitters.h"
#include "visual/VisualTypes.h"

namespace nb {

NB_IMPLEMENT_SERIAL(CBaseVValueHex, CBaseValueHex, CBaseNode::currentVersion | VERSIONABLE_SCHEMA)

CBaseVValueHex::CBaseVValueHex() = default;

// m_definitionCode is not set here and keeps whatever the base gives it.
CBaseVValueHex::CBaseVValueHex(int wordIndex, CBaseTool* owner)
    : CBaseValueHex(uint16_t(wordIndex), VALUE_READABLE, owner)
{
    SetValid(1);
    SetWriteMode(2);
}

CBaseVValueHex::~CBaseVValueHex() = default;

void CBaseVValueHex::Serialize(CArchive& ar)
{
    CLoadScope scope(ar);
    CBaseValueHex::Serialize(ar);
    if (ar.IsLoading())
        BindRaw(ar, LoadedVisualWordIndex(m_owner, m_id, 1), 1);
}

// Only the name-picture-unit text is parsed; no scale follows.
int CBaseVValueHex::ParseDefinition(QString& text, int, CTextFileReader*, DefinitionDefaults*)
{
    SplitNamePictureUnit(GetQuotedToken(text), *this);
    return 1;
}

} // namespace nb
