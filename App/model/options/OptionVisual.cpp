#include "options/OptionVisual.h"

#include "values/BaseValueUINT.h"

namespace nb {

// The status word is taken as an unsigned word that is not read on its own.
COptionVisual::COptionVisual(uint16_t number, CBaseTool* tool, uint16_t wordId) : COptionParameter(number)
{
    m_value = std::make_unique<CBaseValueUINT>(wordId, 0x0000, tool);
}

} // namespace nb
