#pragma once
#include "events/EvMemDataNormal.h"

#include <array>

namespace nb {

// A turn-off event (keyword ";=FSPD"): seven values recorded at the moment the device turned
// off, shown scaled in a format text below the event's text.
class CEvMemDataTurnOff : public CEvMemDataNormal {
    NB_DECLARE_SERIAL(CEvMemDataTurnOff)
public:
    static constexpr int valueCount = 7;
    // The longest value format a template keeps.
    static constexpr int maxFormatLength = 256;

    CEvMemDataTurnOff();
    ~CEvMemDataTurnOff() override;

    // After the base: the value format, the seven scales, the seven values (8 bytes each).
    void Serialize(CArchive& ar) override;
    // Then the value format in quotes ("\n" in it is a line break) and seven scales (0 stands
    // for 1.0); each field may go on in the next line after a "\".
    int ParseTemplate(QString& text, int textSize, CTextFileReader* reader) override;
    int CopyFromTemplate(const CEvMemDataBase& templ) override;
    int LoadRawRecord(const EventRecord* record, std::time_t readTime) override;
    // The text, a line feed, then the value format with each value times its scale, rounded.
    QString GetDescription() const override;

    const QString& GetValueFormat() const { return m_valueFormat; }
    const std::array<double, valueCount>& GetScales() const { return m_scales; }
    const std::array<double, valueCount>& GetValues() const { return m_values; }

private:
    QString m_valueFormat;
    std::array<double, valueCount> m_scales;
    std::array<double, valueCount> m_values;
};

} // namespace nb
