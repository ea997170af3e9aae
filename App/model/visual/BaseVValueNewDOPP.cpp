/*
 * Builds the two-word signed value that divides by its scale before display. Parsing takes the
 * name-picture-unit text and the scale, and FormatNumber writes the scaled number into the number
 * picture, adding the unit only when asked.
 */
#include "visual/BaseVValueNewDOPP.h"

#include "StringHelpers.h"
#include "values/DefinitionSplitters.h"
#include "values/ValueNumbers.h"

namespace nb {

NB_IMPLEMENT_SERIAL(CBaseVValueNewDOPP, CBaseVValueDOPP, CBaseNode::currentVersion | VERSIONABLE_SCHEMA)

CBaseVValueNewDOPP::CBaseVValueNewDOPP() = default;

CBaseVValueNewDOPP::CBaseVValueNewDOPP(int wordIndex, CBaseTool* owner)
    : CBaseVValueDOPP(wordIndex, owner)
{
    m_definitionCode = definitionCodeNewDOPP;
}

CBaseVValueNewDOPP::~CBaseVValueNewDOPP() = default;

int CBaseVValueNewDOPP::ParseDefinition(QString& text, int, CTextFileReader*, DefinitionDefaults*)
{
    SplitNamePictureUnit(GetQuotedToken(text), *this);
    ParseScale(text);
    return 1;
}

void CBaseVValueNewDOPP::FormatNumber(CFormatedString& out, int64_t number, int withUnit) const
{
    QString digits;
    // The division is done in double so a scale that does not divide evenly keeps its fraction
    // until RoundDisplay makes an int, e.g. 1234 with scale 10 gives 123.4 before rounding.
    FormatIntToTemplate(RoundDisplay<int>(double(number) / double(m_scale)), m_format.GetText(), digits);
    out = CFormatedString::FromTemplate(digits, m_format);
    if (withUnit)
        out.Append(m_unit);
}

} // namespace nb
