#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>

namespace nb {

class CEvMemDataBase;

// The stored form of one event object, as the event store keeps it in a binary field: the
// object written with its class record ("CEvMemDataBase" or one of its subclasses, schema 12)
// and then its fields, nothing after it.
QByteArray StoreEvMemData(const CEvMemDataBase& event);
// The event object read back from those bytes; none, with a short English reason in error (for
// the log), when they are not exactly one event object of that family.
std::unique_ptr<CEvMemDataBase> LoadEvMemData(QByteArrayView bytes, QString* error = nullptr);
// Makes the event classes known to the archive (LoadEvMemData does it itself).
void RegisterEvMemClasses();

} // namespace nb
