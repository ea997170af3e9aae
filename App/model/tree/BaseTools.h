#pragma once
#include "tree/BaseNodeEnum.h"

#include <cstdint>

namespace nb {

class CBaseTool;

// A list of tools (devices).
class CBaseTools : public CBaseNodeEnum {
    NB_DECLARE_SERIAL(CBaseTools)
public:
    CBaseTool* GetTool(int index) const;
    // The first tool with this device number and its index; nullptr and the count when none.
    CBaseTool* FindByDeviceNr(uint16_t deviceNr, int* index = nullptr) const;

protected:
    const CRuntimeClass* ElementClass() const override;
};

} // namespace nb
