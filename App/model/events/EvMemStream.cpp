/*
 * Converts one event object to and from the bytes the event store keeps, by running it through the
 * archive over an in-memory buffer. Loading registers the event classes first so the archive can
 * create an object from its class record. It accepts the bytes only when they hold exactly one
 * such object.
 */
#include "events/EvMemStream.h"

#include "Archive.h"
#include "events/EvMemDataDuration.h"
#include "events/EvMemDataMax.h"
#include "events/EvMemDataNormal.h"
#include "events/EvMemDataTurnOff.h"
#include "events/EvMemTemplates.h"

#include <QBuffer>

namespace nb {

void RegisterEvMemClasses()
{
    for (const CRuntimeClass* runtimeClass :
         {CEvMemDataBase::StaticRuntimeClass(), CEvMemDataNormal::StaticRuntimeClass(),
          CEvMemDataDuration::StaticRuntimeClass(), CEvMemDataMax::StaticRuntimeClass(),
          CEvMemDataTurnOff::StaticRuntimeClass(), CEvMemTemplates::StaticRuntimeClass()})
        CRuntimeClass::Register(runtimeClass);
}

QByteArray StoreEvMemData(const CEvMemDataBase& event)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    CArchive ar(&buffer, CArchive::store);
    ar.WriteObject(&event);
    ar.Close();
    return bytes;
}

std::unique_ptr<CEvMemDataBase> LoadEvMemData(QByteArrayView bytes, QString* error)
{
    RegisterEvMemClasses();
    // QBuffer works on a QByteArray, so the view's bytes are copied into one.
    QByteArray copy = bytes.toByteArray();
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    try {
        CArchive ar(&buffer, CArchive::load);
        std::unique_ptr<CEvMemDataBase> event(ar.ReadObjectAs<CEvMemDataBase>());
        if (!event) {
            if (error)
                *error = QStringLiteral("no event object in the stored data");
            return nullptr;
        }
        // Trailing bytes mean the data is not a single event, so the object already read is
        // discarded.
        if (ar.BytesLeft() != 0) {
            if (error)
                *error = QStringLiteral("%1 bytes after the event object").arg(ar.BytesLeft());
            return nullptr;
        }
        return event;
    } catch (const CArchiveException& e) {
        if (error)
            *error = e.Description();
    } catch (const CException& e) {
        // Any other archive failure gives its own message, or a fixed one when it has none.
        if (error && !e.GetErrorMessage(*error))
            *error = QStringLiteral("the stored event could not be read");
    }
    return nullptr;
}

} // namespace nb
