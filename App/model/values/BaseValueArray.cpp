/*
 * A block of consecutive words in the owner's word image, read from the device as one block. It
 * keeps a snapshot of the words so IsChanged can tell when the shown state is out of date.
 * Invalidate clears the words and the valid flag. The text is only the placeholder, and writes
 * only signal the event.
 */
#include "values/BaseValueArray.h"

#include "Archive.h"
#include "tree/BaseTool.h"
#include "com/DeviceAccess.h"
#include "tree/LoadScope.h"
#include "tree/ModelSettings.h"

namespace nb {

NB_IMPLEMENT_SERIAL(CBaseValueArray, CBaseValue, CBaseNode::currentVersion | VERSIONABLE_SCHEMA)

CBaseValueArray::CBaseValueArray() = default;

CBaseValueArray::CBaseValueArray(uint16_t id, uint16_t flags, uint16_t count, CBaseTool* owner)
    : CBaseValue(id, flags, owner), m_count(count), m_compare(count, 0)
{
    // The range is checked before anything touches the image. Calling Invalidate here runs this
    // class's version, which zeroes the words.
    CheckWordRange(id, count);
    Invalidate();
}

CBaseValueArray::~CBaseValueArray() = default;

void CBaseValueArray::Serialize(CArchive& ar)
{
    CLoadScope scope(ar);
    CBaseValue::Serialize(ar);
    if (ar.IsStoring()) {
        ar << m_count;
        ar.WriteObject(m_owner);
        return;
    }
    ar >> m_count;
    CBaseTool* owner = ar.ReadObjectAs<CBaseTool>();
    // The stored second owner reference must be null or the owner that the base part loaded.
    if (owner && owner != m_owner)
        ar.ThrowArchiveException(CArchiveException::badIndex);
    CheckWordRange(ar, m_id, m_count);
    // The snapshot is sized to the loaded count and starts as zeros.
    m_compare.assign(m_count, 0);
}

int CBaseValueArray::ParseDefinition(QString&, int, CTextFileReader*, DefinitionDefaults*)
{
    return 0;
}

void CBaseValueArray::GetText(CFormatedString& out, int) const
{
    PlaceholderText(out);
}

double CBaseValueArray::GetDouble() const
{
    return 0.0;
}

void CBaseValueArray::SetAlternativeSource(const uint16_t*)
{
}

int CBaseValueArray::ReadValue(CDeviceAccess* manager)
{
    // In test mode the device is skipped and the words stay as they are, yet the value still
    // becomes valid.
    if (!CModelSettings::TestMode()) {
        if (!manager || !m_owner)
            return -1;
        // The driver answers into a buffer of our own; the block goes into the word image in
        // one piece under the lock.
        // Seeded with the image, so a driver that delivers nothing leaves the words as they were.
        std::vector<uint16_t> words(m_count, 0);
        m_owner->ReadWords(m_id, m_count, words.data());
        const int result = manager->ReadBlock(m_owner->GetDeviceNr(), m_id, words.data(), m_count);
        // A failed read leaves both the image and the valid flag untouched.
        if (result != 0)
            return result;
        SingleLock lock(m_owner->GetLock());
        for (int i = 0; i < m_count; ++i)
            m_owner->SetWord(m_id + i, words[size_t(i)]);
    }
    m_valid.store(1);
    Notify(NOTIFY_READ);
    return 0;
}

int CBaseValueArray::WriteValue(CDeviceAccess*, CBaseTool*)
{
    Notify(NOTIFY_WRITE);
    return 0;
}

int CBaseValueArray::StoreRaw(uint16_t*) const
{
    return 0;
}

int CBaseValueArray::IsChanged(int update)
{
    if (!m_owner)
        return 0;
    SingleLock lock(m_owner->GetLock());
    bool changed = false;
    for (int i = 0; i < m_count; ++i) {
        const uint16_t word = m_owner->GetWord(m_id + i);
        // With a snapshot of {0,0} and an image of {0,5}, the call answers 1. With update, the
        // snapshot becomes {0,5} and the next call answers 0.
        if (word != m_compare[size_t(i)]) {
            changed = true;
            if (update)
                m_compare[size_t(i)] = word;
        }
    }
    return changed ? 1 : 0;
}

void CBaseValueArray::Invalidate()
{
    if (m_owner) {
        SingleLock lock(m_owner->GetLock());
        for (int i = 0; i < m_count; ++i)
            m_owner->SetWord(m_id + i, 0);
    }
    m_valid.store(0);
}

} // namespace nb
