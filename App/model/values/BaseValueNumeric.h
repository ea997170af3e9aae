#pragma once
#include "values/BaseValue.h"

#include <vector>

namespace nb {

// A value with a number picture, a unit, a range and a scale, whose raw words lie in its tool's
// word image (one word at its id unless a class binds more).
class CBaseValueNumeric : public CBaseValue {
    NB_DECLARE_DYNAMIC(CBaseValueNumeric)
public:
    // Binds one word at id and clears it; an id outside the word image throws -125.
    CBaseValueNumeric(uint16_t id, uint16_t flags, CBaseTool* owner);
    ~CBaseValueNumeric() override;

    void Serialize(CArchive& ar) override;
    QString GetUnitText() const override;
    const CFormatedString& GetUnitObject() const override;
    const CFormatedString& GetFormatObject() const override;
    const CFormatedString& GetTextObject() const override;
    int ParseDefinition(QString& text, int textSize, CTextFileReader* reader,
                        DefinitionDefaults* defaults) override;
    // The display text read as a decimal number; 0.0 when it is none.
    double GetDouble() const override;
    void SetAlternativeSource(const uint16_t* words) override;
    double GetMin() const override;
    double GetMax() const override;
    int Edit() override;
    int StoreRaw(uint16_t* destination) const override;
    // Word index of the raw words (negative indexes reach words before them); 0 outside the
    // word image.
    uint16_t GetRaw(int index) const override;

    // "min ... max", each in the number picture and followed by the unit; empty without range.
    virtual QString GetRangeText() const;
    virtual void SetDefault(double number) = 0;
    virtual double RawToDisplay(double raw) const;
    // raw[index] := word OR (raw[index] AND NOT mask), under the tool lock.
    virtual void SetRaw(uint16_t word, int index, uint16_t mask);
    virtual uint16_t GetLastShown() const;
    virtual void SetLastShown(uint16_t word);
    // The display text of a number (what the number means is the class's).
    virtual void FormatRaw(CFormatedString& out, double number) const = 0;
    // Definition fields: the next quoted text split into picture and unit (shorter than 2
    // characters: nothing changes); the next number as the scale (0 taken as 1); when a further
    // field exists, two numbers as the range, the smaller one the minimum.
    virtual void ParseUnit(QString& text);
    virtual void ParseScale(QString& text);
    virtual void ParseRange(QString& text);

    // The unit behind a shown number, a blank apart (in the unit's format) as the pages show
    // them side by side; nothing for an empty unit.
    void AppendUnit(CFormatedString& out) const;
    // A formatted number followed by the unit the same way.
    QString WithUnit(const QString& number) const;
    // True when the text is one decimal number and nothing else: blanks around it, a sign, digits
    // and at most one "." with the digits after it. The picture reading stops at the first
    // character it cannot use, so "12ab" would otherwise be taken as 12.
    static bool IsNumberText(QStringView text);

    uint16_t TestBits(uint16_t mask) const;
    void SetBits(uint16_t mask, bool on);

    void SetFormat(const CFormatedString& format) { m_format.Copy(format); }
    void SetUnit(const CFormatedString& unit) { m_unit.Copy(unit); }
    void SetRange(double min, double max);
    float GetScale() const { return m_scale; }
    // 0 is taken as 1.
    void SetScale(float scale);
    int GetRawIndex() const { return m_rawIndex; }
    int GetRawCount() const { return m_rawCount; }

protected:
    CBaseValueNumeric();

    // Points the raw words at count words from the word-image index first (checked).
    void BindRaw(int first, int count);
    void BindRaw(CArchive& ar, int first, int count);
    // Word access for subclasses that hold the tool lock themselves.
    uint16_t RawWordLocked(int index) const;
    void SetRawWordLocked(int index, uint16_t word);

    CFormatedString m_format;
    CFormatedString m_unit;
    double m_max = 0.0;
    double m_min = 0.0;
    float m_scale = 1.0f;
    int m_rawIndex = 0;
    int m_rawCount = 0;
    std::vector<uint16_t> m_lastShown;
    const uint16_t* m_alternativeSource = nullptr; // guarded by the tool lock
};

} // namespace nb
