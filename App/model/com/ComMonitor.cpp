/*
 * Gives the monitor object its out-of-line default constructor and destructor.
 */
#include "com/ComMonitor.h"

namespace nb {

CComMonitor::CComMonitor() = default;

CComMonitor::~CComMonitor() = default;

} // namespace nb
