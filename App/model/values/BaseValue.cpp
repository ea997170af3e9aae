/*
 * Base behaviour of a device value. It loads and stores its owner, flags, validity, id and
 * definition code, and gives neutral defaults for the virtual operations. The base read and write
 * only mark validity and signal the optional notify event. The [Data] key ties a value to its
 * owner's device number, and word ranges are checked against the owner's word image.
 */
#include "values/BaseValue.h"

#include "Archive.h"
#include "tree/BaseTool.h"
#include "tree/LoadScope.h"
#include "tree/ModelSettings.h"
#include "NBException.h"
#include "StringHelpers.h"

#include <bit>

namespace nb {

NB_IMPLEMENT_DYNAMIC(CBaseValue, CBaseNode)

namespace {
// Storing marks the flags form with a first word of 0x8000 or more; older files held two
// switches there.
constexpr uint16_t flagsFormMarker = 0x8000;

// One static empty text answers all three default getters, so the returned references stay valid
// for the program's lifetime.
const CFormatedString& sharedEmptyText()
{
    static const CFormatedString empty;
    return empty;
}
} // namespace

int LowestBitIndex(uint16_t word)
{
    // countr_zero gives 16 for 0, so 0 is mapped to 17 explicitly; 0x0008 gives 3.
    return word == 0 ? 17 : std::countr_zero(word);
}

int LeadingZeroCount(uint16_t word)
{
    // 0x0008 gives 12; 0 gives 17 rather than the 16 of countl_zero.
    return word == 0 ? 17 : std::countl_zero(word);
}

CBaseValue::CBaseValue() = default;

CBaseValue::CBaseValue(uint16_t id, uint16_t flags, CBaseTool* owner)
    : m_owner(owner), m_id(id), m_flags(flags)
{
}

CBaseValue::~CBaseValue() = default;

void CBaseValue::Serialize(CArchive& ar)
{
    CLoadScope scope(ar);
    CBaseNode::Serialize(ar);
    if (ar.IsStoring()) {
        ar.WriteObject(m_owner);
        // The fields go in this order: owner, marker, flags, validity, id, definition code, then
        // write mode. Loading reads them in the same order.
        ar << flagsFormMarker << m_flags << uint16_t(m_valid.load()) << m_id << uint16_t(m_definitionCode);
        ar << uint16_t(m_writeMode);
        return;
    }
    // A value without its device has no words to work on.
    CBaseTool* owner = ar.ReadObjectAs<CBaseTool>();
    if (!owner)
        ar.ThrowArchiveException(CArchiveException::badIndex);
    m_owner = owner;
    uint16_t first = 0;
    ar >> first;
    // In the old form, words 1, 0 give VALUE_READABLE only, and words 0, 1 give VALUE_WRITABLE
    // only.
    if (first >= flagsFormMarker) {
        ar >> m_flags;
    } else {
        uint16_t writable = 0;
        ar >> writable;
        m_flags = uint16_t((first ? VALUE_READABLE : 0) | (writable ? VALUE_WRITABLE : 0));
    }
    uint16_t valid = 0;
    uint16_t code = 0;
    ar >> valid >> m_id >> code;
    m_valid.store(valid ? 1 : 0);
    m_definitionCode = code;
    // Files of version 9 and later hold a write mode. It is read to keep the stream aligned, and
    // every load starts with write mode 0.
    if (m_version >= 9) {
        uint16_t storedMode = 0;
        ar >> storedMode;
    }
    m_writeMode = 0;
}

QString CBaseValue::GetUnitText() const
{
    return QString();
}

const CFormatedString& CBaseValue::GetUnitObject() const
{
    return sharedEmptyText();
}

const CFormatedString& CBaseValue::GetFormatObject() const
{
    return sharedEmptyText();
}

const CFormatedString& CBaseValue::GetTextObject() const
{
    return sharedEmptyText();
}

int CBaseValue::SetFromText(const QString&)
{
    return -1;
}

double CBaseValue::GetMin() const
{
    return 0.0;
}

double CBaseValue::GetMax() const
{
    return 0.0;
}

int CBaseValue::Edit()
{
    return 0;
}

int CBaseValue::ReadValue(CDeviceAccess*)
{
    // Without a device, the base read counts as a success.
    m_valid.store(1);
    Notify(NOTIFY_READ);
    return 0;
}

int CBaseValue::WriteValue(CDeviceAccess*, CBaseTool*)
{
    Notify(NOTIFY_WRITE);
    return 0;
}

int CBaseValue::PrepareTransfer(CDeviceAccess*, CBaseTool*)
{
    return 0;
}

int CBaseValue::TransferTo(CDeviceAccess* manager, CBaseTool* target)
{
    return WriteValue(manager, target);
}

int CBaseValue::IsChanged(int)
{
    return 0;
}

void CBaseValue::Invalidate()
{
    m_valid.store(0);
}

Event* CBaseValue::SetNotifyEvent(Event* event, uint16_t mask)
{
    m_eventMask.store(mask);
    // The mask is stored first; the event it replaces is handed back.
    return m_event.exchange(event);
}

uint16_t CBaseValue::GetRaw(int) const
{
    return 0;
}

void CBaseValue::ParseName(QString& text)
{
    m_name.Parse(GetQuotedToken(text));
}

QString CBaseValue::ConfigKey() const
{
    const qint64 deviceNr = m_owner ? m_owner->GetDeviceNr() : 0;
    // Device 3 with id 42 gives the key 3042; without an owner the key is the id alone.
    return QString::number(deviceNr * 1000 + m_id);
}

FileWriteResult CBaseValue::StoreToConfig() const
{
    CFormatedString text;
    GetText(text, 0);
    return CModelSettings::SetDataValue(ConfigKey(), text.GetText());
}

void CBaseValue::RestoreFromConfig()
{
    // A missing key hands SetFromText an empty text, which a refusing subclass leaves without
    // effect.
    SetFromText(CModelSettings::GetDataValue(ConfigKey()));
}

void CBaseValue::Notify(uint16_t bit) const
{
    if (!(m_eventMask.load() & bit))
        return;
    if (Event* event = m_event.load())
        event->set();
}

void CBaseValue::PlaceholderText(CFormatedString& out) const
{
    out.RemoveAll();
    if (m_valid.load() || m_definitionCode == 0 || IsReadable())
        return;
    out.Parse(QStringLiteral("???"));
}

CriticalSection* CBaseValue::OwnerLock() const
{
    return m_owner ? &m_owner->GetLock() : nullptr;
}

void CBaseValue::CheckWordRange(int first, int count) const
{
    // The sum is formed in 64 bits so a large first cannot wrap. With an image of 100 words, first
    // 98 and count 3 end at 101 and throw.
    if (!m_owner || first < 0 || count < 0 || qint64(first) + count > m_owner->GetWordImageSize())
        throw CNBException(-125, first);
}

void CBaseValue::CheckWordRange(CArchive& ar, int first, int count) const
{
    if (!m_owner || first < 0 || count < 0 || qint64(first) + count > m_owner->GetWordImageSize())
        ar.ThrowArchiveException(CArchiveException::badIndex);
}

} // namespace nb
