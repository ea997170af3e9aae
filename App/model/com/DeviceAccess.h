#pragma once
#include <cstdint>

namespace nb {

// The device operations a value needs from the communication manager. Every operation answers
// 0 on success and any other number on failure: the driver's error code, or -1 while no driver
// is loaded or it is not connected. Buffers belong to the caller; counts are bytes for texts and
// words for blocks, and an implementation never writes beyond them. The polling thread, task
// threads and the user-interface thread call at the same time.
class CDeviceAccess {
public:
    virtual ~CDeviceAccess() = default;

    virtual int ReadInteger(int deviceNr, int id, int* value) = 0;
    virtual int WriteInteger(int deviceNr, int id, int value, int mode) = 0;
    // The bytes of a text as the device keeps them in its words (two characters a word, the
    // first in the low byte).
    virtual int ReadString(int deviceNr, int id, char* buffer, int count, int convert) = 0;
    virtual int WriteString(int deviceNr, int id, const char* text, int count, int convert) = 0;
    virtual int ReadBlock(int deviceNr, int firstId, uint16_t* words, int count) = 0;
};

} // namespace nb
