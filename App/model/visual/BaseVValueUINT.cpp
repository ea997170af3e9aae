/*
 * Builds the unsigned single-word visual value. Construction binds it to its word index as
 * readable and valid, parsing reads the name-picture-unit text and the scale, and loading rebinds
 * its raw word from the stored id.
 */
#include "visual/BaseVValueUINT.h"

#include "Archive.h"
#include "StringHelpers.h"
#include "tree/LoadScope.h"
#include "values/DefinitionSplitters.h"
#include "visual/VisualTypes.h"

namespace nb {

NB_IMPLEMENT_SERIAL(CBaseVValueUINT, CBaseValueUINT, CBaseNode::currentVersion | VERSIONABLE_SCHEMA)

CBaseVValueUINT::CBaseVValueUINT() = default;

CBaseVValueUINT::CBaseVValueUINT(int wordIndex, CBaseTool* owner)
    : CBaseValueUINT(uint16_t(wordIndex), VALUE_READABLE, owner)
{
    m_definitionCode = definitionCodeVUINT;
    SetValid(1);
    SetWriteMode(2);
}

CBaseVValueUINT::~CBaseVValueUINT() = default;

void CBaseVValueUINT::Serialize(CArchive& ar)
{
    CLoadScope scope(ar);
    CBaseValueUINT::Serialize(ar);
    // After a load the word is found again from the id: VisValuesStartID + id when that word fits
    // in the tool's word image, else the id itself.
    if (ar.IsLoading())
        BindRaw(ar, LoadedVisualWordIndex(m_owner, m_id, 1), 1);
}

int CBaseVValueUINT::ParseDefinition(QString& text, int, CTextFileReader*, DefinitionDefaults*)
{
    SplitNamePictureUnit(GetQuotedToken(text), *this);
    ParseScale(text);
    return 1;
}

} // namespace nb
