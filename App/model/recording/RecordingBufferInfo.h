#pragma once
#include <cstdint>

namespace nb {

// What the recorders and the plant tell each other about the recording buffers. The recorder
// fills interval, span and the short-term-storage window; the plant's setup and report fill the
// outputs over all devices.
struct RecordingBufferInfo {
    int32_t interval = 0;    // seconds between samples; 0 is taken as 1
    int32_t span = 0;        // seconds covered
    int32_t maxCapacity = 0; // out: the largest record capacity of all buffers
    int32_t maxCount = 0;    // out: the largest number of records held
    int32_t totalBytes = 0;  // out: the sum of the file sizes for span / interval + 1 records
    int32_t storageKind = 0; // out: the smallest storage kind (1 paging file, 2 file)
    int32_t stsWindow = 0;   // seconds of the short-term storage's whole window
    int32_t stsHoldBack = 0; // seconds of the short-term storage's hold-back time
};
static_assert(sizeof(RecordingBufferInfo) == 32, "eight 32-bit fields");

// The two recordings of every device.
enum RecordingKind : int {
    RECORDING_DATALOG = 0, // data logging
    RECORDING_STS = 1,     // short-term storage
};

// How a recording buffer is set up.
enum RecordingMode : int {
    RECORDING_REUSE = 0,     // take up a file of the same shape with its records, else a new one
    RECORDING_NEW = 1,       // always a new file
    RECORDING_HOLD_BACK = 2, // short-term storage: only the hold-back time counts
    RECORDING_WINDOW = 3,    // short-term storage: the whole window counts
};

} // namespace nb
