#pragma once
#include <QString>

#include <optional>

namespace nb {

// Modem lines for devices that have none (pseudo-terminals): the lines a test or a device
// simulator says the device shows. They are kept as small files in the folder that the
// environment variable NB_SERIAL_LINES_DIR names, so that another module or another process
// (a simulator on the other end) can set them. Without the variable nothing is injected and
// such a device shows no lines.
class SerialModemLines {
public:
    static constexpr const char* kEnvironmentVariable = "NB_SERIAL_LINES_DIR";

    // MS_* bits injected for the device; nothing when none are.
    static std::optional<unsigned> injected(const QString& devicePath);
    // False when the variable is not set or the file cannot be written.
    static bool inject(const QString& devicePath, unsigned lines);
    static bool clear(const QString& devicePath);

private:
    static QString fileOf(const QString& devicePath);
};

} // namespace nb
