#pragma once
#include "SerialPort.h"

#include <QByteArray>

namespace nb {

// A serial port with a modem on it: every write ends with a carriage return, answers are read
// as lines, and the line counts as up only while the modem signals its carrier.
class CModemPort : public CSerialPort {
public:
    // The data, then one carriage return, each with the time-out; the first failure ends it.
    int Write(std::span<const uint8_t> data, int timeoutMs) override;
    // Open and CTS or DSR present.
    bool IsReady() override;
    // Open and carrier detected.
    bool HasCarrier() override;

    // One line: carriage returns and line feeds before its first other character are skipped,
    // the first one after it ends it (and is not kept); at most maxChars characters. Reads one
    // byte at a time with the time-out; the first read failure is the result, else 0.
    int ReadLine(QByteArray& line, int maxChars, int timeoutMs);
};

} // namespace nb
