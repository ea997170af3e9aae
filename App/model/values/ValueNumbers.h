#pragma once
#include <cmath>
#include <cstdint>
#include <limits>

namespace nb {

// Number helpers of the value classes: raw words travel as doubles through FormatRaw and
// RawToDisplay, and displays are rounded with floor(x + 0.5).

// The unsigned value of T's width a number stands for: its integer part wrapped to that width (a
// negative number gives its two's complement); 0 for a number that is not finite.
template <typename T>
T WrappedNumber(double number)
{
    static_assert(std::numeric_limits<T>::is_integer && !std::numeric_limits<T>::is_signed);
    if (!std::isfinite(number))
        return 0;
    constexpr double limit = 4503599627370496.0; // 2^52: every integer below is exact
    number = std::trunc(std::fmod(number, limit));
    return T(uint64_t(int64_t(number)));
}

// The 16-bit word a number stands for.
inline uint16_t WordOfNumber(double number)
{
    return WrappedNumber<uint16_t>(number);
}

// The 32-bit value a number stands for.
inline uint32_t DoubleWordOfNumber(double number)
{
    return WrappedNumber<uint32_t>(number);
}

// floor(x + 0.5), saturated to the range of T.
template <typename T>
T RoundDisplay(double x)
{
    if (std::isnan(x))
        return 0;
    const double r = std::floor(x + 0.5);
    if (r <= double(std::numeric_limits<T>::min()))
        return std::numeric_limits<T>::min();
    if (r >= double(std::numeric_limits<T>::max()))
        return std::numeric_limits<T>::max();
    return T(r);
}

// Rounded half away from zero, saturated to the range of T.
template <typename T>
T RoundHalfAway(double x)
{
    if (std::isnan(x))
        return 0;
    const double r = std::trunc(x < 0 ? x - 0.5 : x + 0.5);
    if (r <= double(std::numeric_limits<T>::min()))
        return std::numeric_limits<T>::min();
    if (r >= double(std::numeric_limits<T>::max()))
        return std::numeric_limits<T>::max();
    return T(r);
}

} // namespace nb
