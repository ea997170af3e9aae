#pragma once
#include "CanBusAddress.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace nb {

// Which CAN bus a board of the VCI layers stands for. The map lives in the registry
// (HKEY_LOCAL_MACHINE) below the key the driver names, normally its own key:
//
//   <key>\Boards   one REG_SZ value per board, named by the board's key: "<board type>.<index>"
//                  for the VCI2 layer (e.g. "100.0"), the decimal board identifier for the VCI3
//                  layer (e.g. "0"); the data is "<plugin>:<interface of the first controller>"
//                  optionally followed by ",<interface of the second controller>", e.g.
//                  "socketcan:can0,can1" or "virtualcan:tcp://127.0.0.1:35468/can0".
//
// A board without a value of its own takes the value "Default" of that subkey, and without that
// the built-in default: the loopback virtual bus on its default port, controllers can0 and can1.
class CanBoardDirectory {
public:
    struct Entry {
        QString plugin;
        // One interface per controller, the first controller's first.
        QStringList interfaces;
    };

    static QString builtInDefault();
    static inline const QString kSubkey = QStringLiteral("Boards");
    static inline const QString kDefaultValue = QStringLiteral("Default");

    // The registry key (below HKEY_LOCAL_MACHINE) whose "Boards" subkey holds the map; empty: only
    // the built-in default counts. Per module.
    static void setRegistryKey(const QString& keyPath);
    static QString registryKey();

    // The entry for a board, as the rules above find it; nothing, with the reason, when the
    // value found does not read as an entry.
    static std::optional<Entry> lookup(const QString& boardKey, QString* error = nullptr);
    // The bus of one controller (0 first) of a board; nothing when the board has no such
    // controller or its entry is bad.
    static std::optional<CanBusAddress> bus(const QString& boardKey, int controller, QString* error = nullptr);
    // The board keys that have a value of their own, in registry order.
    static QStringList registeredBoards();

    // "<plugin>:<interface>[,<interface>...]".
    static std::optional<Entry> parseEntry(const QString& text);
    // Whether the bus can be reached at all: its plugin is installed and, for plugins that list
    // their interfaces (not the virtual bus, whose interfaces are addresses), the interface is
    // among them.
    static bool isAvailable(const CanBusAddress& address, QString* error = nullptr);
};

} // namespace nb
