#pragma once
#include <QString>

#include <cstdint>

namespace nb {

// One row of the short-term-storage protocol. Times are seconds since 1 January 1970 (UTC).
struct CStsProtocolRecord {
    int64_t ID = 0;        // running number, given by the store
    QString Tool;          // the watched device's description
    QString File;          // full path of the saved recording
    QString User;          // the logged-in user's name, empty without login
    int64_t StartTime = 0; // end time minus the recording's span
    int64_t EndTime = 0;   // when the recording was saved
    QString Event;         // the trigger condition's description
    int64_t EventTime = 0; // when the condition was first seen

    bool operator==(const CStsProtocolRecord&) const = default;
};

} // namespace nb
