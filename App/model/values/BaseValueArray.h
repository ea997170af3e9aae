#pragma once
#include "values/BaseValue.h"

#include <vector>

namespace nb {

// A value of several consecutive words read in one block request: every tool's status block.
class CBaseValueArray : public CBaseValue {
    NB_DECLARE_SERIAL(CBaseValueArray)
public:
    // Covers the words id .. id + count - 1 (inside the word image, else -125) and clears them.
    CBaseValueArray(uint16_t id, uint16_t flags, uint16_t count, CBaseTool* owner);
    CBaseValueArray();
    ~CBaseValueArray() override;

    void Serialize(CArchive& ar) override;
    int ParseDefinition(QString& text, int textSize, CTextFileReader* reader,
                        DefinitionDefaults* defaults) override;
    void GetText(CFormatedString& out, int withUnit) const override;
    double GetDouble() const override;
    void SetAlternativeSource(const uint16_t* words) override;
    // The block read; the readable flag is the poller's to test.
    int ReadValue(CDeviceAccess* manager) override;
    // Nothing goes to the device; only the write event.
    int WriteValue(CDeviceAccess* manager, CBaseTool* target) override;
    int StoreRaw(uint16_t* destination) const override;
    int IsChanged(int update) override;
    void Invalidate() override;

    uint16_t GetCount() const { return m_count; }

private:
    uint16_t m_count = 0;
    std::vector<uint16_t> m_compare;
};

} // namespace nb
