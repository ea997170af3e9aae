/*
 * Shows a status-block word through the signed integer base. This class adds only the visual
 * binding of one word on load, and a definition of name-picture-unit text followed by a scale.
 */
#include "visual/BaseVValueINT.h"

#include "Archive.h"
#include "StringHelpers.h"
#include "tree/LoadScope.h"
#include "values/DefinitionSplitters.h"
#include "visual/VisualTypes.h"

namespace nb {

NB_IMPLEMENT_SERIAL(CBaseVValueINT, CBaseValueINT, CBaseNode::currentVersion | VERSIONABLE_SCHEMA)

CBaseVValueINT::CBaseVValueINT() = default;

CBaseVValueINT::CBaseVValueINT(int wordIndex, CBaseTool* owner)
    : CBaseValueINT(uint16_t(wordIndex), VALUE_READABLE, owner)
{
    m_definitionCode = definitionCodeVINT;
    SetValid(1);
    SetWriteMode(2);
}

CBaseVValueINT::~CBaseVValueINT() = default;

void CBaseVValueINT::Serialize(CArchive& ar)
{
    CLoadScope scope(ar);
    CBaseValueINT::Serialize(ar);
    // Serialize adds no fields of its own. Loading only rebinds the word through its stored id.
    if (ar.IsLoading())
        BindRaw(ar, LoadedVisualWordIndex(m_owner, m_id, 1), 1);
}

int CBaseVValueINT::ParseDefinition(QString& text, int, CTextFileReader*, DefinitionDefaults*)
{
    SplitNamePictureUnit(GetQuotedToken(text), *this);
    ParseScale(text);
    return 1;
}

} // namespace nb
