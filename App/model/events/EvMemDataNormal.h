/*
 * Declares the timed event class that the maximum and turn-off events derive from; each passes its
 * own type through the protected constructor.
 */
#pragma once
#include "events/EvMemDataBase.h"

namespace nb {

// An event with its time and text (device-file keyword ";=FSPA").
class CEvMemDataNormal : public CEvMemDataBase {
    NB_DECLARE_SERIAL(CEvMemDataNormal)
public:
    CEvMemDataNormal();
    ~CEvMemDataNormal() override;

    void Serialize(CArchive& ar) override;
    int ParseTemplate(QString& text, int textSize, CTextFileReader* reader) override;
    int CopyFromTemplate(const CEvMemDataBase& templ) override;
    QString GetTimeText() const override;

protected:
    // Lets subclasses keep the normal behaviour under their own type code.
    explicit CEvMemDataNormal(int type);
    CEvMemDataNormal(const CEvMemDataNormal&) = default;
    CEvMemDataNormal& operator=(const CEvMemDataNormal&) = default;
};

} // namespace nb
