#pragma once
#include "values/BaseValueShort.h"

namespace nb {

// A word shown as a share of a reference parameter's word: round(word / reference × full
// scale), 100 % being the reference word.
class CBaseValuePercent : public CBaseValueShort {
    NB_DECLARE_SERIAL(CBaseValuePercent)
public:
    static constexpr int definitionCodePercent = 4;

    CBaseValuePercent(uint16_t id, uint16_t flags, CBaseTool* owner);
    CBaseValuePercent();
    ~CBaseValuePercent() override;

    void Serialize(CArchive& ar) override;
    // Name, unit, reference parameter, range. A reference outside the word image throws -125.
    int ParseDefinition(QString& text, int textSize, CTextFileReader* reader,
                        DefinitionDefaults* defaults) override;
    // The number in display units by the picture, checked against the range; the word becomes
    // reference × number / full scale. 0, or -1 outside the range or for a text that is not one
    // number alone.
    int SetFromText(const QString& text) override;
    // number: the raw word.
    void FormatRaw(CFormatedString& out, double number) const override;
    // 0 while the reference word is 0.
    double RawToDisplay(double raw) const override;
    // The value's word, then (outside test mode) the reference parameter's word.
    int ReadValue(CDeviceAccess* manager) override;

    // The reference word, unsigned.
    double GetReference() const;
    // The raw word as a number (signed where the class says so).
    double GetRawValue() const;
    // The word := x truncated.
    void SetRawFromDouble(double x);

    uint16_t GetReferenceId() const { return m_referenceId; }
    // An id outside the word image throws -125.
    void SetReferenceId(int id);
    float GetFullScale() const { return m_fullScale; }
    void SetFullScale(float fullScale) { m_fullScale = fullScale; }

protected:
    // Reads the reference number (and the classes with a variable full scale their second
    // number) from the definition.
    virtual void ParseReference(QString& text);
    // The raw word as a number: unsigned here.
    virtual double RawNumber(uint16_t word) const;

    uint16_t m_referenceId = 0;
    float m_fullScale = 100.0f;
};

} // namespace nb
