#pragma once

namespace nb {

class CBasePlant;

// What the recorders see of the document that owns them: its plant, and one sample of a
// recording kind taken into it. The recorders call TakeSample on their own threads; the
// document keeps the plant alive and unchanged while a recorder runs (it stops them before it
// closes or loads a plant).
class CRecordingDocument {
public:
    virtual ~CRecordingDocument() = default;

    // The open plant; nullptr when the document has none.
    virtual CBasePlant* GetPlant() const = 0;
    // One sample of the kind (RecordingKind) into every device's buffer; nothing without a plant.
    virtual void TakeSample(int kind);
};

} // namespace nb
