#pragma once
#include "values/BaseValue.h"

#include <array>

namespace nb {

// A relay logic expression of up to three relays, such as 1+-2*3: term i is the device word
// id + i, relay number in the high byte, term flags in the low byte.
class CBaseValueRelais : public CBaseValue {
    NB_DECLARE_SERIAL(CBaseValueRelais)
public:
    static constexpr int definitionCodeRelais = 10;
    static constexpr int termCount = 3;
    static constexpr int blockSize = 20;
    // Term flags.
    static constexpr uint8_t termAnd = 0x01;  // joined to the next term with "*", else "+"
    static constexpr uint8_t termNegated = 0x02;
    static constexpr uint8_t termLast = 0x04;
    // SetFromText's code for a text that is no expression.
    static constexpr int invalidText = -2;

    // The three words id .. id + 2 must be parameters of the device (else -125).
    CBaseValueRelais(uint16_t id, uint16_t flags, CBaseTool* owner);
    CBaseValueRelais();
    ~CBaseValueRelais() override;

    void Serialize(CArchive& ar) override;
    // Name; the default number becomes the default.
    int ParseDefinition(QString& text, int textSize, CTextFileReader* reader,
                        DefinitionDefaults* defaults) override;
    // Terms separated by "+" (or) and "*" (and), each a relay number of 1..255, "-" in front
    // for a negated relay; blanks are ignored. 0, or -2 with the value left at what was read
    // before the fault.
    int SetFromText(const QString& text) override;
    // The expression when valid, else the placeholder.
    void GetText(CFormatedString& out, int withUnit) const override;
    double GetDouble() const override;
    void SetAlternativeSource(const uint16_t* words) override;
    int Edit() override;
    // The three words, the first error ends it (test mode reads nothing).
    int ReadValue(CDeviceAccess* manager) override;
    // The three words, the first error ends it.
    int WriteValue(CDeviceAccess* manager, CBaseTool* target) override;
    // Relay expressions are not recorded.
    int StoreRaw(uint16_t* destination) const override;

    uint8_t GetRelay(int term) const;
    uint8_t GetTermFlags(int term) const;
    // relay number × 256 + term flags.
    uint16_t GetTermWord(int term) const;
    void SetTermWord(int term, uint16_t word);
    int32_t GetDefault() const { return m_default; }
    void SetDefault(int32_t value) { m_default = value; }

    // The expression of a block.
    static QString ExpressionText(const std::array<uint8_t, blockSize>& block);

private:
    std::array<uint8_t, blockSize> CopyBlock() const;
    void StoreBlock(const std::array<uint8_t, blockSize>& block);

    // Shared with the threads that read and write the value; guarded by the tool lock.
    std::array<uint8_t, blockSize> m_block{};
    int32_t m_default = 0;
};

} // namespace nb
