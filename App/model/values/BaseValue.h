#pragma once
#include "tree/BaseNode.h"
#include "Event.h"
#include "FileWriteResult.h"

#include <atomic>
#include <cstdint>

namespace nb {

class CBaseTool;
class CDeviceAccess;
class CTextFileReader;
struct DefinitionDefaults;

// Access flags of a value.
enum ValueFlag : uint16_t {
    VALUE_READABLE = 0x0001, // read from the device; only such values are polled
    VALUE_WRITABLE = 0x0002, // may be written
};

// When a value signals its notify event.
enum ValueNotify : uint16_t {
    NOTIFY_READ = 0x0001,
    NOTIFY_WRITE = 0x0002,
};

// The number of the lowest set bit (0..15); 17 for 0.
int LowestBitIndex(uint16_t word);
// The zero bits above the highest set bit (0..15); 17 for 0.
int LeadingZeroCount(uint16_t word);

// One parameter of a device: words of its tool's word image at the value's id, read from and
// written to the device through the communication manager. The tool's lock guards those words.
class CBaseValue : public CBaseNode {
    NB_DECLARE_DYNAMIC(CBaseValue)
public:
    CBaseValue(uint16_t id, uint16_t flags, CBaseTool* owner);
    ~CBaseValue() override;

    void Serialize(CArchive& ar) override;

    virtual QString GetUnitText() const;
    virtual const CFormatedString& GetUnitObject() const;
    virtual const CFormatedString& GetFormatObject() const;
    // The display text without unit, in an object that the next call on this thread overwrites.
    virtual const CFormatedString& GetTextObject() const;
    // Reads the rest of a definition line (text is the work buffer of textSize characters).
    virtual int ParseDefinition(QString& text, int textSize, CTextFileReader* reader,
                                DefinitionDefaults* defaults) = 0;
    // 0 when the text was taken, a negative code when it was refused (value unchanged).
    virtual int SetFromText(const QString& text);
    virtual void GetText(CFormatedString& out, int withUnit) const = 0;
    virtual double GetDouble() const = 0;
    virtual void SetAlternativeSource(const uint16_t* words) = 0;
    virtual double GetMin() const;
    virtual double GetMax() const;
    // Opens the value's entry dialog; 1 when it was closed with OK.
    virtual int Edit();
    // Device access: 0, or the manager's error code (-1 without a connected driver).
    virtual int ReadValue(CDeviceAccess* manager);
    // target: the device the word goes to (nullptr: the owner).
    virtual int WriteValue(CDeviceAccess* manager, CBaseTool* target);
    virtual int PrepareTransfer(CDeviceAccess* manager, CBaseTool* target);
    virtual int TransferTo(CDeviceAccess* manager, CBaseTool* target);
    // Writes the value's raw words at destination for a recording; answers how many.
    virtual int StoreRaw(uint16_t* destination) const = 0;
    // Whether the shown state is out of date; with update it is brought up to date.
    virtual int IsChanged(int update);
    virtual void Invalidate();
    // Returns the previous event. mask: NOTIFY_READ, NOTIFY_WRITE.
    virtual Event* SetNotifyEvent(Event* event, uint16_t mask);
    virtual uint16_t GetRaw(int index) const;
    // The next quoted field of a definition text, as tagged text, becomes the name.
    virtual void ParseName(QString& text);

    // The value's text in the plant file's section [Data] under DEVICE_NR * 1000 + id; a failed
    // write answers its reason.
    FileWriteResult StoreToConfig() const;
    void RestoreFromConfig();
    QString ConfigKey() const;

    CBaseTool* GetOwner() const { return m_owner; }
    uint16_t GetId() const { return m_id; }
    void SetId(uint16_t id) { m_id = id; }
    int GetDefinitionCode() const { return m_definitionCode; }
    void SetDefinitionCode(int code) { m_definitionCode = code; }
    uint16_t GetFlags() const { return m_flags; }
    void SetFlags(uint16_t flags) { m_flags = flags; }
    bool IsReadable() const { return (m_flags & VALUE_READABLE) != 0; }
    bool IsWritable() const { return (m_flags & VALUE_WRITABLE) != 0; }
    int IsValid() const { return m_valid.load(); }
    void SetValid(int valid) { m_valid.store(valid ? 1 : 0); }
    int GetWriteMode() const { return m_writeMode; }
    void SetWriteMode(int mode) { m_writeMode = mode; }
    uint16_t GetEventMask() const { return m_eventMask.load(); }

protected:
    CBaseValue();

    // Signals the notify event when the mask has the bit.
    void Notify(uint16_t bit) const;
    // The text of a value that is not valid: "???" unless it is valid, a caption or readable.
    void PlaceholderText(CFormatedString& out) const;
    // The owner's lock; nullptr without an owner.
    CriticalSection* OwnerLock() const;
    // Every word a value uses lies inside its tool's word image: a definition outside it is the
    // invalid-id error (-125), a stored value outside it a bad file.
    void CheckWordRange(int first, int count) const;
    void CheckWordRange(CArchive& ar, int first, int count) const;

    CBaseTool* m_owner = nullptr;
    uint16_t m_id = 0;
    int32_t m_definitionCode = 0;
    uint16_t m_flags = 0;
    std::atomic<int32_t> m_valid{0};
    std::atomic<uint16_t> m_eventMask{0};
    std::atomic<Event*> m_event{nullptr};
    int32_t m_writeMode = 0;
};

} // namespace nb
