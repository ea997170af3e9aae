#pragma once
#include "PlatformApi.h"
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

namespace nb NB_PLATFORM_API {

// Number conversion that never depends on the locale. Decimal only: inf, nan and hexadecimal
// floats are refused.
class Numbers {
public:
    // The whole text (blanks around it allowed) as a decimal number with optional sign,
    // fraction and exponent.
    static std::optional<double> parseDouble(QStringView text);
    // The longest decimal number at the start of the text after leading blanks, as atof reads
    // it; 0.0 when there is none. consumed (when given) gets the characters used.
    static double leadingDouble(QStringView text, qsizetype* consumed = nullptr);
    // The whole text as an integer of the given base (2..36), optional sign, blanks around.
    static std::optional<int64_t> parseInt(QStringView text, int base = 10);
    // The leading decimal integer with its sign after leading blanks, as atoi reads it; 0 when
    // there is none. Saturates at the 64-bit range.
    static int64_t leadingInt(QStringView text, bool* found = nullptr);
    // "%.<decimals>f" in the C locale, an exact tie rounded away from zero as the Windows
    // runtime does.
    static QString formatFixed(double value, int decimals);
    // Rounds to an integer, half away from zero.
    static double roundHalfAway(double value);
    static QString fromInt(int64_t value);
};

} // namespace nb
