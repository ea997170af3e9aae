/*
 * The plant's machine list: a node list that accepts only machines when loading and answers them
 * typed.
 */
#include "tree/BaseEngines.h"

#include "tree/BaseEngine.h"

namespace nb {

NB_IMPLEMENT_SERIAL(CBaseEngines, CBaseNodeEnum, 12 | VERSIONABLE_SCHEMA)

CBaseEngine* CBaseEngines::GetEngine(int index) const
{
    // Answers nullptr for an index outside the list, as GetAt does.
    return static_cast<CBaseEngine*>(GetAt(index));
}

const CRuntimeClass* CBaseEngines::ElementClass() const
{
    return CBaseEngine::StaticRuntimeClass();
}

} // namespace nb
