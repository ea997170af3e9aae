/*
 * Loads a plant's machines, tools and views from a configuration file in one of two forms.
 * ReadPlantCfgV2 walks a version-2 text file statement by statement and hands each statement to
 * the plant, which passes it on to the four Handle*Section methods. These handlers share
 * m_context: its sectionState and currentSection say which section the next key lines belong to,
 * and its machines, tools and items maps let later sections find objects made earlier. LoadCfg
 * reads an INI file through the profile functions instead, machine by machine and then tool by
 * tool. LoadEngineCfg and LoadToolCfg read m_context.path, which only LoadDefaults sets here, so
 * LoadDefaults must run before LoadCfg.
 */
#include "readers/PlantConfigReader.h"

#include "FormatedString.h"
#include "NBException.h"
#include "Numbers.h"
#include "PrivateProfile.h"
#include "StringHelpers.h"
#include "TextFileReader.h"
#include "options/OptionSet.h"
#include "readers/CfgLoadContext.h"
#include "readers/DeviceFileReader.h"
#include "readers/FileNotFoundBox.h"
#include "readers/LoadError.h"
#include "readers/LoadLimits.h"
#include "tree/BaseEngine.h"
#include "tree/BasePlant.h"
#include "tree/BaseTool.h"
#include "values/BaseValue.h"
#include "values/BaseValueArray.h"
#include "visual/BaseView.h"
#include "visual/VisualLoadContext.h"
#include "visual/VisualWndBase.h"

#include <QRegularExpression>

#include <algorithm>

