#pragma once
#include "events/EvMemDataNormal.h"

namespace nb {

// An event that records a maximum (keyword ";=FSPC"): the raw 16-bit value, shown scaled in a
// digit picture.
class CEvMemDataMax : public CEvMemDataNormal {
    NB_DECLARE_SERIAL(CEvMemDataMax)
public:
    CEvMemDataMax();
    ~CEvMemDataMax() override;

    // After the base: the scale (8 bytes), WORD maximum, the value picture.
    void Serialize(CArchive& ar) override;
    // Then the value picture in quotes and the scale (0 stands for 1.0).
    int ParseTemplate(QString& text, int textSize, CTextFileReader* reader) override;
    int CopyFromTemplate(const CEvMemDataBase& templ) override;
    int LoadRawRecord(const EventRecord* record, std::time_t readTime) override;
    // The maximum times the scale, rounded half away from zero, in the value picture.
    QString GetValueText() const override;

    double GetScale() const { return m_scale; }
    uint16_t GetMaximum() const { return m_maximum; }
    const QString& GetValuePicture() const { return m_valuePicture; }

private:
    double m_scale = 1.0;
    QString m_valuePicture;
    uint16_t m_maximum = 0;
};

} // namespace nb
