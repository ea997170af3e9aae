#pragma once
#include <QString>

namespace nb {

class CBaseEngine;
class CBasePlant;
class CBaseTool;
class CNBException;
class CTextFileReader;
struct CfgLoadContext;

// The two plant file formats, read into a plant with one load context.
//
// Version-2 files: lines before "###CFG_VERSION2###" are ignored (the settings sections of the
// plant file live there); then one statement per line, "\" at a line's end continuing it
// (16383 characters at most), ";" lines as comments, conditional lines against the plant's
// options, and the sections [PLANT], [ENGINE<x>], [<machine><tool>] and [VIEW<n>]. Every
// statement error is one message with the plant file's path and the line, and reading goes on.
// A status block is read cyclically only when its section says CanRead=<non-zero>.
//
// INI files (no header line): read with the profile functions; a status block is read unless
// CANREAD=0, and pages take LEVEL and TYPE 0 when their section lacks them. A failing tool
// ends its machine's tool list (one message with the path, no line).
//
// The plant's virtual reader operations call into this class; the section handlers are
// reached through the plant, so a plant subclass may take over any of them.
class CPlantConfigReader {
public:
    static constexpr int v2LineBufferSize = 0x4000;

    CPlantConfigReader(CBasePlant& plant, CfgLoadContext& context);

    // [DEFAULTS] widths and default format, the Environment variables, the page map.
    void LoadDefaults(const QString& path);
    // -1 when the file is not a version-2 file (or cannot be opened, after a box), else 0.
    int ReadPlantCfgV2(const QString& path, int fileKind);
    // Each: 0 when the statement was its own, -1 otherwise; errors are thrown.
    int HandlePlantSection(const QString& line);
    int HandleEngineSection(const QString& line);
    int HandleToolSection(const QString& line);
    int HandleViewSection(const QString& line);
    // The INI reader; answers 0.
    int LoadCfg(const QString& path, int fileKind);
    // 1 (the machine is kept whatever its tools did).
    int LoadEngineCfg(CBaseEngine& engine, const QString& key);
    // 0 (also when the device file's path cannot be expanded).
    int LoadToolCfg(CBaseTool& tool, const QString& toolKey, const QString& machineKey);
    // Whether the plant takes one more machine or device of an INI file (count of them so far);
    // the first refusal is reported with the name of the key in section.
    bool IniHasRoom(int count, int limit, bool& limited, int code, const QString& section, const QString& key);

    // A geometry text of a window item with each of its leading numbers kept within what a
    // window's place and size can be (kMaxWindowCoordinate either way); the rest unchanged.
    static QString BoundedGeometry(const QString& text);
    static constexpr int kMaxWindowCoordinate = 32767;
    static int BoundedCoordinate(int value);

    // A reader error as a load message: string 3000 + |code| - 100 with the plant file's path
    // and, when line is not negative, the line number behind the exception's own arguments.
    static void Report(CNBException& e, const CfgLoadContext& context, int line);

private:
    // The device file of a key's value into the tool, then its record maps; nothing when the
    // path names an unknown variable.
    void ReadDeviceFile(CBaseTool& tool, const QString& storedPath);
    // The next statement of a version-2 file with its continuation lines; false at the end.
    bool ReadStatement(CTextFileReader& reader, QString& statement);

    CBasePlant& m_plant;
    CfgLoadContext& m_context;
};

} // namespace nb
