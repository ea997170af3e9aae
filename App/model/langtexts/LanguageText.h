#pragma once
#include <QByteArray>

#include <cstdint>

namespace nb {

// One entry of a language-text file: the text number (-1 for an information line) and the
// device's 16 bytes, as the file holds them (Windows-1252), never decoded on the way.
struct CLanguageText {
    static constexpr int kTextLength = 16;
    static constexpr int32_t kInfoNumber = -1;

    int32_t number = kInfoNumber;
    QByteArray text;

    bool IsInfo() const { return number == kInfoNumber; }
};

} // namespace nb
