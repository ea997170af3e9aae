#pragma once
#include "values/BaseValue.h"

#include <QByteArray>

namespace nb {

// A text kept in device words: length bytes from the value's id on, two characters a word, in
// reverse word order (the last word holds the first two characters, the first in its low byte).
class CBaseValueString : public CBaseValue {
    NB_DECLARE_SERIAL(CBaseValueString)
public:
    static constexpr int definitionCodeString = 5;

    // An id or length that reaches beyond the word image throws -125.
    CBaseValueString(uint16_t id, uint16_t flags, uint16_t length, int convert, CBaseTool* owner);
    CBaseValueString();
    ~CBaseValueString() override;

    void Serialize(CArchive& ar) override;
    const CFormatedString& GetTextObject() const override;
    int ParseDefinition(QString& text, int textSize, CTextFileReader* reader,
                        DefinitionDefaults* defaults) override;
    // Stores the text; always 0.
    int SetFromText(const QString& text) override;
    // The device text parsed as tagged text; an unread value shows the placeholder.
    void GetText(CFormatedString& out, int withUnit) const override;
    double GetDouble() const override;
    void SetAlternativeSource(const uint16_t* words) override;
    int Edit() override;
    int ReadValue(CDeviceAccess* manager) override;
    int WriteValue(CDeviceAccess* manager, CBaseTool* target) override;
    // Texts are not recorded.
    int StoreRaw(uint16_t* destination) const override;
    int IsChanged(int update) override;
    void Invalidate() override;

    // The text cut or blank-padded to the length, stored in the device's word order.
    void SetText(const QString& text);
    // The stored text (up to a zero byte).
    QString GetDeviceText() const;
    uint16_t GetLength() const { return m_length; }
    int GetConvert() const { return m_convert; }
    QString GetDefaultText() const { return m_defaultText; }
    void SetDefaultText(const QString& text) { m_defaultText = text; }

    // Words taken by a text of this many bytes.
    static int WordsFor(int length) { return (length + 1) / 2; }

private:
    // The text's bytes in device order (the words as a little-endian byte array).
    QByteArray BytesLocked() const;
    void SetBytesLocked(const QByteArray& bytes);
    // Characters (as bytes) into device order and back.
    QByteArray ToDeviceOrder(const QByteArray& characters) const;
    QByteArray FromDeviceOrder(const QByteArray& bytes) const;

    uint16_t m_length = 0;
    QByteArray m_compare;
    QString m_defaultText;
    int32_t m_convert = 0;
};

} // namespace nb
