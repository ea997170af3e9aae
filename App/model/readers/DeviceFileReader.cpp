/*
 * Reads a device's definition file into the plant model: parameters, remote-control values, event
 * templates, fault values, recorded values, pages and window items. Read opens the file and reuses
 * a decoded copy that an earlier device of the same load cached by device and inode. Per-plant
 * budgets for file bytes and definition weight are checked along the way. Each line goes to
 * HandleLine, which applies %IFBIT/%IFWERT/%ELSE/%ENDIF and ;!{ ;!} skipping against the plant's
 * option words. It then offers the line to handlers in turn, and the first that does not answer -1
 * claims it. m_reader, m_currentView, m_inRecording and m_kept are per-Read state that the
 * handlers share.
 */
#include "readers/DeviceFileReader.h"
#include "readers/PlantConfigReader.h"

#include "AppSettings.h"
#include "NBException.h"
#include "PrivateProfile.h"
#include "StringHelpers.h"
#include "TextFileReader.h"
#include "WinPath.h"
#include "events/EvMemTemplates.h"
#include "options/OptionSet.h"
#include "readers/CfgLoadContext.h"
#include "readers/FileNotFoundBox.h"
#include "readers/LoadError.h"
#include "readers/LoadLimits.h"
#include "tree/BaseEngine.h"
#include "tree/BasePlant.h"
#include "tree/BaseTool.h"
#include "tree/ModelSettings.h"
#include "values/BaseValue.h"
#include "values/BaseValueNumeric.h"
#include "values/DefinitionDefaults.h"
#include "values/ValueDefinition.h"
#include "values/ValueList.h"
#include "values/BaseValueMultitext.h"
#include "visual/BaseView.h"
#include "visual/VisualFactory.h"
#include "visual/VisualLoadContext.h"
#include "visual/VisualTypes.h"
#include "visual/VisualWndBase.h"

#include <QFile>

#include <memory>
#include <vector>

