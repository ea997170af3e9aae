/*
 * Builds the page caption value: its constructor passes no word index, marks it readable and valid
 * at once and sets write mode 2.
 */
#include "visual/BaseVValueText.h"

namespace nb {

NB_IMPLEMENT_SERIAL(CBaseVValueText, CBaseValueText, CBaseNode::currentVersion | VERSIONABLE_SCHEMA)

CBaseVValueText::CBaseVValueText() = default;

CBaseVValueText::CBaseVValueText(CBaseTool* owner)
    : CBaseValueText(owner)
{
    m_definitionCode = definitionCodeVText;
    m_flags = VALUE_READABLE;
    SetValid(1);
    SetWriteMode(2);
}

CBaseVValueText::~CBaseVValueText() = default;

} // namespace nb
