#pragma once
#include <QString>

namespace nb {

class CProtocol;

// What tells one driver library from another: its names, the string numbers of its start-up
// messages and the factory of its protocol object.
struct DriverDefinition {
    // Its value name under the product key's "Drivers" and the plant files' [global] ComDriver.
    QString registryName;
    // The subkey of the product key that holds its settings; also the log's title.
    QString driverKey;
    // The log file's name (without ".log").
    QString logName;
    // Strings of its own tables: INSTALL.INI missing or invalid, log not started.
    unsigned productFileString = 0;
    unsigned logFailureString = 0;
    // Makes one protocol object; the argument is the echo-check flag ([global] UseEcho).
    CProtocol* (*create)(int bUseEcho) = nullptr;
    // Runs first at start-up: a driver with dialogs puts its Qt seams in place here.
    void (*setUpUserInterface)() = nullptr;
};

// The definition of the driver this module is. Each driver library defines it once; the exported
// functions of the library use it.
const DriverDefinition& ThisDriver();

} // namespace nb
