#pragma once
#include "values/BaseValueShort.h"

namespace nb {

// A signed 32-bit number in two words: the high word at the id, the low word at id + 1.
class CBaseValueLONG : public CBaseValueShort {
    NB_DECLARE_SERIAL(CBaseValueLONG)
public:
    static constexpr int definitionCodeLONG = 15;

    // Binds both words and clears them; a second word outside the word image throws -125.
    CBaseValueLONG(uint16_t id, uint16_t flags, CBaseTool* owner);
    CBaseValueLONG();
    ~CBaseValueLONG() override;

    void Serialize(CArchive& ar) override;
    // Name, unit, scale, range.
    int ParseDefinition(QString& text, int textSize, CTextFileReader* reader,
                        DefinitionDefaults* defaults) override;
    // The number by the picture, checked against the range, times the scale into both words:
    // 0, or -1 outside the range or for a text that is not one number alone.
    int SetFromText(const QString& text) override;
    // As the one-word values, with the 32-bit number.
    void GetText(CFormatedString& out, int withUnit) const override;
    // number: the 32-bit number.
    void FormatRaw(CFormatedString& out, double number) const override;
    // floor(number / scale + 0.5).
    double RawToDisplay(double raw) const override;
    // Both words in one go under the tool lock (readable values only).
    int ReadValue(CDeviceAccess* manager) override;
    // High word, then low word; the first error ends it.
    int WriteValue(CDeviceAccess* manager, CBaseTool* target) override;
    int StoreRaw(uint16_t* destination) const override;
    int IsChanged(int update) override;
    void Invalidate() override;

    // The two words as a number (signed here).
    double GetNumber() const;
    // Stores a 32-bit number into both words.
    void SetNumber(uint32_t number);

protected:
    virtual double NumberOfWords(uint16_t high, uint16_t low) const;
    // The words of a number rounded half away from zero, saturated to the class's range.
    virtual uint32_t WordsOfNumber(double number) const;
    // The test-mode value of a value that was never read: the default word as a number.
    virtual uint32_t DefaultNumber() const;

    uint32_t m_lastShownNumber = 0;
};

} // namespace nb
