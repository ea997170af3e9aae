/*
 * Declares the machine list, whose archive loading demands the machine class for every element.
 */
#pragma once
#include "tree/BaseNodeEnum.h"

namespace nb {

class CBaseEngine;

// The plant's machines.
class CBaseEngines : public CBaseNodeEnum {
    NB_DECLARE_SERIAL(CBaseEngines)
public:
    CBaseEngine* GetEngine(int index) const;

protected:
    const CRuntimeClass* ElementClass() const override;
};

} // namespace nb
