/*
 * Runtime-class registration and the out-of-line destructor of the abstract list.
 */
#include "tree/BaseEnum.h"

namespace nb {

NB_IMPLEMENT_DYNAMIC(CBaseEnum, CObject)

CBaseEnum::~CBaseEnum() = default;

} // namespace nb
