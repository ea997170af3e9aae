#pragma once
#include <QString>

namespace nb {

// Runs on the name a store is about to open, after the store has checked it: the moment a link
// or folder swapped in would be followed. Only tests install one; the program leaves it null.
using SqliteBeforeOpenHook = void (*)(const QString& path);

// Installs hook (null: none) and answers the one it replaces. Safe on any thread.
SqliteBeforeOpenHook SetSqliteBeforeOpenHook(SqliteBeforeOpenHook hook);

} // namespace nb
