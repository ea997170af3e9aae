#pragma once
#include "Object.h"

namespace nb {

// The object the communication manager hands to the driver's SetMonitorMode. It carries no
// data; a driver may only keep its address.
class CComMonitor : public CObject {
public:
    CComMonitor();
    ~CComMonitor() override;
    CComMonitor(const CComMonitor&) = delete;
    CComMonitor& operator=(const CComMonitor&) = delete;
};

} // namespace nb
