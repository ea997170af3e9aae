#pragma once
#include "values/BaseValueNumeric.h"

namespace nb {

// The root of the one-word numeric values: reads and writes its word through the
// communication manager and remembers the last word written.
class CBaseValueShort : public CBaseValueNumeric {
    NB_DECLARE_DYNAMIC(CBaseValueShort)
public:
    CBaseValueShort(uint16_t id, uint16_t flags, CBaseTool* owner);
    ~CBaseValueShort() override;

    void Serialize(CArchive& ar) override;
    // The text read against the number picture, checked against the range in display units,
    // times the scale: 0, or -1 when it lies outside the range or is not one number alone.
    int SetFromText(const QString& text) override;
    // Not readable: the picture itself; valid: FormatRaw of the word (and, when asked, a blank and the unit);
    // readable but not read yet: empty.
    void GetText(CFormatedString& out, int withUnit) const override;
    int ReadValue(CDeviceAccess* manager) override;
    int WriteValue(CDeviceAccess* manager, CBaseTool* target) override;
    int IsChanged(int update) override;
    void Invalidate() override;
    // The default word: the number truncated toward zero, its low 16 bits.
    void SetDefault(double number) override;

    uint16_t GetDefaultWord() const { return m_defaultWord; }
    void SetDefaultWord(uint16_t word) { m_defaultWord = word; }
    // The word of the last successful write.
    uint16_t GetLastWritten() const;
    // Stores a written word as the last written one.
    void SetLastWritten(uint16_t word);

    // The process-wide lock of the last written words of all values.
    static CriticalSection& LastWrittenLock();

protected:
    // The bit transfer of the values that own only some bits of their word: the device's other
    // bits are read first and kept, then the value's bits are written into that word.
    int PrepareMaskedTransfer(CDeviceAccess* manager, CBaseTool* target, uint16_t mask, uint16_t& keepWord);
    int TransferMaskedTo(CDeviceAccess* manager, CBaseTool* target, uint16_t mask, uint16_t keepWord);
    CBaseValueShort();

    uint16_t m_defaultWord = 0;
    uint16_t m_lastWritten = 0; // guarded by LastWrittenLock()
};

// The number truncated toward zero as a 16-bit word (out-of-range numbers saturate first).
uint16_t TruncateToWord(double number);

} // namespace nb
