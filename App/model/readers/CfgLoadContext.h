#pragma once
#include "TextFormat.h"
#include "tree/WordMap.h"

#include <QSet>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace nb {

class CBaseEngine;
class CBaseNode;
class CBaseTool;
class CMessageList;
class CVisualWndBase;
struct VisualLoadContext;
struct DeviceFileText;

// What the configuration readers hand each other while one plant file is loaded: the
// [DEFAULTS] of the plant file, the "Environment" variables for %NAME% in paths, the page map
// and the names of what has been created so far. Built on the stack by the plant's Load; the
// maps point into the plant tree, which owns everything.
struct CfgLoadContext {
    enum FormatVersion : int32_t { formatIni = 1, formatV2 = 2 };
    enum SectionState : int32_t { sectionNone = 0, sectionPlant = 1, sectionEngine = 2, sectionTool = 3, sectionView = 4 };

    int32_t defUnitWidth = 20;
    int32_t defValueWidth = 40;
    int32_t defVisualWidth = 130;
    // Arial, height -10, black, no background.
    TextFormat defaultFormat = BuiltInDefaultFormat();
    // Registry "Environment" values by upper-cased name.
    std::map<QString, QString> environment;
    // The plant file.
    QString path;
    CWordMap<CBaseNode*>* views = nullptr;
    // nullptr when no messages are wanted.
    CMessageList* messages = nullptr;
    int32_t formatVersion = 0;
    int32_t sectionState = sectionNone;
    // Machines by their key in [PLANT] ("ENGINE1").
    std::map<QString, CBaseEngine*> machines;
    // Tools by machine key followed by tool key ("ENGINE1TOOL2").
    std::map<QString, CBaseTool*> tools;
    // Window items by "VIEW<page>ITEM<item>", for the page sections of a version-2 file.
    std::map<QString, CVisualWndBase*> items;
    // The version-2 section being read, as written.
    QString currentSection;
    // Bytes of the device files read so far, each file once (a file that many devices name is
    // read and decoded once, and each device evaluates it with its own options), and what went
    // beyond the load limits (each reported once).
    int64_t deviceFileBytes = 0;
    // The device files read in this load by device and inode.
    std::map<std::pair<uint64_t, uint64_t>, std::shared_ptr<const DeviceFileText>> deviceFiles;
    // The device files (device and inode) that the budget left out, each named once.
    std::set<std::pair<uint64_t, uint64_t>> deviceFilesLeftOut;
    // What the definition lines the devices evaluated so far weigh (DefinitionWeight), and the
    // devices that went without their file, or its end, once it reached
    // deviceDefinitionBytesPerPlant (said once after the load).
    int64_t deviceDefinitionBytes = 0;
    std::vector<const CBaseTool*> devicesLeftOut;
    bool machinesLimited = false;
    bool devicesLimited = false;
    bool pagesLimited = false;
    // Machines and devices that a limit left out, by their key (machine key, and machine key
    // followed by tool key): the lines of their sections go without a message each, and any
    // other section still has its own. As many as the plant file (within its limit) lists.
    QSet<QString> droppedMachines;
    QSet<QString> droppedTools;
    // Pages whose windows, and pages whose plain values, reached their limit.
    std::set<int> fullPages;
    std::set<int> fullValuePages;

    static TextFormat BuiltInDefaultFormat();

    // Reads the registry subkey "Environment" of the product key into environment.
    void LoadEnvironment();
    // What pages and window items take from this load: the plant file, the [DEFAULTS] widths
    // and the expansion of path variables (which refers to this context).
    VisualLoadContext Visual() const;
};

// Replaces the first %NAME% of a path by the Environment value NAME (trailing backslashes
// removed), keeping the text behind it: "%DEVICES%\g1.asm" with DEVICES=C:\dev\ gives
// C:\dev\g1.asm. Text before the first "%" is dropped. 0, or -100 without a closing "%" and
// -110 for an unknown name (path unchanged).
int ExpandPathVariables(QString& path, const CfgLoadContext& context);

} // namespace nb
