#include "entry/EntryController.h"

#include "entry/ValueDataExchange.h"
#include "values/BaseValueNumeric.h"
#include "values/BaseValueRelais.h"
#include "values/BaseValueString.h"
#include "FormatedString.h"
#include "NBException.h"

#include <array>
#include <vector>

namespace nb {

namespace {

// The state a refused text must not change. A relay expression is rebuilt while it is read, so
// a refused one would otherwise stay half parsed even after Cancel.
class ValueSnapshot {
public:
    explicit ValueSnapshot(CBaseValue& value) : m_value(value)
    {
        if (auto* numeric = dynamic_cast<CBaseValueNumeric*>(&value)) {
            for (int i = 0; i < numeric->GetRawCount(); ++i)
                m_words.push_back(numeric->GetRaw(i));
        } else if (auto* relais = dynamic_cast<CBaseValueRelais*>(&value)) {
            for (int term = 0; term < CBaseValueRelais::termCount; ++term)
                m_words.push_back(relais->GetTermWord(term));
        } else if (auto* text = dynamic_cast<CBaseValueString*>(&value)) {
            m_text = text->GetDeviceText();
        }
    }

    void Restore() const
    {
        if (auto* numeric = dynamic_cast<CBaseValueNumeric*>(&m_value)) {
            for (size_t i = 0; i < m_words.size(); ++i)
                numeric->SetRaw(m_words[i], int(i), 0xFFFF);
        } else if (auto* relais = dynamic_cast<CBaseValueRelais*>(&m_value)) {
            for (size_t term = 0; term < m_words.size(); ++term)
                relais->SetTermWord(int(term), m_words[term]);
        } else if (auto* text = dynamic_cast<CBaseValueString*>(&m_value)) {
            text->SetText(m_text);
        }
    }

private:
    CBaseValue& m_value;
    std::vector<uint16_t> m_words;
    QString m_text;
};

} // namespace

CEntryController::CEntryController(CBaseValue& value, bool hiddenInput)
    : m_value(value), m_hiddenInput(hiddenInput)
{
}

CEntryController::~CEntryController() = default;

QString CEntryController::Name() const
{
    return m_value.GetName();
}

bool CEntryController::OkEnabled() const
{
    return m_value.IsWritable();
}

bool CEntryController::IsHiddenInputValue(const CBaseValue& value)
{
    return (value.GetFlags() & (VALUE_READABLE | VALUE_WRITABLE)) == VALUE_WRITABLE;
}

unsigned CEntryController::TakeText(CBaseValue& value, const QString& text)
{
    const ValueSnapshot before(value);
    int result = 0;
    try {
        result = value.SetFromText(text);
    } catch (const CNBException&) {
        // A hexadecimal value refuses a character that is no digit by throwing.
        result = -1;
    }
    if (result >= 0)
        return 0;
    before.Restore();
    return IDS_VALUE_INVALID_INPUT;
}

QString CEntryController::ValueText() const
{
    CFormatedString text;
    m_value.GetText(text, 0);
    return text.GetText();
}

unsigned CEntryController::AcceptText(const QString& text)
{
    const unsigned message = TakeText(m_value, text);
    if (message == 0)
        Taken();
    return message;
}

void CEntryController::Taken()
{
    m_value.SetValid(1);
}

} // namespace nb
