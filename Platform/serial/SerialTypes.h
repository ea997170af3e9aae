#pragma once
#include <cstdint>

namespace nb {

// Line settings and status bits with the values the system's settings and code use (those of
// the Windows communications interface), so stored settings keep their meaning.

enum : int { NOPARITY = 0, ODDPARITY = 1, EVENPARITY = 2, MARKPARITY = 3, SPACEPARITY = 4 };
enum : int { ONESTOPBIT = 0, ONE5STOPBITS = 1, TWOSTOPBITS = 2 };
enum : int { DTR_CONTROL_DISABLE = 0, DTR_CONTROL_ENABLE = 1, DTR_CONTROL_HANDSHAKE = 2 };
enum : int { RTS_CONTROL_DISABLE = 0, RTS_CONTROL_ENABLE = 1, RTS_CONTROL_HANDSHAKE = 2, RTS_CONTROL_TOGGLE = 3 };

// Modem lines as the modem status reports them.
enum : unsigned { MS_CTS_ON = 0x10, MS_DSR_ON = 0x20, MS_RING_ON = 0x40, MS_RLSD_ON = 0x80 };
// Line errors counted since the last look.
enum : unsigned { CE_RXOVER = 0x1, CE_OVERRUN = 0x2, CE_RXPARITY = 0x4, CE_FRAME = 0x8, CE_BREAK = 0x10 };
// What a purge clears.
enum : unsigned { PURGE_TXABORT = 0x1, PURGE_RXABORT = 0x2, PURGE_TXCLEAR = 0x4, PURGE_RXCLEAR = 0x8 };

// The four settings a user chooses for a line.
struct SerialLineSettings {
    int baudRate = 9600;
    int dataBits = 8;        // 5 to 8
    int parity = NOPARITY;   // NOPARITY .. SPACEPARITY
    int stopBits = ONESTOPBIT;
};

// The whole state of a line, the fields of the Windows device-control block that a terminal
// can carry. Fields without a terminal counterpart are kept so that a read-modify-write keeps
// them.
struct SerialLineState {
    int baudRate = 9600;
    int dataBits = 8;
    int parity = NOPARITY;
    int stopBits = ONESTOPBIT;
    bool parityCheck = false;     // check the parity of received bytes
    bool outxCtsFlow = false;     // CTS output flow control
    bool outxDsrFlow = false;     // DSR output flow control (kept only)
    int dtrControl = DTR_CONTROL_ENABLE;
    bool dsrSensitivity = false;  // kept only
    bool txContinueOnXoff = false;
    bool outX = false;            // XON/XOFF on output
    bool inX = false;             // XON/XOFF on input
    int rtsControl = RTS_CONTROL_ENABLE;
    uint16_t xonLim = 0;          // kept only
    uint16_t xoffLim = 0;         // kept only
    char xonChar = 0;
    char xoffChar = 0;
    char eventChar = 10;          // kept only
};

// What the reader thread learns about the line besides data.
struct SerialLineStatus {
    unsigned modemStatus = 0;   // MS_* bits
    unsigned errors = 0;        // CE_* bits since the previous look
    uint32_t inQueue = 0;       // bytes waiting to be read
    uint32_t outQueue = 0;      // bytes waiting to be sent
};

} // namespace nb
