#pragma once
#include "options/OptionParameter.h"

namespace nb {

// Option word = a word of a device's status block AND mask ("%OPT n V device id H'mask"). The
// word arrives with the status block, so nothing is read for it.
class COptionVisual : public COptionParameter {
public:
    // wordId: VisValuesStartID + the id of the line.
    COptionVisual(uint16_t number, CBaseTool* tool, uint16_t wordId);

    CBaseValue* GetValueObject() const override { return nullptr; }
};

} // namespace nb
