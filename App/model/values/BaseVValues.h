#pragma once
#include "tree/BaseNodeEnum.h"

namespace nb {

class CBaseValue;

// A tool's fault values, which raise and clear the current alarms.
class CBaseVValues : public CBaseNodeEnum {
    NB_DECLARE_SERIAL(CBaseVValues)
public:
    CBaseValue* GetValue(int index) const;

protected:
    const CRuntimeClass* ElementClass() const override;
};

} // namespace nb