namespace nb {

// Shared by every device of one load that names the same file; stamp tells whether the cached text
// still matches the file.
struct DeviceFileText {
    FileGate::Stamp stamp;
    std::shared_ptr<const CTextFileReader::Text> text;
    // For each line, the first line from it on that is not blank or a comment.
    std::vector<int> nextDefinition;
};

namespace {

// The definition code of a bit-field value, which as a remote-control value must carry the
// IdControl id.
constexpr int definitionCodeBitField = 8;
constexpr int definitionCodeTextList = 40;
constexpr int maxCaptionLookAt = 250;
constexpr uint16_t defaultIdControl = 503;

uint16_t IdControl()
{
    const CAppSettings* settings = CModelSettings::Installed();
    // Without installed settings the fixed default id applies.
    return settings ? settings->GetIDControl() : defaultIdControl;
}

// An excess that the first line beyond a limit reports; the lines after it are left out silently.
[[noreturn]] void ThrowExcess(int code, int first, int second)
{
    // Marked noreturn so HasRoomOnPage can end on this call without a return.
    CNBException e(code, first, second);
    throw e;
}

// A bound in memory as the load message says it: whole MB, or KB below one MB (rounded up).
QString SizeText(int64_t bytes)
{
    constexpr int64_t kb = 1024;
    constexpr int64_t mb = kb * kb;
    // 1572864 bytes gives "2 MB" after rounding up, 1000 bytes gives "1 KB", and 0 gives "0 KB".
    if (bytes >= mb)
        return QStringLiteral("%1 MB").arg((bytes + mb - 1) / mb);
    return QStringLiteral("%1 KB").arg((bytes + kb - 1) / kb);
}

} // namespace

// Answers 0 for a condition keyword and -1 for any other line; inCondition and skip are the
// caller's state across lines. Conditions do not nest: a second %IF before %ENDIF throws -101.
int EvalConditionLine(const COptionSet* options, const QString& line, int& inCondition, int& skip)
{
    QString rest = line;
    const QString word = ExtractWordString(rest);
    const bool isBit = word == QLatin1String("%IFBIT");
    if (isBit || word == QLatin1String("%IFWERT")) {
        if (inCondition)
            throw CNBException(-101);
        // An option number outside 1..32 throws -104 from TestBits or TestValue.
        const int32_t number = ExtractLongToken(rest);
        uint16_t operand = 0;
        if (isBit) {
            QString token;
            ExtractTrimmedToken(rest, token); // -105 when the field is missing
            operand = ParseHexToken(token, true);
        } else {
            // The %IFWERT operand is decimal and cut to 16 bits.
            operand = uint16_t(ExtractLongToken(rest));
        }
        inCondition = 1;
        // Used when there is no plant: all its words are 0, so only a mask of 0 or a value of 0
        // holds.
        static const COptionSet empty(nullptr);
        const COptionSet& set = options ? *options : empty;
        const bool holds = isBit ? set.TestBits(number, operand) : set.TestValue(number, operand);
        // A mask of 4 against word 6 holds, since 6 AND 4 is 4. A holding condition leaves skip as
        // it was.
        if (!holds)
            skip = 1;
        return 0;
    }
    if (word == QLatin1String("%ELSE")) {
        // %ELSE flips skip even outside a condition.
        skip = skip ? 0 : 1;
        return 0;
    }
    if (word == QLatin1String("%ENDIF")) {
        // %ENDIF ends both the condition and any skipping, including a ;!{ skip.
        inCondition = 0;
        skip = 0;
        return 0;
    }
    return -1;
}

// Follows the handlers' convention: 0 claims the line and -1 passes it on.
int IsCommentLine(const QString& line)
{
    if (line.startsWith(QLatin1String(";*")) || line.startsWith(QLatin1String("; ")) || line.startsWith(QLatin1String("TAB")))
        return 0;
    return -1;
}

CDeviceFileReader::CDeviceFileReader(CBaseTool* tool, CValueList& parameters, CValueList& recorded,
                                     CfgLoadContext* context)
    : m_tool(tool), m_parameters(parameters), m_recorded(recorded), m_context(context)
{
}

CDeviceFileReader::~CDeviceFileReader() = default;

const COptionSet* CDeviceFileReader::Options() const
{
    // A missing tool, engine or plant gives nullptr, and conditions then test the all-zero set.
    const CBaseEngine* engine = m_tool ? m_tool->GetEngine() : nullptr;
    const CBasePlant* plant = engine ? engine->GetPlant() : nullptr;
    return plant ? plant->GetOptionSet() : nullptr;
}

int CDeviceFileReader::Read(const QString& path)
{
    // A relative path is resolved against the plant file's folder.
    const QString folder = m_context ? WinPath::directoryOf(m_context->path) : QString();
    const QString local = WinPath::resolve(path, folder);
    CMessageList* messages = m_context ? m_context->messages : nullptr;
    const int64_t bound = LoadLimits::Current().deviceDefinitionBytesPerPlant;
    // Once the plant's definition weight is used up, later devices are listed as left out and open
    // nothing.
    if (m_context && m_context->deviceDefinitionBytes >= bound) {
        m_context->devicesLeftOut.push_back(m_tool);
        return -1;
    }
    // Opening costs no read: a file that an earlier device of this load read is taken decoded.
    FileGate::File file = FileGate::open(local, LoadLimits::Current().fileBytes);
    if (!file.isOpen()) {
        // A file that is there but cannot be read says why, not that it is missing.
        if (FileGate::namesNoFile(file.refusal(), file.error()))
            ShowFileNotFoundBox(local);
        else
            ReportRefusedLoadFile(file.refusal(), file.error(), local, messages, -1, file.link());
        return -1;
    }
    const FileGate::Stamp stamp = file.stamp();
    const std::pair<uint64_t, uint64_t> key{stamp.device, stamp.inode};
    std::shared_ptr<const DeviceFileText> text;
    if (m_context) {
        // A file the budget already refused answers -1 with no second message.
        if (m_context->deviceFilesLeftOut.count(key))
            return -1;
        const auto found = m_context->deviceFiles.find(key);
        // An equal stamp is required as well as the key, so a file changed since its first read is
        // read again.
        if (found != m_context->deviceFiles.end() && found->second->stamp == stamp)
            text = found->second;
    }
    if (!text) {
        // Every file counts once against what the plant's device files may read together; one
        // that cannot fit what is left is not read at all, for any device.
        const int64_t budget = LoadLimits::Current().deviceFileBytesPerPlant;
        // Written as a subtraction so used plus size cannot overflow. With a budget of 1000, 900
        // used and a 200-byte file, the file is refused and its key recorded.
        if (m_context && stamp.size > budget - m_context->deviceFileBytes) {
            m_context->deviceFilesLeftOut.insert(key);
            ReportLoadLimit(messages, loadDeviceFilesTooLarge, {local, QString::number(budget)});
            return -1;
        }
        CTextFileReader reader;
        reader.Open(std::move(file), local, "rt");
        auto made = std::make_shared<DeviceFileText>();
        made->stamp = stamp;
        made->text = reader.ReadText();
        ReportReadPastLimit(reader, local, messages);
        reader.Close();
        // Blank and comment lines do nothing whatever state a device is in: each device passes
        // a run of them at once (only lines of one piece, whose line count is one each).
        const CTextFileReader::Text& lines = *made->text;
        // One extra slot for the end of the text. Lines blank, comment, definition, blank give 2,
        // 2, 2, 4, 4.
        made->nextDefinition.resize(size_t(lines.lineCount()) + 1);
        made->nextDefinition[size_t(lines.lineCount())] = lines.lineCount();
        for (int i = lines.lineCount() - 1; i >= 0; --i) {
            const QStringView whole = lines.line(i);
            QString trimmed = whole.toString();
            TrimWhitespace(trimmed);
            // A line of lineBufferSize-1 or more characters is always a stop, even if blank.
            const bool nothing = whole.size() < lineBufferSize - 1 && (trimmed.isEmpty() || IsCommentLine(trimmed) == 0);
            made->nextDefinition[size_t(i)] = nothing ? made->nextDefinition[size_t(i) + 1] : i;
        }
        text = made;
        if (m_context) {
            // The budget is charged only when a file is actually read, never when the cached text
            // is reused.
            m_context->deviceFileBytes += reader.GetBytesRead();
            m_context->deviceFiles[key] = text;
        }
    }
    file.close();

    CTextFileReader reader;
    reader.OpenText(text->text, local);
    // m_reader points at this stack reader, so it is valid only during Read and is reset at the
    // end.
    m_reader = &reader;
    m_path = path;
    m_quoteLines = m_context && IsInPlantFolder(local, m_context->path);
    m_skip = 0;
    m_inCondition = 0;
    m_currentView = nullptr;
    m_inRecording = false;
    QString line;
    for (;;) {
        const int next = reader.GetTextLine();
        // Jumps straight to the next line that may define something.
        if (next >= 0)
            reader.SkipTextLines(text->nextDefinition[size_t(next)]);
        if (!reader.ReadLine(line, lineBufferSize))
            break;
        TrimWhitespace(line);
        if (line.isEmpty())
            continue;
        // Checked for each line, so a device can lose the end of its file.
        if (m_context && m_context->deviceDefinitionBytes >= bound) {
            // The plant's devices hold what they may together: this one goes without the rest.
            m_context->devicesLeftOut.push_back(m_tool);
            break;
        }
        // Resets the per-line state that Keep uses.
        m_lineCharacters = line.size();
        m_kept = 0;
        try {
            // A line no handler takes is the usual fault of a file that is no device file at
            // all: it is reported without the cost of an exception.
            if (!HandleLine(line))
                ReportLineError(CNBException(-115, line), messages, GetFileNameFromPath(path), reader.GetLineCount(),
                                m_quoteLines);
        } catch (CNBException& e) {
            // Device-file messages name the file without its folder.
            ReportLineError(e, messages, GetFileNameFromPath(path), reader.GetLineCount(), m_quoteLines);
        }
        // What the line made stays (also before an error).
        if (m_context)
            m_context->deviceDefinitionBytes += DefinitionWeight::line + m_kept;
    }
    reader.Close();
    // Handlers must not use m_reader after Read returns.
    m_reader = nullptr;
    return 0;
}

// Names the first five devices as 'engine/tool' and adds ", ..." beyond that; with 7 devices, 5
// are named and the count says 7.
void ReportDevicesLeftOut(const CfgLoadContext& context)
{
    if (context.devicesLeftOut.empty())
        return;
    // Named up to a screen line's worth; the count says how many there are.
    constexpr size_t named = 5;
    QStringList names;
    for (size_t i = 0; i < context.devicesLeftOut.size() && i < named; ++i) {
        const CBaseTool* tool = context.devicesLeftOut[i];
        const CBaseEngine* engine = tool ? tool->GetEngine() : nullptr;
        const QString name = tool ? tool->GetName() : QString();
        names << (engine ? QStringLiteral("'%1/%2'").arg(engine->GetName(), name) : QStringLiteral("'%1'").arg(name));
    }
    QString list = names.join(QStringLiteral(", "));
    if (context.devicesLeftOut.size() > named)
        list += QStringLiteral(", ...");
    ReportLoadLimit(context.messages, loadTooManyDefinitions,
                    {SizeText(LoadLimits::Current().deviceDefinitionBytesPerPlant),
                     QString::number(context.devicesLeftOut.size()), list});
}

// The weight depends on both the kind and the current line's length.
void CDeviceFileReader::Keep(int64_t kind)
{
    m_kept += DefinitionWeight::Of(kind, m_lineCharacters);
}

bool CDeviceFileReader::HandleLine(const QString& line)
{
    // Evaluated on every line, even while skipping, so %ELSE and %ENDIF can end a skip.
    const int condition = EvalConditionLine(Options(), line, m_inCondition, m_skip);
    // ;!{ and ;!} count only outside a failed condition and on non-condition lines.
    if (!(m_inCondition && m_skip) && condition == -1) {
        if (line.startsWith(QLatin1String(";!{"))) {
            m_skip = 1;
            return true;
        }
        if (line.startsWith(QLatin1String(";!}"))) {
            m_skip = 0;
            return true;
        }
    }
    // Skipped lines and condition lines are claimed, so they never produce -115.
    if (m_skip || condition == 0)
        return true;
    // Order matters: ";!K" lines reach ParseParamTableLine before ParseVisualObjectLine, which
    // would throw -107 for "!". An error code from a handler also claims the line.
    return IsCommentLine(line) != -1 || ParseRemoteControlLine(line) != -1 || ParseEvMemTemplateLine(line) != -1
           || ParseParamTableLine(line) != -1 || ParseVisualObjectLine(line) != -1;
}

int CDeviceFileReader::ParseRemoteControlLine(const QString& line)
{
    // %RC may stand anywhere in the line; its definition is the text after it.
    const qsizetype tag = line.indexOf(QLatin1String("%RC"));
    if (tag < 0)
        return -1;
    std::unique_ptr<CBaseValue> value;
    const int result = CreateParamFromDefinition(m_tool, line.mid(tag + 3), m_reader, value);
    if (result != 0)
        return result;
    // Result 0 with no value: the line is accepted and nothing is kept.
    if (!value)
        return 0;
    const uint16_t id = value->GetId();
    // The id must be below DataBufferSize, and a bit-field value must use the IdControl id.
    if (id >= CModelSettings::DataBufferSize() || (value->GetDefinitionCode() == definitionCodeBitField && id != IdControl()))
        throw CNBException(-124, int(id));
    ReportTextsBeyondMask(*value);
    // Readied before the tool takes ownership with release.
    value->SetValid(1);
    value->RestoreFromConfig();
    value->SetWriteMode(1);
    Keep(DefinitionWeight::value);
    if (m_tool)
        m_tool->SetRemoteControlValue(value.release());
    return 0;
}

int CDeviceFileReader::ParseEvMemTemplateLine(const QString& line)
{
    CEvMemTemplates* templates = m_tool ? m_tool->GetEventTemplates() : nullptr;
    // Without templates the line passes on to the later handlers.
    if (!templates)
        return -1;
    const int result = templates->ParseTemplateLine(line, m_reader);
    // Any answer but -1 is charged, error codes included.
    if (result != -1)
        Keep(DefinitionWeight::value);
    return result;
}

int CDeviceFileReader::ParseParamTableLine(const QString& line)
{
    QString definition;
    const qsizetype tab = line.indexOf(QLatin1String("%TAB"));
    if (tab >= 0) {
        definition = line.mid(tab + 4);
    } else {
        const qsizetype list = line.indexOf(QLatin1String(";!"));
        if (list < 0)
            return -1;
        // Only the first character after ";!" is tested, which must be K.
        definition = line.mid(list + 2, maxCaptionLookAt);
        if (!definition.startsWith(u'K'))
            return -1;
        definition = line.mid(list + 2);
    }
    std::unique_ptr<CBaseValue> value;
    const int result = CreateParamFromDefinition(m_tool, definition, m_reader, value);
    if (result != 0)
        return result;
    if (!value)
        return 0;
    // Text-list values go to the tool's extra parameters with no id check.
    if (value->GetDefinitionCode() == definitionCodeTextList) {
        Keep(DefinitionWeight::value);
        if (m_tool)
            m_tool->GetExtraParameters().Add(value.release());
        return 0;
    }
    // Other parameters need an id below VisValuesStartID, or -125.
    if (value->GetId() >= CModelSettings::VisValuesStartID())
        throw CNBException(-125, int(value->GetId()));
    ReportTextsBeyondMask(*value);
    Keep(DefinitionWeight::value);
    m_parameters.Add(value.release());
    return 0;
}

int CDeviceFileReader::ParseVisualObjectLine(const QString& line)
{
    if (!line.startsWith(u';'))
        return -1;
    // A lone ";" throws -107 with empty text.
    if (line.size() < 2)
        throw CNBException(-107, QString());
    const QChar mode = line.at(1);
    // "; " and ";*" are comments.
    if (mode == u' ' || mode == u'*')
        return 0;
    if (mode != u'&' && mode != u'@')
        throw CNBException(-107, QString(mode));
    const bool windowItem = mode == u'@';
    // ";@VIEW" maps to ";&VIEW" too, so both modes share keywords; the rest starts after six
    // characters.
    const QString keyword = QStringLiteral(";&") + line.mid(2, 4);
    QString rest = line.mid(6);

    if (keyword == QLatin1String(";&VIEW")) {
        const int number = ExtractIntToken(rest);
        CBaseView* view = nullptr;
        // Without a context or page map a page line selects no page, and later values go.
        if (m_context && m_context->views) {
            // The page map holds pages only.
            CBaseNode* const* found = m_context->views->Find(uint16_t(number));
            if (found) {
                view = static_cast<CBaseView*>(*found);
            } else if (m_context->views->GetCount() >= LoadLimits::Current().pages) {
                // Until the next page line, what follows belongs to no page and goes.
                m_currentView = nullptr;
                m_inRecording = false;
                if (m_context->pagesLimited)
                    return 0;
                m_context->pagesLimited = true;
                ThrowExcess(loadTooManyPages, LoadLimits::Current().pages, number);
            } else {
                // The page map owns the page after release.
                auto page = std::make_unique<CBaseView>(uint16_t(number));
                Keep(DefinitionWeight::page);
                view = page.get();
                m_context->views->SetAt(uint16_t(number), page.release());
            }
        }
        m_currentView = view;
        m_inRecording = false;
        return 0;
    }
    if (keyword == QLatin1String(";&WRIT")) {
        // Starts the recorded section and deselects any page.
        m_inRecording = true;
        m_currentView = nullptr;
        return 0;
    }
    const int type = VisualTypeOfKeyword(keyword);
    // An unknown keyword answers -1 and ends in -115.
    if (type < 0)
        return -1;

    // A window-item line carries its item number before the value number.
    const int item = windowItem ? ExtractIntToken(rest) : 0;
    const int number = ExtractIntToken(rest);
    DefinitionDefaults defaults;
    const VisualLoadContext visual = m_context ? m_context->Visual() : VisualLoadContext();

    // Fault values go to the tool whatever page or section is current.
    if (type == VISUAL_FEHL) {
        auto value = CreateVisualValue(type, m_tool, number, rest, m_reader, &defaults);
        Keep(DefinitionWeight::value);
        if (m_tool)
            m_tool->GetFaultValues().Add(value.release());
        return 0;
    }

    if (IsVisualButtonType(type)) {
        auto button = CreateVisualButton(type, number, rest, &visual);
        // A button cannot be recorded; one written without an item number has no place.
        if (!m_inRecording && windowItem)
            PlaceWindow(std::move(button), item, visual);
        return 0;
    }

    auto value = CreateVisualValue(type, m_tool, number, rest, m_reader, &defaults);
    // Every non-fault visual value gets write mode 2, wherever it ends up.
    value->SetWriteMode(2);
    if (m_inRecording) {
        // Only recordable types may be recorded; numeric ones also read their range from the rest
        // of the line.
        if (!IsRecordableVisualType(type))
            throw CNBException(notRecordableError, type);
        if (auto* numeric = dynamic_cast<CBaseValueNumeric*>(value.get()))
            numeric->ParseRange(rest);
        Keep(DefinitionWeight::value);
        m_recorded.Add(value.release());
        return 0;
    }
    if (windowItem) {
        PlaceWindow(WrapVisualValue(std::move(value)), item, visual);
        return 0;
    }
    // A value read while no page is selected belongs nowhere and goes.
    if (m_currentView && HasRoomOnPage(m_currentView->GetValues().GetCount(), PageContent::values)) {
        Keep(DefinitionWeight::value);
        m_currentView->AddValue(std::move(value));
    }
    return 0;
}

bool CDeviceFileReader::HasRoomOnPage(int count, PageContent content)
{
    const int limit = LoadLimits::Current().itemsPerPage;
    // With a limit of 100 and page 3 holding 100 windows, the first call throws
    // loadTooManyItems(3, 100), and later calls answer false.
    if (count < limit)
        return true;
    const int page = m_currentView->GetNumber();
    // Windows and plain values are counted apart, and each kind says once that it is full.
    std::set<int>* full = !m_context ? nullptr : content == PageContent::windows ? &m_context->fullPages
                                                                                  : &m_context->fullValuePages;
    // Without a context, a full page answers false with no message.
    if (!full || !full->insert(page).second)
        return false;
    ThrowExcess(content == PageContent::windows ? loadTooManyItems : loadTooManyValues, page, limit);
}

void CDeviceFileReader::PlaceWindow(std::unique_ptr<CVisualWndBase> window, int item, const VisualLoadContext& visual)
{
    // A window read while no page is selected belongs nowhere and goes.
    if (!m_currentView || !HasRoomOnPage(m_currentView->GetItems().GetCount(), PageContent::windows))
        return;
    const int page = m_currentView->GetNumber();
    // For an ini-format plant file, geometry comes from [VIEW<page>] ITEM<item> of the plant file.
    if (m_context && m_context->formatVersion == CfgLoadContext::formatIni) {
        const QString geometry = PrivateProfile::GetPrivateProfileString(
            QStringLiteral("VIEW%1").arg(page), QStringLiteral("ITEM%1").arg(item), QString(), 260, m_context->path);
        // A geometry the window refuses drops the line, and the window with it.
        if (!geometry.isEmpty())
            window->ParseGeometry(CPlantConfigReader::BoundedGeometry(geometry), visual);
    } else if (m_context) {
        // The stored pointer stays valid because the page takes ownership below.
        m_context->items[QStringLiteral("VIEW%1ITEM%2").arg(page).arg(item)] = window.get();
    }
    Keep(DefinitionWeight::window);
    m_currentView->AddItem(std::move(window));
}

void CDeviceFileReader::ReportTextsBeyondMask(const CBaseValue& value)
{
    const auto* list = dynamic_cast<const CBaseValueMultitext*>(&value);
    // Only multitext values with texts beyond their mask are reported.
    if (!list || list->GetTextsBeyondMask() == 0)
        return;
    // The value stays, with the texts its mask can count: a message, not an exception.
    const CNBException e(loadTextsBeyondMask, list->GetName(), QString::number(list->GetTextCount()));
    // Reported at the reader's current line, or 0 when no file is being read.
    ReportLineError(e, m_context ? m_context->messages : nullptr, GetFileNameFromPath(m_path),
                    m_reader ? m_reader->GetLineCount() : 0, m_quoteLines);
}

int ReadDeviceAsmFile(CBaseTool* tool, const QString& path, CValueList& parameters, CValueList& recorded,
                      CfgLoadContext* context)
{
    // A fresh reader for each call, so no per-file state carries over between devices.
    CDeviceFileReader reader(tool, parameters, recorded, context);
    return reader.Read(path);
}

} // namespace nb
