#pragma once

namespace nb::serialbaud {

// Rates the terminal interface has no constant for (14400, 56000, 128000, 256000) are set
// through the kernel's second termios form, which takes any rate. Kept apart because its
// header clashes with <termios.h>.

// Sets both directions to the rate; false with errno on failure.
bool setAnyRate(int fd, int rate);
// The output rate the device runs at; -1 with errno on failure.
int currentRate(int fd);

} // namespace nb::serialbaud
