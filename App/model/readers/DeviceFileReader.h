#pragma once
#include <QString>

#include <cstdint>
#include <memory>

namespace nb {

class CBaseNode;
class CBaseTool;
class CBaseValue;
class COptionSet;
class CTextFileReader;
class CValueList;
class CVisualWndBase;
struct CfgLoadContext;

// Conditional lines of device files and version-2 plant files, tested against the plant's
// option words: "%IFBIT n,H'mask", "%IFWERT n,value", "%ELSE", "%ENDIF" (no nesting). 0 when
// the line was one of them (inCondition and skip updated), -1 otherwise. Throws CNBException
// -101 for a second opening line, -105/-112/-113 for bad fields and -104 (from the option
// set) for an option number outside 1..32; by then inCondition is already set.
int EvalConditionLine(const COptionSet* options, const QString& line, int& inCondition, int& skip);
// 0 for a comment line (";*", "; " or "TAB" at its start), -1 otherwise.
int IsCommentLine(const QString& line);

// One device file read into a tool: its parameters, text lists, remote-control values,
// event-memory templates, the visualization values and window items of the pages, its fault
// values and its recorded values. Each bad line becomes one error in the context's message
// list, with the device file's name and the line number, and is dropped; reading goes on.
// What a line added before its error stays.
//
// Lines are read in pieces of 511 characters. Conditions select lines by the plant's option
// words (tool -> machine -> plant); ";!{" .. ";!}" is a comment block (the same skip flag, so
// a condition line inside such a block still acts).
class CDeviceFileReader {
public:
    static constexpr int lineBufferSize = 512;

    CDeviceFileReader(CBaseTool* tool, CValueList& parameters, CValueList& recorded, CfgLoadContext* context);
    ~CDeviceFileReader();
    CDeviceFileReader(const CDeviceFileReader&) = delete;
    CDeviceFileReader& operator=(const CDeviceFileReader&) = delete;

    // 0 after the whole file; -1 (after the "file not found" box, nothing reported) when it
    // cannot be opened, and -1 with a load message when it is no regular file, larger than the
    // load limit or beyond what the plant's device files may read together (LoadLimits). A file
    // is read and decoded once per load (by device and inode) and each device evaluates it with
    // its own options; once the definitions the devices evaluated weigh what they may together
    // (LoadLimits::deviceDefinitionBytesPerPlant), the rest go without (ReportDevicesLeftOut). path is the stored path; a relative one is
    // taken from the plant file's folder. Pages beyond the plant's limit and items beyond a
    // page's limit are left out with one message each.
    int Read(const QString& path);

    // The line handlers: -1 when the line is not of their kind, any other value when they
    // took it. Errors are thrown as CNBException.
    int ParseRemoteControlLine(const QString& line);
    int ParseEvMemTemplateLine(const QString& line);
    int ParseParamTableLine(const QString& line);
    int ParseVisualObjectLine(const QString& line);

private:
    // False when no handler takes the line (error -115 for the caller to report).
    bool HandleLine(const QString& line);
    // Takes a finished window: registers it on the current page (or deletes it without one).
    void PlaceWindow(std::unique_ptr<CVisualWndBase> window, int item, const struct VisualLoadContext& visual);
    enum class PageContent { windows, values };
    // Whether the current page takes one more of what it holds count of; the first refusal per
    // page and kind throws its message.
    bool HasRoomOnPage(int count, PageContent content);
    // A text list that kept only the texts its mask can count says so.
    void ReportTextsBeyondMask(const CBaseValue& value);
    const COptionSet* Options() const;
    // Counts an object of the kind (DefinitionWeight) that the current line made and the plant
    // keeps.
    void Keep(int64_t kind);

    CBaseTool* m_tool;
    CValueList& m_parameters;
    CValueList& m_recorded;
    CfgLoadContext* m_context;
    CTextFileReader* m_reader = nullptr;
    // The current line's characters, and what the objects it made weigh.
    int64_t m_lineCharacters = 0;
    int64_t m_kept = 0;
    QString m_path;
    // Whether messages may quote the file's lines whole (it lies in the plant's folder).
    bool m_quoteLines = false;
    int m_skip = 0;
    int m_inCondition = 0;
    class CBaseView* m_currentView = nullptr;
    bool m_inRecording = false;
};

// After a load: the devices that went without their file, or its end, because the definitions
// the plant's devices had evaluated weighed what they may together (one message).
void ReportDevicesLeftOut(const CfgLoadContext& context);

// The device file at path into the tool's parameter and recorded lists (CDeviceFileReader).
int ReadDeviceAsmFile(CBaseTool* tool, const QString& path, CValueList& parameters, CValueList& recorded,
                      CfgLoadContext* context);

} // namespace nb
