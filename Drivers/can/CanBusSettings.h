#pragma once
#include "DriverSettings.h"

#include <QByteArray>

#include <cstdint>
#include <map>

namespace nb {

// CAN identifier (800 to 830) -> device number.
using CanIdMap = std::map<uint16_t, uint16_t>;

// The settings both CAN drivers share. From the plant file: [CAN] WriteReply (the retry count),
// Baud, TimeoutRead, WriteCanID and BufferOffset, and [Config] VisValuesStartID and
// VisValuesCount (read only: the main program reads the same block from the same file). From
// the driver's registry key: Chip, Protocol and ID-Mappings. Each value read keeps its current
// value as default.
class CCanBusSettings : public CDriverSettings {
    NB_DECLARE_DYNAMIC(CCanBusSettings)
public:
    static constexpr int kDefaultBaud = 0x1C03;
    static constexpr int kDefaultTimeoutRead = 500;
    static constexpr int kDefaultWriteCanId = 831;
    static constexpr int kDefaultBufferOffset = 1;
    static constexpr int kDefaultVisValuesStartId = 900;
    static constexpr int kDefaultVisValuesCount = 69;
    static constexpr int kDefaultChip = 0;

    static inline const QString kSection = QStringLiteral("CAN");
    static inline const QString kIdMappingsValue = QStringLiteral("ID-Mappings");

    // defaultProtocol: the identifier mode of the driver's library (VCI2 0, VCI3 1).
    CCanBusSettings(CConfig* config, int defaultProtocol);

    void Load() override;
    // The [CAN] keys into the plant file (when one is open) and Chip, Protocol and ID-Mappings
    // into the registry; false when a write failed. Without an open plant file the registry
    // values are written all the same, but a [CAN] value changed since it was loaded or saved
    // makes the answer false: it was not stored.
    bool Save() override;

    int GetBaud() const { return m_nBaud; }
    uint8_t GetBT0() const { return static_cast<uint8_t>(m_nBaud & 0xFF); }
    uint8_t GetBT1() const { return static_cast<uint8_t>((m_nBaud >> 8) & 0xFF); }
    int GetTimeoutRead() const { return m_nTimeoutRead; }
    int GetWriteCanId() const { return m_nWriteCanId; }
    int GetBufferOffset() const { return m_nBufferOffset; }
    int GetVisValuesStartId() const { return m_nVisValuesStartId; }
    int GetVisValuesCount() const { return m_nVisValuesCount; }
    int GetChip() const { return m_nChip; }
    int GetProtocol() const { return m_nProtocol; }
    const CanIdMap& GetIdMappings() const { return m_idMappings; }

    void SetBaud(int baud) { m_nBaud = baud; }
    void SetTimeoutRead(int ms) { m_nTimeoutRead = ms; }
    void SetWriteCanId(int id) { m_nWriteCanId = id; }
    void SetBufferOffset(int words) { m_nBufferOffset = words; }
    void SetChip(int chip) { m_nChip = chip; }
    void SetProtocol(int protocol) { m_nProtocol = protocol; }
    void SetIdMappings(const CanIdMap& map) { m_idMappings = map; }

    // The stored form of ID-Mappings: the entry count (a WORD, or 0xFFFF and a DWORD), then per
    // entry the CAN identifier and the device number, a WORD each, little-endian.
    static QByteArray StoreIdMappings(const CanIdMap& map);
    // False, with the map left as it was, for data whose count does not fit its length.
    static bool LoadIdMappings(const QByteArray& data, CanIdMap& map);

protected:
    // The base's, then WriteReply, Baud, TimeoutRead, WriteCanID and BufferOffset of [CAN].
    void AppendPlantValues(QVariantList& values) const override;

private:
    int m_nBaud = kDefaultBaud;
    int m_nTimeoutRead = kDefaultTimeoutRead;
    int m_nWriteCanId = kDefaultWriteCanId;
    int m_nBufferOffset = kDefaultBufferOffset;
    int m_nVisValuesStartId = kDefaultVisValuesStartId;
    int m_nVisValuesCount = kDefaultVisValuesCount;
    int m_nChip = kDefaultChip;
    int m_nProtocol;
    CanIdMap m_idMappings;
};

} // namespace nb
