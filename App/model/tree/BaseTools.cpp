/*
 * Holds a plant's tools as a node list whose elements are read as CBaseTool, and finds a tool by
 * device number.
 */
#include "tree/BaseTools.h"

#include "tree/BaseTool.h"

namespace nb {

NB_IMPLEMENT_SERIAL(CBaseTools, CBaseNodeEnum, 0 | VERSIONABLE_SCHEMA)

CBaseTool* CBaseTools::GetTool(int index) const
{
    return static_cast<CBaseTool*>(GetAt(index));
}

CBaseTool* CBaseTools::FindByDeviceNr(uint16_t deviceNr, int* index) const
{
    // The first tool with a matching device number is returned.
    for (int i = 0; i < GetCount(); ++i) {
        CBaseTool* tool = GetTool(i);
        if (tool->GetDeviceNr() == deviceNr) {
            if (index)
                *index = i;
            return tool;
        }
    }
    // With no match, the index becomes the count, the position after the last tool.
    if (index)
        *index = GetCount();
    return nullptr;
}

const CRuntimeClass* CBaseTools::ElementClass() const
{
    return CBaseTool::StaticRuntimeClass();
}

} // namespace nb
