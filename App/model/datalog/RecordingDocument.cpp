/*
 * Passes a sample request on to the open plant and does nothing without one.
 */
#include "datalog/RecordingDocument.h"

#include "tree/BasePlant.h"

namespace nb {

void CRecordingDocument::TakeSample(int kind)
{
    if (CBasePlant* plant = GetPlant())
        plant->TakeSample(kind);
}

} // namespace nb