namespace nb {

namespace {

// Buffers of the profile reads: key lists, names, paths.
constexpr int keyListSize = 9999;
constexpr int nameSize = 256;
constexpr int pathSize = 260;
// Compared whole and case-sensitively against each trimmed line; every line before it is skipped.
const QString v2Header = QStringLiteral("###CFG_VERSION2###");
const QString plantSection = QStringLiteral("PLANT");
const QString defaultsSection = QStringLiteral("DEFAULTS");

// The leading integer clamped into int's range so a longer number cannot wrap: a value of
// 99999999999 becomes INT32_MAX.
int atoiOf(const QString& text)
{
    const int64_t number = Numbers::leadingInt(text);
    return number < INT32_MIN ? INT32_MIN : number > INT32_MAX ? INT32_MAX : int(number);
}

bool startsWithNoCase(const QString& text, QLatin1String prefix)
{
    return text.startsWith(prefix, Qt::CaseInsensitive);
}

// The name of a section line, or a null string for any other line.
QString sectionName(const QString& line)
{
    return IsSectionLine(line) ? StripOuterChars(line) : QString();
}

// QString() is the default, so a missing key gives an empty string.
QString profileString(const QString& section, const QString& key, int size, const QString& path)
{
    return PrivateProfile::GetPrivateProfileString(section, key, QString(), size, path);
}

// Whether the plant takes one more of what it holds count of (limit). The first refusal throws
// its message with the limit and the refused name; later ones leave their line out silently.
bool HasRoom(int count, int limit, bool& limited, int code, const QString& name)
{
    if (count < limit)
        return true;
    if (limited)
        return false;
    // Set before throwing, so later calls for the same limit answer false instead of throwing
    // again.
    limited = true;
    CNBException e(code, limit);
    e.AddArgument(name);
    throw e;
}

} // namespace

CPlantConfigReader::CPlantConfigReader(CBasePlant& plant, CfgLoadContext& context) : m_plant(plant), m_context(context)
{
}

void CPlantConfigReader::Report(CNBException& e, const CfgLoadContext& context, int line)
{
    ReportLoadError(e, context.messages, context.path, line);
}

void CPlantConfigReader::LoadDefaults(const QString& path)
{
    m_context.views = &m_plant.GetViews();
    // Both INI readers read this path, and every reported message carries it.
    m_context.path = path;
    // No section is open yet, so each handler rejects key lines that come before the first section
    // line.
    m_context.sectionState = CfgLoadContext::sectionNone;
    m_context.LoadEnvironment();
    // 40, 20 and 130 apply when [DEFAULTS] lacks the key.
    m_context.defValueWidth = PrivateProfile::GetPrivateProfileInt(defaultsSection, QStringLiteral("DEFVALUEWIDTH"), 40, path);
    m_context.defUnitWidth = PrivateProfile::GetPrivateProfileInt(defaultsSection, QStringLiteral("DEFUNITWIDTH"), 20, path);
    m_context.defVisualWidth = PrivateProfile::GetPrivateProfileInt(defaultsSection, QStringLiteral("DEFVISUALWIDTH"), 130, path);
    // The built-in format is installed first, so an empty or unparsable DEFFORMAT leaves it in
    // force.
    m_context.defaultFormat = CfgLoadContext::BuiltInDefaultFormat();
    CFormatedString::SetDefaultFormat(m_context.defaultFormat);
    const QString format = profileString(defaultsSection, QStringLiteral("DEFFORMAT"), nameSize, path);
    if (format.isEmpty())
        return;
    try {
        CFormatedString parsed;
        // The blank gives a text that ends in tags a run to carry their format.
        parsed.Parse(format + u' ');
        // Only the first run's format is taken; a parse with no runs keeps the built-in one.
        if (parsed.GetRunCount() > 0) {
            m_context.defaultFormat = parsed.GetRun(0).format;
            CFormatedString::SetDefaultFormat(m_context.defaultFormat);
        }
    } catch (CNBException& e) {
        Report(e, m_context, 0);
    }
}

bool CPlantConfigReader::ReadStatement(CTextFileReader& reader, QString& statement)
{
    if (!reader.ReadLine(statement, v2LineBufferSize))
        return false;
    TrimWhitespace(statement);
    // Each trailing backslash is removed and the trimmed next line is appended, so "A=1 \"
    // followed by "  2" gives "A=12".
    while (statement.endsWith(u'\\')) {
        statement.chop(1);
        TrimWhitespace(statement);
        // v2LineBufferSize is 16384, so a statement of 16383 characters has room 1 and stops
        // joining; the following line is then read as a statement of its own.
        const int room = v2LineBufferSize - int(statement.size());
        QString next;
        // What no longer fits the statement comes as the next statement.
        if (room <= 1 || !reader.ReadLine(next, room))
            break;
        TrimWhitespace(next);
        statement += next;
    }
    return true;
}

int CPlantConfigReader::BoundedCoordinate(int value)
{
    // 32767 either way, so -40000 becomes -32767.
    return std::clamp(value, -kMaxWindowCoordinate, kMaxWindowCoordinate);
}

QString CPlantConfigReader::BoundedGeometry(const QString& text)
{
    // The items read their numbers from the front, separated by ";"; a field that is not a
    // plain number ends them (what follows may be a file name).
    QStringList fields = text.split(u';');
    // Only fields that are replaced are trimmed; every other field is joined back exactly as
    // written.
    for (QString& field : fields) {
        const QString number = field.trimmed();
        bool ok = false;
        const qlonglong value = number.toLongLong(&ok);
        if (!ok) {
            // Beyond even a 64-bit number: a row of digits with an optional sign.
            static const QRegularExpression digits(QStringLiteral("^[+-]?[0-9]+$"));
            if (!digits.match(number).hasMatch())
                break;
            field = number.startsWith(u'-') ? QString::number(-kMaxWindowCoordinate) : QString::number(kMaxWindowCoordinate);
            continue;
        }
        if (value < -kMaxWindowCoordinate || value > kMaxWindowCoordinate)
            field = QString::number(std::clamp<qlonglong>(value, -kMaxWindowCoordinate, kMaxWindowCoordinate));
    }
    // For example, "40000;-5;99999999999999999999;abc;7" gives "32767;-5;32767;abc;7": the third
    // field overflows toLongLong but is all digits, and "abc" stops the scan, so "7" is left as it
    // is.
    return fields.join(u';');
}

int CPlantConfigReader::ReadPlantCfgV2(const QString& path, int /*fileKind*/)
{
    CTextFileReader reader;
    // The reader is bounded by the current byte limit; a file that cannot be opened shows the
    // not-found box and answers -1.
    if (!reader.Open(path, "rt", LoadLimits::Current().fileBytes)) {
        ShowFileNotFoundBox(path);
        return -1;
    }
    QString line;
    bool found = false;
    // Lines up to and including the header are consumed here, so the statement loop starts just
    // after it.
    while (!found && reader.ReadLine(line, v2LineBufferSize)) {
        TrimWhitespace(line);
        found = line == v2Header;
    }
    if (!found) {
        reader.Close();
        return -1;
    }
    const COptionSet* options = m_plant.GetOptionSet();
    // This state is carried from statement to statement and updated by EvalConditionLine; while
    // skip is non-zero, every statement is passed over.
    int inCondition = 0;
    int skip = 0;
    QString statement;
    while (ReadStatement(reader, statement)) {
        if (statement.isEmpty())
            continue;
        try {
            // Conditions are tested before the comment test, so ";" lines inside a skipped block
            // are passed over either way.
            if (EvalConditionLine(options, statement, inCondition, skip) == 0 || skip)
                continue;
            if (statement.startsWith(u';'))
                continue;
            // The first handler that answers 0 takes the statement. The engine handler rejects
            // section names that contain TOOL, so [ENGINE1TOOL2] falls through to the tool
            // handler.
            if (m_plant.HandlePlantSection(statement, m_context) == 0 || m_plant.HandleEngineSection(statement, m_context) == 0
                || m_plant.HandleToolSection(statement, m_context) == 0 || m_plant.HandleViewSection(statement, m_context) == 0)
                continue;
            // The usual fault of a file that is no plant file: reported without an exception.
            CNBException e(-115, statement);
            Report(e, m_context, reader.GetLineCount());
        } catch (CNBException& e) {
            // An error thrown by a handler or by a condition becomes one message at the current
            // line count, and reading goes on with the next statement.
            Report(e, m_context, reader.GetLineCount());
        }
    }
    // Reported after the whole file has been read, under the plant file's path.
    ReportReadPastLimit(reader, path, m_context.messages);
    reader.Close();
    return 0;
}

int CPlantConfigReader::HandlePlantSection(const QString& line)
{
    // A section line is taken only when it is [PLANT] in any case; any other section line answers
    // -1 and leaves the state to the other handlers.
    const QString section = sectionName(line);
    if (!section.isNull()) {
        if (section.compare(plantSection, Qt::CaseInsensitive) != 0)
            return -1;
        m_context.sectionState = CfgLoadContext::sectionPlant;
        m_context.currentSection = section;
        return 0;
    }
    if (m_context.sectionState != CfgLoadContext::sectionPlant)
        return -1;
    QString key;
    QString value;
    if (!SplitKeyValue(line, key, value))
        return -1;
    // These keys compare case-sensitively, while ENGINE keys match in any case.
    if (key == QLatin1String("NAME")) {
        m_plant.SetNameText(value);
        return 0;
    }
    if (key == QLatin1String("DEF_VIEW")) {
        // Cut to 16 bits, so 65537 gives view 1.
        m_plant.SetDefaultView(uint16_t(atoiOf(value)));
        return 0;
    }
    if (startsWithNoCase(key, QLatin1String("ENGINE"))) {
        const int machines = m_plant.GetEngines().GetCount();
        // Recorded before HasRoom, which throws on the first refusal, so even the refused
        // machine's own section is later passed over without a message.
        if (machines >= LoadLimits::Current().machines)
            m_context.droppedMachines.insert(key);
        if (!HasRoom(machines, LoadLimits::Current().machines, m_context.machinesLimited, loadTooManyMachines, value))
            return 0;
        auto* engine = new CBaseEngine(&m_plant);
        engine->SetSectionName(key);
        engine->SetNameText(value);
        // A repeated key names the later machine; the earlier one stays in the plant.
        m_context.machines[key] = engine;
        m_plant.GetEngines().Add(engine);
        return 0;
    }
    return -1;
}

int CPlantConfigReader::HandleEngineSection(const QString& line)
{
    const QString section = sectionName(line);
    if (!section.isNull()) {
        // ENGINE is matched in any case but TOOL only in capitals: [Engine1] opens a machine
        // section, [ENGINE1TOOL2] does not.
        if (!startsWithNoCase(section, QLatin1String("ENGINE")) || section.contains(QLatin1String("TOOL")))
            return -1;
        m_context.sectionState = CfgLoadContext::sectionEngine;
        m_context.currentSection = section;
        return 0;
    }
    if (m_context.sectionState != CfgLoadContext::sectionEngine)
        return -1;
    QString key;
    QString value;
    if (!SplitKeyValue(line, key, value))
        return -1;
    // The section name is looked up as the [PLANT] key that made the machine, so [ENGINE1] finds
    // the machine made from key ENGINE1; a name that is neither known nor dropped throws.
    const auto machine = m_context.machines.find(m_context.currentSection);
    if (machine == m_context.machines.end()) {
        if (!m_context.droppedMachines.contains(m_context.currentSection))
            throw CNBException(-116, m_context.currentSection);
        // A machine the limit left out: its devices go with it, silently.
        if (startsWithNoCase(key, QLatin1String("TOOL")))
            m_context.droppedTools.insert(m_context.currentSection + key);
        return 0;
    }
    // Inside a known machine only TOOL keys are taken; any other key answers -1.
    if (!startsWithNoCase(key, QLatin1String("TOOL")))
        return -1;
    CBaseEngine* engine = machine->second;
    const int devices = m_plant.GetTools().GetCount();
    // As with machines, the name is recorded before HasRoom can throw.
    if (devices >= LoadLimits::Current().devices)
        m_context.droppedTools.insert(m_context.currentSection + key);
    if (!HasRoom(devices, LoadLimits::Current().devices, m_context.devicesLimited, loadTooManyDevices, value))
        return 0;
    auto* tool = new CBaseTool(engine); // -127 when the status block does not fit
    tool->SetNameText(value);
    // Keyed as section plus key, for example ENGINE1TOOL2, which is the name the device's section
    // line must carry.
    m_context.tools[m_context.currentSection + key] = tool;
    // The tool joins both its machine's list and the plant's list; the device limit counts the
    // plant's list.
    engine->GetTools().Add(tool);
    m_plant.GetTools().Add(tool);
    return 0;
}

int CPlantConfigReader::HandleToolSection(const QString& line)
{
    const QString section = sectionName(line);
    if (!section.isNull()) {
        // Both ENGINE and TOOL must appear, in capitals.
        if (!section.contains(QLatin1String("ENGINE")) || !section.contains(QLatin1String("TOOL")))
            return -1;
        m_context.sectionState = CfgLoadContext::sectionTool;
        m_context.currentSection = section;
        return 0;
    }
    if (m_context.sectionState != CfgLoadContext::sectionTool)
        return -1;
    QString key;
    QString value;
    if (!SplitKeyValue(line, key, value))
        return -1;
    // Looked up by the full section name that HandleEngineSection stored.
    const auto found = m_context.tools.find(m_context.currentSection);
    if (found == m_context.tools.end()) {
        // The section of a device that a limit left out is passed over.
        if (m_context.droppedTools.contains(m_context.currentSection))
            return 0;
        throw CNBException(-117, m_context.currentSection);
    }
    CBaseTool* tool = found->second;
    // DEVICE_NR must match case exactly; CanRead matches in any case.
    if (key == QLatin1String("DEVICE_NR")) {
        tool->SetDeviceNr(uint16_t(atoiOf(value)));
        return 0;
    }
    if (key.compare(QLatin1String("CanRead"), Qt::CaseInsensitive) == 0) {
        // Without a status block the key is still taken and does nothing.
        if (CBaseValueArray* block = tool->GetStatusBlock()) {
            const uint16_t flags = block->GetFlags();
            // Any non-zero number sets the readable bit and 0 clears it; the other flag bits stay
            // as they were.
            block->SetFlags(atoiOf(value) != 0 ? uint16_t(flags | VALUE_READABLE) : uint16_t(flags & ~VALUE_READABLE));
        }
        return 0;
    }
    if (key == QLatin1String("ASM-FILE")) {
        ReadDeviceFile(*tool, value);
        return 0;
    }
    return -1;
}

void CPlantConfigReader::ReadDeviceFile(CBaseTool& tool, const QString& storedPath)
{
    // Copied because ExpandPathVariables takes the path by reference; a non-zero answer skips both
    // the device file and the record maps.
    QString path = storedPath;
    if (ExpandPathVariables(path, m_context) != 0)
        return;
    ReadDeviceAsmFile(&tool, path, tool.GetParameters(), tool.GetRecordedValues(), &m_context);
    // The record maps are built only after the device file has been read into the tool's
    // parameters and recorded values.
    tool.BuildRecordMaps();
}

int CPlantConfigReader::HandleViewSection(const QString& line)
{
    const QString section = sectionName(line);
    if (!section.isNull()) {
        if (!startsWithNoCase(section, QLatin1String("VIEW")))
            return -1;
        m_context.sectionState = CfgLoadContext::sectionView;
        m_context.currentSection = section;
        return 0;
    }
    if (m_context.sectionState != CfgLoadContext::sectionView)
        return -1;
    QString key;
    QString value;
    if (!SplitKeyValue(line, key, value))
        return -1;
    // The number after the four letters of VIEW, so [VIEW12] gives view 12 and [view3] gives view
    // 3.
    const int number = atoiOf(m_context.currentSection.mid(4));
    CBaseNode* const* node = m_plant.GetViews().Find(uint16_t(number));
    // A missing entry and a node that is not a view both throw with the section name.
    auto* view = node ? dynamic_cast<CBaseView*>(*node) : nullptr;
    if (!view)
        throw CNBException(-118, m_context.currentSection);
    CBasePicture& picture = view->GetPicture();
    if (key == QLatin1String("NAME")) {
        view->SetNameText(value);
    } else if (key == QLatin1String("LEVEL")) {
        view->SetLevel(atoiOf(value));
    } else if (key == QLatin1String("TYPE")) {
        view->SetType(atoiOf(value));
    } else if (key == QLatin1String("BITMAPFILE")) {
        QString file = value;
        // A path that cannot be expanded leaves the previous bitmap file in place.
        if (ExpandPathVariables(file, m_context) == 0)
            picture.SetFileName(file);
    } else if (key == QLatin1String("BITMAP X-POS")) {
        // Each of the four BITMAP keys changes one side of the rectangle, bounded to 32767 either
        // way, and keeps the other three.
        picture.SetRect(BoundedCoordinate(atoiOf(value)), picture.GetY(), picture.GetWidth(), picture.GetHeight());
    } else if (key == QLatin1String("BITMAP Y-POS")) {
        picture.SetRect(picture.GetX(), BoundedCoordinate(atoiOf(value)), picture.GetWidth(), picture.GetHeight());
    } else if (key == QLatin1String("BITMAP WIDTH")) {
        picture.SetRect(picture.GetX(), picture.GetY(), BoundedCoordinate(atoiOf(value)), picture.GetHeight());
    } else if (key == QLatin1String("BITMAP HEIGHT")) {
        picture.SetRect(picture.GetX(), picture.GetY(), picture.GetWidth(), BoundedCoordinate(atoiOf(value)));
    } else if (key == QLatin1String("PARENT")) {
        view->SetParent(value);
    } else if (startsWithNoCase(key, QLatin1String("ITEM"))) {
        // The item is found as section plus key in the context's item map, for example VIEW3ITEM5;
        // an unknown item throws with that name.
        const QString name = m_context.currentSection + key;
        const auto item = m_context.items.find(name);
        if (item == m_context.items.end())
            throw CNBException(-119, name);
        item->second->ParseGeometry(BoundedGeometry(value), m_context.Visual());
    } else {
        // Unknown keys answer -1, so ReadPlantCfgV2 reports the statement when no other handler
        // takes it.
        return -1;
    }
    return 0;
}

bool CPlantConfigReader::IniHasRoom(int count, int limit, bool& limited, int code, const QString& section,
                                    const QString& key)
{
    // Below the limit, no name is read from the file.
    if (count < limit)
        return true;
    try {
        // The refused name is the key's value in its section. After the first refusal HasRoom
        // answers false without throwing, so only one message is made.
        HasRoom(count, limit, limited, code, profileString(section, key, nameSize, m_context.path));
    } catch (CNBException& e) {
        // An INI file has no line numbers to give: its messages name none.
        Report(e, m_context, -1);
    }
    // Every refusal answers false, whether or not it was reported.
    return false;
}

int CPlantConfigReader::LoadCfg(const QString& path, int /*fileKind*/)
{
    // Missing keys give an empty name and view 0.
    m_plant.SetNameText(profileString(plantSection, QStringLiteral("NAME"), nameSize, path));
    m_plant.SetDefaultView(uint16_t(PrivateProfile::GetPrivateProfileInt(plantSection, QStringLiteral("DEF_VIEW"), 0, path)));
    const QStringList keys = PrivateProfile::GetPrivateProfileKeys(plantSection, path, keyListSize);
    for (const QString& key : keys) {
        // Matched case-sensitively here, unlike the version-2 reader.
        if (!key.startsWith(QLatin1String("ENGINE")))
            continue;
        // The first refusal ends the machine list, so the remaining ENGINE keys are not read.
        if (!IniHasRoom(m_plant.GetEngines().GetCount(), LoadLimits::Current().machines, m_context.machinesLimited,
                        loadTooManyMachinesIni, plantSection, key))
            break;
        // Held by unique_ptr so a throw from LoadEngineCfg frees the machine; LoadEngineCfg
        // answers 1, so otherwise the machine is always added.
        auto engine = std::make_unique<CBaseEngine>(&m_plant);
        if (LoadEngineCfg(*engine, key) != 0)
            m_plant.GetEngines().Add(engine.release());
    }
    // Pages read their own sections, made by the device files above.
    const VisualLoadContext visual = m_context.Visual();
    for (const auto& entry : m_plant.GetViews()) {
        if (auto* view = dynamic_cast<CBaseView*>(entry.second)) {
            view->LoadCfg(visual);
            CBasePicture& picture = view->GetPicture();
            // Rectangles set by the view's own LoadCfg are bounded here, after that read.
            picture.SetRect(BoundedCoordinate(picture.GetX()), BoundedCoordinate(picture.GetY()),
                            BoundedCoordinate(picture.GetWidth()), BoundedCoordinate(picture.GetHeight()));
        }
    }
    return 0;
}

int CPlantConfigReader::LoadEngineCfg(CBaseEngine& engine, const QString& key)
{
    const QString& path = m_context.path;
    engine.SetSectionName(key);
    engine.SetNameText(profileString(plantSection, key, nameSize, path));
    // The keys of the machine's own section, for example [ENGINE1], list its tools.
    const QStringList keys = PrivateProfile::GetPrivateProfileKeys(key, path, keyListSize);
    for (const QString& toolKey : keys) {
        if (!toolKey.startsWith(QLatin1String("TOOL")))
            continue;
        // The first refusal ends this machine's tool list.
        if (!IniHasRoom(m_plant.GetTools().GetCount(), LoadLimits::Current().devices, m_context.devicesLimited,
                        loadTooManyDevicesIni, key, toolKey))
            break;
        try {
            // A throw, from the constructor or from LoadToolCfg, frees this tool, is reported
            // without a line and ends the machine's tool list; tools already added stay.
            auto tool = std::make_unique<CBaseTool>(&engine);
            // LoadToolCfg answers 0, so every tool that did not throw is added to both lists.
            if (LoadToolCfg(*tool, toolKey, key) == 0) {
                CBaseTool* added = tool.release();
                engine.GetTools().Add(added);
                m_plant.GetTools().Add(added);
            }
        } catch (CNBException& e) {
            Report(e, m_context, -1);
            break;
        }
    }
    return 1;
}

int CPlantConfigReader::LoadToolCfg(CBaseTool& tool, const QString& toolKey, const QString& machineKey)
{
    const QString& path = m_context.path;
    const QString name = profileString(machineKey, toolKey, nameSize, path);
    // Each tool has its own section, machine key plus tool key, for example ENGINE1TOOL2.
    const QString section = machineKey + toolKey;
    tool.SetDeviceNr(uint16_t(PrivateProfile::GetPrivateProfileInt(section, QStringLiteral("DEVICE_NR"), 0, path)));
    if (CBaseValueArray* block = tool.GetStatusBlock()) {
        // A missing CANREAD counts as 1, so the block is read unless its section says 0.
        const bool readable = PrivateProfile::GetPrivateProfileInt(section, QStringLiteral("CANREAD"), 1, path) != 0;
        const uint16_t flags = block->GetFlags();
        block->SetFlags(readable ? uint16_t(flags | VALUE_READABLE) : uint16_t(flags & ~VALUE_READABLE));
    }
    QString file = profileString(section, QStringLiteral("ASM-FILE"), pathSize, path);
    // A path that cannot be expanded leaves the tool without its device file and without a name,
    // yet the caller still adds it.
    if (ExpandPathVariables(file, m_context) != 0)
        return 0;
    ReadDeviceAsmFile(&tool, file, tool.GetParameters(), tool.GetRecordedValues(), &m_context);
    // The name is set after the device file is read, so it stands over any name set during that
    // read.
    tool.SetNameText(name);
    tool.BuildRecordMaps();
    return 0;
}

} // namespace nb
