#include "ModemPort.h"

namespace nb {

int CModemPort::Write(std::span<const uint8_t> data, int timeoutMs)
{
    const int ret = CSerialPort::Write(data, timeoutMs);
    if (ret != 0)
        return ret;
    static constexpr uint8_t kCarriageReturn[] = {'\r'};
    return CSerialPort::Write(kCarriageReturn, timeoutMs);
}

bool CModemPort::IsReady()
{
    return IsOpen() && (GetModemStatus() & (MS_CTS_ON | MS_DSR_ON)) != 0;
}

bool CModemPort::HasCarrier()
{
    return IsOpen() && (GetModemStatus() & MS_RLSD_ON) != 0;
}

int CModemPort::ReadLine(QByteArray& line, int maxChars, int timeoutMs)
{
    line.clear();
    while (line.size() < maxChars) {
        uint8_t c = 0;
        const int ret = Read(std::span<uint8_t>(&c, 1), timeoutMs);
        if (ret != 0)
            return ret;
        if (c == '\r' || c == '\n') {
            if (line.isEmpty())
                continue;
            break;
        }
        line.append(static_cast<char>(c));
    }
    return 0;
}

} // namespace nb
