#pragma once
#include "events/EvMemDataBase.h"

namespace nb {

// An event that lasted a while (keyword ";=FSPB"): the device gives its duration but no time.
class CEvMemDataDuration : public CEvMemDataBase {
    NB_DECLARE_SERIAL(CEvMemDataDuration)
public:
    CEvMemDataDuration();
    ~CEvMemDataDuration() override;

    // After the base: DWORD duration, the duration picture.
    void Serialize(CArchive& ar) override;
    // Then the duration picture in quotes.
    int ParseTemplate(QString& text, int textSize, CTextFileReader* reader) override;
    int CopyFromTemplate(const CEvMemDataBase& templ) override;
    int LoadRawRecord(const EventRecord* record, std::time_t readTime) override;
    // The duration in the digit picture, taken unsigned.
    QString GetValueText() const override;

    int32_t GetDuration() const { return m_duration; }
    const QString& GetDurationPicture() const { return m_durationPicture; }

private:
    int32_t m_duration = 0;
    QString m_durationPicture;
};

} // namespace nb
