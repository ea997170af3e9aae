#include "CanBusSettings.h"

#include "Archive.h"
#include "Config.h"
#include "Exception.h"
#include "LogSystem.h"

#include <QBuffer>

namespace nb {

NB_IMPLEMENT_DYNAMIC(CCanBusSettings, CDriverSettings)

namespace {

const QString kConfigSection = QStringLiteral("Config");

} // namespace

CCanBusSettings::CCanBusSettings(CConfig* config, int defaultProtocol)
    : CDriverSettings(config), m_nProtocol(defaultProtocol)
{
    SetSection(kSection);
    // The base took only its own values.
    RememberPlantValues();
}

void CCanBusSettings::Load()
{
    CDriverSettings::Load();
    CConfig* config = GetConfig();
    if (!config)
        return;
    const QString& section = GetSection();
    SetRetryCount(config->GetIniInt(QStringLiteral("WriteReply"), GetRetryCount(), section));
    m_nBaud = config->GetIniInt(QStringLiteral("Baud"), m_nBaud, section);
    m_nTimeoutRead = config->GetIniInt(QStringLiteral("TimeoutRead"), m_nTimeoutRead, section);
    m_nWriteCanId = config->GetIniInt(QStringLiteral("WriteCanID"), m_nWriteCanId, section);
    m_nBufferOffset = config->GetIniInt(QStringLiteral("BufferOffset"), m_nBufferOffset, section);
    // The main program keeps these two as 16-bit values; both sides must agree on the block.
    m_nVisValuesStartId =
        static_cast<uint16_t>(config->GetIniInt(QStringLiteral("VisValuesStartID"), m_nVisValuesStartId, kConfigSection));
    m_nVisValuesCount =
        static_cast<uint16_t>(config->GetIniInt(QStringLiteral("VisValuesCount"), m_nVisValuesCount, kConfigSection));

    m_nChip = config->GetRegInt(QStringLiteral("Chip"), m_nChip);
    m_nProtocol = config->GetRegInt(QStringLiteral("Protocol"), m_nProtocol);
    QByteArray stored;
    if (config->RegistryKey().GetBinary(QString(), kIdMappingsValue, stored) && !LoadIdMappings(stored, m_idMappings)) {
        CLogSystem& log = GetLogSystem();
        if (log.IsEnabled(1))
            log.LogText(CLogSystem::KindWarning, 1,
                        QStringLiteral("ID-Mappings: %1 bytes that are no map; the map stays as it was").arg(stored.size()));
    }
    RememberPlantValues();
}

bool CCanBusSettings::Save()
{
    // Without a plant file the base answers false for a changed plant value, ours included.
    bool plantOk = CDriverSettings::Save();
    CConfig* config = GetConfig();
    if (!config)
        return false;
    if (!config->GetIniFile().isEmpty()) {
        const QString& section = GetSection();
        FileWriteResult written = config->WriteIniInt(QStringLiteral("WriteReply"), GetRetryCount(), section);
        written &= config->WriteIniInt(QStringLiteral("Baud"), m_nBaud, section);
        written &= config->WriteIniInt(QStringLiteral("TimeoutRead"), m_nTimeoutRead, section);
        written &= config->WriteIniInt(QStringLiteral("WriteCanID"), m_nWriteCanId, section);
        written &= config->WriteIniInt(QStringLiteral("BufferOffset"), m_nBufferOffset, section);
        PlantValuesWritten(written);
        plantOk = PlantWrite().Written();
    }
    // The registry values are written all the same.
    bool ok = config->SetRegInt(QStringLiteral("Chip"), m_nChip);
    ok = config->SetRegInt(QStringLiteral("Protocol"), m_nProtocol) && ok;
    const QByteArray stored = StoreIdMappings(m_idMappings);
    ok = config->RegistryKey().SetBinary(QString(), kIdMappingsValue, &stored) && ok;
    return plantOk && ok;
}

void CCanBusSettings::AppendPlantValues(QVariantList& values) const
{
    CDriverSettings::AppendPlantValues(values);
    values << GetRetryCount() << m_nBaud << m_nTimeoutRead << m_nWriteCanId << m_nBufferOffset;
}

QByteArray CCanBusSettings::StoreIdMappings(const CanIdMap& map)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    CArchive ar(&buffer, CArchive::store);
    ar.WriteCount(map.size());
    for (const auto& [canId, device] : map)
        ar << canId << device;
    ar.Close();
    return bytes;
}

bool CCanBusSettings::LoadIdMappings(const QByteArray& data, CanIdMap& map)
{
    QByteArray bytes = data;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    CanIdMap loaded;
    try {
        CArchive ar(&buffer, CArchive::load);
        const uint32_t count = ar.ReadCount(4);
        for (uint32_t i = 0; i < count; ++i) {
            uint16_t canId = 0;
            uint16_t device = 0;
            ar >> canId >> device;
            loaded[canId] = device;
        }
    } catch (const CException&) {
        return false;
    }
    map = std::move(loaded);
    return true;
}

} // namespace nb
