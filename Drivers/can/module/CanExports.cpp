// The operations of the protocol object as plain C functions that take the object first, so
// that a caller without the class layout can drive a CAN driver. A null object does nothing
// (AfterNew, BeforeDelete), answers 0 (IsConnected) or -1 (everything else); so does a null
// buffer where one is needed. Nothing is thrown across them.
#include "NBExport.h"
#include "Protocol.h"

#include <cstring>

namespace {

constexpr int kFailed = -1;
// A language text is at most this many characters (without its terminator).
constexpr size_t kLanguageTextMax = 99;

template <typename Call>
int guarded(nb::CProtocol* p, int nullResult, Call call)
{
    if (!p)
        return nullResult;
    try {
        return call(*p);
    } catch (...) {
        return kFailed;
    }
}

} // namespace

extern "C" {

NB_EXPORT void AfterNew(nb::CProtocol* p)
{
    guarded(p, 0, [](nb::CProtocol& o) {
        o.AfterNew();
        return 0;
    });
}

NB_EXPORT void BeforeDelete(nb::CProtocol* p)
{
    guarded(p, 0, [](nb::CProtocol& o) {
        o.BeforeDelete();
        return 0;
    });
}

NB_EXPORT int Connect(nb::CProtocol* p)
{
    return guarded(p, kFailed, [](nb::CProtocol& o) { return o.Connect(); });
}

NB_EXPORT int Disconnect(nb::CProtocol* p)
{
    return guarded(p, kFailed, [](nb::CProtocol& o) { return o.Disconnect(); });
}

NB_EXPORT int IsConnected(nb::CProtocol* p)
{
    return guarded(p, 0, [](nb::CProtocol& o) { return o.IsConnected(); });
}

NB_EXPORT int ReadInteger(nb::CProtocol* p, int nDeviceNr, int nID, int* pValue)
{
    if (!pValue)
        return kFailed;
    return guarded(p, kFailed, [&](nb::CProtocol& o) { return o.ReadInteger(nDeviceNr, nID, pValue); });
}

NB_EXPORT int WriteInteger(nb::CProtocol* p, int nDeviceNr, int nID, int nValue)
{
    return guarded(p, kFailed, [&](nb::CProtocol& o) { return o.WriteInteger(nDeviceNr, nID, nValue, 0); });
}

// The text is read up to its terminator or nCount bytes; bytes missing after it go out as 0.
NB_EXPORT int WriteString(nb::CProtocol* p, int nDeviceNr, int nID, const char* sText, int nCount,
                          int bConvert2KivChar)
{
    if (!sText && nCount > 0)
        return kFailed;
    const size_t size = sText && nCount > 0 ? strnlen(sText, static_cast<size_t>(nCount)) : 0;
    return guarded(p, kFailed, [&](nb::CProtocol& o) {
        return o.WriteString(nDeviceNr, nID, QByteArrayView(sText, static_cast<qsizetype>(size)), nCount,
                             bConvert2KivChar);
    });
}

// The buffer holds nCount bytes.
NB_EXPORT int ReadString(nb::CProtocol* p, int nDeviceNr, int nID, char* buffer, int nCount, int bConvert2KivChar)
{
    if (!buffer && nCount > 0)
        return kFailed;
    const size_t size = buffer && nCount > 0 ? static_cast<size_t>(nCount) : 0;
    return guarded(p, kFailed, [&](nb::CProtocol& o) {
        return o.ReadString(nDeviceNr, nID, std::span<char>(buffer, size), nCount, bConvert2KivChar);
    });
}

// The buffer holds nCount words; nothing is written beyond them.
NB_EXPORT int ReadBlock(nb::CProtocol* p, int nDeviceNr, int nID, uint16_t* words, int nCount)
{
    if (!words && nCount > 0)
        return kFailed;
    const size_t size = words && nCount > 0 ? static_cast<size_t>(nCount) : 0;
    return guarded(p, kFailed, [&](nb::CProtocol& o) {
        return o.ReadBlock(nDeviceNr, nID, std::span<uint16_t>(words, size), nCount);
    });
}

NB_EXPORT int WriteLanguageText(nb::CProtocol* p, int nDeviceNr, int nNumber, const char* sText, int nCount,
                                int bConvert2KivChar)
{
    if (!sText)
        return kFailed;
    const size_t size = strnlen(sText, kLanguageTextMax);
    return guarded(p, kFailed, [&](nb::CProtocol& o) {
        return o.WriteLanguageText(nDeviceNr, nNumber, QByteArrayView(sText, static_cast<qsizetype>(size)), nCount,
                                   bConvert2KivChar);
    });
}

NB_EXPORT int EditProperties(nb::CProtocol* p)
{
    return guarded(p, kFailed, [](nb::CProtocol& o) { return o.EditProperties(); });
}

NB_EXPORT int SetMonitorMode(nb::CProtocol* p, void* pMonitor, int nMode)
{
    return guarded(p, kFailed, [&](nb::CProtocol& o) { return o.SetMonitorMode(pMonitor, nMode); });
}

} // extern "C"
