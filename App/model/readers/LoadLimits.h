#pragma once
#include "FileGate.h"

#include <QString>
#include <QStringList>

#include <cstdint>

namespace nb {

class CMessageList;
class CTextFileReader;

// How much a plant may describe. Plant, device and option files travel between plants; whatever
// one says, a load stays within these bounds, each far above any real plant (the demonstration
// has a 3 KB plant file, device files of at most 5 KB, 2 machines, 4 devices and 8 pages of at
// most 15 windows). What goes beyond a bound is left out with one load message.
struct LoadLimits {
    // Bytes of one plant, device or option file.
    int64_t fileBytes = int64_t(16) * 1024 * 1024;
    // Bytes of all device files one plant reads together, each file once however many devices
    // name it (it is read and decoded once per load, and kept decoded until the load ends).
    int64_t deviceFileBytesPerPlant = int64_t(64) * 1024 * 1024;
    // Bytes that the definition lines the plant's devices evaluate together may cost (each
    // device its file with its own options; comment lines cost nothing), each line weighed by
    // what it makes (DefinitionWeight). This bounds what the devices keep, and the time of their
    // load, to what a workstation survives: 300 devices on one 64 KB file of parameters take
    // about 60 % of it.
    int64_t deviceDefinitionBytesPerPlant = int64_t(1024) * 1024 * 1024;
    int machines = 1000;
    int devices = 1000;
    int pages = 1000;
    // Windows of one page, and plain values of one page; the view makes a child widget per
    // window, and Qt paints siblings recursively.
    int itemsPerPage = 2000;
    // Decoded bytes of one picture, and of all pictures shown at once (a picture that many
    // windows show counts once): a 48 MB true-colour bitmap takes 64 MB decoded.
    int64_t pictureBytes = int64_t(128) * 1024 * 1024;
    int64_t shownPictureBytes = int64_t(512) * 1024 * 1024;
    // Messages of one load; a file of nothing but faulty lines says the rest in one notice.
    int messages = 10000;

    // The limits in force: these defaults, or those of a ScopedLoadLimits.
    static const LoadLimits& Current();
};

// What a definition line of a device file costs the plant that keeps what it made: the heap
// bytes measured for each kind with its texts, rounded up (the tests of the load limits hold
// them against the heap).
struct DefinitionWeight {
    // Every line evaluated, whatever it makes (a line in a condition that does not hold too):
    // it costs its time.
    static constexpr int64_t line = 256;
    // A value: a parameter, text list, remote-control, page, recorded or fault value, an
    // event-memory template.
    static constexpr int64_t value = 1024;
    // A window on a page, with its value.
    static constexpr int64_t window = 1536;
    // A page the line opened.
    static constexpr int64_t page = 2048;
    // For each character of the line: the texts the object keeps of it.
    static constexpr int64_t perCharacter = 6;

    // The weight of an object of the kind (value, window or page) made from a line of so many
    // characters, beside the line's own.
    static constexpr int64_t Of(int64_t kind, int64_t characters) { return kind + perCharacter * characters; }
};

// Puts other limits in force while alive (a test that cannot afford to reach the real ones).
class ScopedLoadLimits {
public:
    explicit ScopedLoadLimits(const LoadLimits& limits);
    ~ScopedLoadLimits();
    ScopedLoadLimits(const ScopedLoadLimits&) = delete;
    ScopedLoadLimits& operator=(const ScopedLoadLimits&) = delete;

private:
    const LoadLimits* m_previous;
    LoadLimits m_limits;
};

// Whether the reader opened the file (its Open opens only regular files of at most the limit it
// was given, LoadLimits fileBytes for the readers). A file the gate refused gets its load message
// (the path as given, and why) when there is a list; a missing one none: the callers say that
// their own way.
bool AcceptLoadFile(const CTextFileReader& reader, const QString& path, CMessageList* messages);

// The load message of a file the gate refused (nothing for a missing file or none refused). A
// file too large is said with the limit it was read with; a negative limit is fileBytes. A file
// refused at another user's link (link, as walked) names that link.
void ReportRefusedLoadFile(FileGate::Refusal refusal, int error, const QString& path, CMessageList* messages,
                           int64_t limit = -1, const QString& link = QString());

// After reading: a file that went on past the reader's limit gets its load message.
void ReportReadPastLimit(const CTextFileReader& reader, const QString& path, CMessageList* messages);

// Why a file cannot be read, in the user's words, from the system's error number: the one
// wording of system errors that write failures use too (SystemErrorText).
// With link (another user's link that refused the path), the reason names it.
QString UnreadableReason(int error, const QString& link = QString());

// The load message of an excess or refusal, from the readers' message strings (code c: string
// 3000 + |c| - 100) with the given arguments, as an error entry; nothing without a list.
void ReportLoadLimit(CMessageList* messages, int code, const QStringList& arguments);

// Codes of the excess and refusal messages.
enum LoadLimitCode : int {
    loadFileNotRegular = -130,
    loadFileTooLarge = -131,
    loadDeviceFilesTooLarge = -132,
    loadTooManyMachines = -133,
    loadTooManyDevices = -134,
    loadTooManyPages = -135,
    loadTooManyItems = -136,
    loadTextsBeyondMask = -137,
    loadTooManyMessages = -138,
    loadFileUnreadable = -139,
    loadFileEmpty = -140,
    loadFileSystemFolder = -141,
    loadFileReadPastLimit = -142,
    // The same excesses where there is no line to name (INI plant files), and plain values of a
    // page (its windows are loadTooManyItems).
    loadTooManyMachinesIni = -143,
    loadTooManyDevicesIni = -144,
    loadTooManyValues = -145,
    // Devices whose files were not evaluated, or not to their end, once the definitions the
    // plant's devices evaluated together weighed deviceDefinitionBytesPerPlant.
    loadTooManyDefinitions = -146,
};

} // namespace nb
