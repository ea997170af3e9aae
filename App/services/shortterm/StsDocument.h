#pragma once

namespace nb {

class CBasePlant;
class CStsRecorder;

// What the short-term-storage sheet and its dialog need of the document: the open plant, the
// recorder, and the frame's "STS" pane to be brought up to date after a start or a stop.
class CStsDocument {
public:
    virtual ~CStsDocument() = default;
    // nullptr when no plant is open.
    virtual CBasePlant* GetPlant() const = 0;
    virtual CStsRecorder* GetStsRecorder() const = 0;
    virtual void UpdateStsPane() {}
};

} // namespace nb
