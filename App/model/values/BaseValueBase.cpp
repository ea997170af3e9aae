/*
 * Gives the signed base word its own definition code and a definition parser that asks
 * ParseNumericDefinition for no range; display and entry stay those of the signed word.
 */
#include "values/BaseValueBase.h"

#include "values/ValueDefinition.h"

namespace nb {

NB_IMPLEMENT_SERIAL(CBaseValueBase, CBaseValueINT, CBaseNode::currentVersion | VERSIONABLE_SCHEMA)

CBaseValueBase::CBaseValueBase() = default;

CBaseValueBase::CBaseValueBase(uint16_t id, uint16_t flags, CBaseTool* owner)
    : CBaseValueINT(id, flags, owner)
{
    m_definitionCode = definitionCodeBase;
}

CBaseValueBase::~CBaseValueBase() = default;

int CBaseValueBase::ParseDefinition(QString& text, int, CTextFileReader*, DefinitionDefaults* defaults)
{
    ParseNumericDefinition(*this, text, defaults, false);
    return 1;
}

} // namespace nb
