#pragma once
#include "DialogControls.h"
#include "IntegerField.h"

#include <QFormLayout>
#include <QLineEdit>

#include <array>
#include <optional>
#include <span>
#include <vector>

namespace nb {

// The limits every serial driver's options dialog checks a request's numbers against.
constexpr int kMaxOptionRepetitions = 1000;
constexpr int kMaxOptionMilliseconds = 10000;

// One number of a driver's options dialog as its template gives it: the edit's and its label's
// control ids, the label's text (the resources replace it when the dialog shows), the range, the
// settings value it shows, and how many of the value's units one shown unit is.
template <class Settings>
struct OptionField {
    unsigned id;
    unsigned label;
    const char* text;
    int minimum;
    int maximum;
    int (Settings::*get)() const;
    void (Settings::*set)(int);
    int scale = 1;
};

// The numbers of a request as the templates of the drivers that speak the gateway's ASCII lines
// give them: the edits are the dialog's IDC_TIMEOUT_READ_ERROR + 0 to + 5 in each template; in
// the order the dialogs show.
template <class Settings, class Dialog>
std::array<OptionField<Settings>, 6> RequestOptionFields()
{
    static_assert(Dialog::IDC_WRITE_REPLY == Dialog::IDC_TIMEOUT_READ_ERROR + 1 &&
                  Dialog::IDC_TIMEOUT_WRITE == Dialog::IDC_TIMEOUT_READ_ERROR + 2 &&
                  Dialog::IDC_TIMEOUT_READ == Dialog::IDC_TIMEOUT_READ_ERROR + 3 &&
                  Dialog::IDC_READ_REPLY == Dialog::IDC_TIMEOUT_READ_ERROR + 4 &&
                  Dialog::IDC_TIMEOUT_READ_NO_ANSWER == Dialog::IDC_TIMEOUT_READ_ERROR + 5,
                  "the request's edits follow each other in the template");
    using S = Settings;
    constexpr unsigned firstId = Dialog::IDC_TIMEOUT_READ_ERROR;
    return {{
        {firstId + 1, 1002, "Anzahl der Wiederholungen für &Befehl senden ", 0, kMaxOptionRepetitions,
         &S::GetWriteReply, &S::SetWriteReply},
        {firstId + 2, 1003, "Timeout nach dem &Schreiben eines Befehls", 0, kMaxOptionMilliseconds,
         &S::GetTimeoutWrite, &S::SetTimeoutWrite},
        {firstId + 0, 1001, "Timeout nach dem Lesen einer ungültigen Antwort (&CAN-Error)", 0,
         kMaxOptionMilliseconds, &S::GetTimeoutReadError, &S::SetTimeoutReadError},
        {firstId + 4, 1005, "Anzahl der Wiederholungen für das &Lesen der Antwort", 0, kMaxOptionRepetitions,
         &S::GetReadReply, &S::SetReadReply},
        {firstId + 3, 1004, "&Timeout für das Lesen der Antwort", 0, kMaxOptionMilliseconds, &S::GetTimeoutRead,
         &S::SetTimeoutRead},
        {firstId + 5, 1006, "Timeout, wenn keine Antwort ange&kommen ist", 0, kMaxOptionMilliseconds,
         &S::GetTimeoutReadNoAnswer, &S::SetTimeoutReadNoAnswer},
    }};
}

// The wait after a remote-control write whose answer is not awaited.
template <class Settings>
OptionField<Settings> RcNoAnswerWaitField(unsigned id)
{
    return {id, 1011, "&Wartezeit nach Botschaft senden", 0, kMaxOptionMilliseconds, &Settings::GetRcNoAnswerWait,
            &Settings::SetRcNoAnswerWait};
}

// The label of the field with the edit's id among the tables; 0 when none has it.
template <class Settings>
unsigned OptionFieldLabel(std::initializer_list<std::span<const OptionField<Settings>>> tables, unsigned id)
{
    for (std::span<const OptionField<Settings>> table : tables)
        for (const OptionField<Settings>& f : table)
            if (f.id == id)
                return f.label;
    return 0;
}

// What an options dialog does with its numbers, whatever settings class they are bound to.
class COptionFieldSet {
public:
    virtual ~COptionFieldSet() = default;
    // Checks every number before it stores any: the first refused one shows the class
    // library's message, gets the focus and answers false.
    virtual bool Take() = 0;
    // The first number has the focus, its text selected.
    virtual void FocusFirst() = 0;
};

// The numbers of an options dialog, each an edit under its label bound to a value of the
// dialog's settings object.
template <class Settings>
class COptionFields : public COptionFieldSet {
public:
    using Field = OptionField<Settings>;

    COptionFields(QWidget* dialog, Settings& settings) : m_dialog(dialog), m_settings(settings) {}

    QLineEdit* Add(QFormLayout* form, const Field& field)
    {
        QLineEdit* edit =
            DialogControls::LabelledEdit(form, m_dialog, field.label, QString::fromUtf8(field.text), field.id);
        IntegerField::Set(edit, (m_settings.*field.get)() / field.scale);
        m_bound.push_back({field, edit});
        return edit;
    }
    void Add(QFormLayout* form, std::span<const Field> fields)
    {
        for (const Field& f : fields)
            Add(form, f);
    }

    bool Take() override
    {
        std::vector<int> values;
        for (const Bound& b : m_bound) {
            const std::optional<int> value = IntegerField::Take(b.edit, b.field.minimum, b.field.maximum);
            if (!value)
                return false;
            values.push_back(*value);
        }
        for (size_t i = 0; i < m_bound.size(); ++i)
            (m_settings.*m_bound[i].field.set)(values[i] * m_bound[i].field.scale);
        return true;
    }

    void FocusFirst() override
    {
        if (!m_bound.empty()) {
            m_bound.front().edit->setFocus();
            m_bound.front().edit->selectAll();
        }
    }

private:
    struct Bound {
        Field field;
        QLineEdit* edit;
    };

    QWidget* m_dialog;
    Settings& m_settings;
    std::vector<Bound> m_bound;
};

} // namespace nb
