#pragma once
#include <QString>

#include <optional>

class QLineEdit;

namespace nb {

// An edit that takes a whole number within a range, as the class library's dialog data
// exchange checks it: a text that is no integer or lies outside the range is refused with the
// library's message, and the focus goes back to the edit with its text selected.
class IntegerField {
public:
    static QString NotAnIntegerText();
    static QString OutOfRangeText(int minimum, int maximum);

    // The edit's number; nothing (after the message) when it is refused.
    static std::optional<int> Take(QLineEdit* edit, int minimum, int maximum);
    static void Set(QLineEdit* edit, int value);
};

} // namespace nb
