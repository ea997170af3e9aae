#pragma once
#include "Exception.h"

#include <QString>

#include <array>
#include <optional>

namespace nb {

// The error exception of the utility library: a negative code and up to four argument texts.
// The catcher chooses where the message comes from: the string table (base and offset set) or
// the error file (base 0).
class CNBException : public CException {
public:
    // Each given text goes into its own place (text 2 into place 2 even when text 1 is missing).
    explicit CNBException(int code, std::optional<QString> text1 = std::nullopt,
                          std::optional<QString> text2 = std::nullopt, std::optional<QString> text3 = std::nullopt,
                          std::optional<QString> text4 = std::nullopt);
    // Every number given is an argument, 0 included, in the order given.
    CNBException(int code, int number1);
    CNBException(int code, int number1, int number2);
    CNBException(int code, int number1, int number2, int number3);
    CNBException(int code, int number1, int number2, int number3, int number4);

    int GetCode() const { return m_code; }
    int GetBase() const { return m_base; }
    int GetOffset() const { return m_offset; }
    // Message from the string table: string id base + |code| - |offset|. Base 0: the error file.
    void SetStringTable(int base, int offset);

    // Puts the text into the first free place (1 to 4); with all four filled it is dropped.
    virtual void AddArgument(const QString& text);
    virtual void AddNumber(int number);
    // The text of place 1..4 (empty when not filled) and whether the place is filled.
    QString GetArgument(int place) const;
    bool IsArgumentFilled(int place) const;

    // "[<code>]: " followed by the looked-up text with its arguments, or by "Unkown Error".
    bool GetErrorMessage(QString& message, unsigned* helpContext = nullptr) const override;
    // The message as a 512-character buffer holds it.
    virtual QString GetMessageText() const;

    // Puts the arguments into a text: "%1".."%4" become the argument texts, a backslash
    // followed by "n" a line break; every other character stays.
    QString FormatArguments(const QString& text) const;
    // The text the message is built from (before the arguments are put in); empty when none.
    QString LookUpText() const;

private:
    int m_code = 0;
    int m_base = 0;
    int m_offset = 0;
    std::array<QString, 4> m_args;
    std::array<bool, 4> m_filled{};
};

} // namespace nb
