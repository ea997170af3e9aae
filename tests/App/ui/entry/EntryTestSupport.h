#pragma once
#include "FormatedString.h"
#include "MessageService.h"
#include "RecordingMessageService.h"

#include <QStringList>

namespace nb::test {

inline CFormatedString formatted(const char* taggedText)
{
    CFormatedString text;
    text.Parse(QString::fromUtf8(taggedText));
    return text;
}

// The message boxes shown while the object lives.
class RecordedBoxes {
public:
    // The texts shown so far; the record is cleared.
    QStringList take()
    {
        QStringList texts;
        for (const auto& box : m_boxes.boxes())
            texts << box.text;
        m_boxes.clear();
        return texts;
    }

private:
    RecordingMessageService m_boxes;
    ScopedMessageService m_scope{&m_boxes};
};

// Texts of the string table as they ship.
inline const QString kInvalidInput = QStringLiteral("Fehlerhafte Eingabe !");
inline const QString kInvalidBit = QStringLiteral("Falscher Wert für Bitfeld");
inline const QString kChooseFromList = QStringLiteral("Bitte wählen Sie aus der Liste einen gültigen Eintrag aus !");

} // namespace nb::test
