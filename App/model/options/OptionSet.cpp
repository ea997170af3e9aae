/*
 * Keeps a plant's 32 option words, the definitions that fill some of them from device values, and
 * the parser for the option file that creates those definitions. The words sit in a 33-slot array
 * indexed from 1, so slot 0 is never read or written. ReadFromConfig and WriteToConfig move the
 * words to and from [Options] of the installed settings. ReadOptionFile hands each line to
 * ParseLine, which builds one definition per %OPT line. Refresh later gathers the definitions'
 * value objects, lets the caller read them, and copies each definition's GetValue into its word.
 */
#include "options/OptionSet.h"

#include "AppSettings.h"
#include "tree/BasePlant.h"
#include "tree/BaseTool.h"
#include "values/BaseValue.h"
#include "MessageBoxes.h"
#include "readers/LoadError.h"
#include "readers/LoadLimits.h"
#include "readers/MessageList.h"
#include "MessageService.h"
#include "tree/ModelSettings.h"
#include "NBException.h"
#include "options/OptionConstant.h"
#include "options/OptionParameter.h"
#include "options/OptionVisual.h"
#include "StringHelpers.h"
#include "TextFileReader.h"
#include "values/ValueList.h"

#include <cerrno>

namespace nb {

namespace {

const QString kOptionsSection = QStringLiteral("Options");
const QString kOptTag = QStringLiteral("%OPT");
// Line limit passed to ReadLine and to each definition's ParseDefinition.
constexpr int lineBufferSize = 512;

QString OptionKey(int n)
{
    // OptionKey(3) gives "Opt3".
    return QStringLiteral("Opt") + QString::number(n);
}

// The next blank-separated word as a number, decimal or H'.
int TakeNumber(QString& text)
{
    // Consumes the word from text, so successive calls walk along the fields of a line.
    TrimWhitespace(text);
    QString word = ExtractWordString(text);
    return ExtractIntToken(word);
}

} // namespace

COptionSet::COptionSet(CBasePlant* plant) : m_plant(plant) {}

COptionSet::~COptionSet() = default;

void COptionSet::CheckNumber(int n)
{
    // Rejects 0 and 33 alike, carrying the bad number in the exception.
    if (n < 1 || n > optionCount)
        throw CNBException(-104, n);
}

uint16_t COptionSet::GetOption(int n) const
{
    // Out of range answers 0 quietly, unlike TestBits and TestValue, which throw.
    return n >= 1 && n <= optionCount ? m_words[static_cast<size_t>(n)] : 0;
}

void COptionSet::SetOption(int n, uint16_t value)
{
    // An out-of-range number is ignored without an error.
    if (n >= 1 && n <= optionCount)
        m_words[static_cast<size_t>(n)] = value;
}

bool COptionSet::TestBits(int n, uint16_t mask) const
{
    CheckNumber(n);
    return (m_words[static_cast<size_t>(n)] & mask) == mask;
}

bool COptionSet::TestValue(int n, uint16_t value) const
{
    CheckNumber(n);
    return m_words[static_cast<size_t>(n)] == value;
}

void COptionSet::ReadFromConfig()
{
    // Cleared first, so without installed settings every word is 0.
    m_words.fill(0);
    const CAppSettings* settings = CModelSettings::Installed();
    if (!settings)
        return;
    for (int n = 1; n <= optionCount; ++n)
        m_words[static_cast<size_t>(n)] = static_cast<uint16_t>(settings->GetIniInt(OptionKey(n), 0, kOptionsSection));
    // Opt1 is replaced by the language number whatever the ini holds.
    m_words[1] = settings->GetLanguageNumber();
}

FileWriteResult COptionSet::WriteToConfig() const
{
    CAppSettings* settings = CModelSettings::Installed();
    if (!settings)
        return FileWriteResult::Failed(ENOENT);
    FileWriteResult written;
    // written is tested before each write, so the first failure ends the loop and is what is
    // answered.
    for (int n = 1; n <= optionCount && written; ++n)
        written = settings->WriteIniInt(OptionKey(n), m_words[static_cast<size_t>(n)], kOptionsSection);
    return written;
}

bool COptionSet::Refresh(const std::function<bool(CValueList&)>& readValues)
{
    CValueList values;
    // The list only borrows the values; the definitions keep owning them.
    values.SetOwnsElements(false);
    for (const auto& definition : m_definitions) {
        // Status-block definitions answer nullptr and add nothing to read, yet the loop below
        // still sets their words.
        if (CBaseValue* value = definition->GetValueObject())
            values.Add(value);
    }
    // An empty readValues answers false without being called.
    const bool ok = readValues && readValues(values);
    if (ok) {
        for (const auto& definition : m_definitions)
            SetOption(definition->GetNumber(), definition->GetValue());
    }
    return ok;
}

bool COptionSet::ParseLine(const QString& line)
{
    // Without %OPT, a device-file parameter-list line is still accepted but does nothing: "x;!K"
    // answers true, while a line ending in ";!" answers false.
    const qsizetype tag = line.indexOf(kOptTag);
    if (tag < 0) {
        // A parameter-list line of the device-file syntax.
        const qsizetype list = line.indexOf(QStringLiteral(";!"));
        return list >= 0 && list + 2 < line.size() && line.at(list + 2) == QLatin1Char('K');
    }
    QString rest = line.mid(tag + kOptTag.size());
    const int number = TakeNumber(rest);
    // The option number is checked before the type letter, so "%OPT 40 Q" reports -104.
    CheckNumber(number);
    TrimWhitespace(rest);
    const QString type = ExtractWordString(rest);
    // The type must be exactly one character; "PP" or an empty word gives -102.
    if (type.size() != 1)
        throw CNBException(-102, type);

    std::unique_ptr<COptionDef> definition;
    const QChar letter = type.at(0);
    if (letter == QLatin1Char('K')) {
        definition = std::make_unique<COptionConstant>(static_cast<uint16_t>(number));
    } else if (letter == QLatin1Char('P') || letter == QLatin1Char('V')) {
        const int deviceNr = TakeNumber(rest);
        const int id = TakeNumber(rest);
        // A device number outside 0..0xFFFF, a missing plant or an unknown device all leave tool
        // null and end in -103.
        CBaseTool* tool = deviceNr >= 0 && deviceNr <= 0xFFFF && m_plant
                              ? m_plant->GetTools().FindByDeviceNr(static_cast<uint16_t>(deviceNr))
                              : nullptr;
        if (!tool)
            throw CNBException(-103, deviceNr);
        if (letter == QLatin1Char('P'))
            definition = std::make_unique<COptionParameter>(static_cast<uint16_t>(number), tool, static_cast<uint16_t>(id));
        else
            definition = std::make_unique<COptionVisual>(
                static_cast<uint16_t>(number), tool, static_cast<uint16_t>(CModelSettings::VisValuesStartID() + id));
    } else {
        throw CNBException(-102, type);
    }
    // A definition whose ParseDefinition answers 0 is dropped, yet the line still counts as
    // understood.
    if (definition->ParseDefinition(rest, lineBufferSize, nullptr, 0))
        m_definitions.push_back(std::move(definition));
    return true;
}

int COptionSet::ReadOptionFile(const QString& path, CMessageList* messages, const QString& plantFile)
{
    CTextFileReader reader;
    if (!reader.Open(path, "r", LoadLimits::Current().fileBytes)) {
        // A missing file beeps and shows message 200; any other refusal goes into messages through
        // AcceptLoadFile.
        if (FileGate::namesNoFile(reader.GetRefusal(), reader.GetError())) {
            MessageService::instance().beep(MB_ICONEXCLAMATION);
            ShowErrorMessage(200, path);
        } else {
            AcceptLoadFile(reader, path, messages);
        }
        return -1;
    }
    // Whole lines are quoted when no plant file is given or the file lies in the plant's folder.
    const bool quoteLines = plantFile.isEmpty() || IsInPlantFolder(path, plantFile);
    QString line;
    while (reader.ReadLine(line, lineBufferSize)) {
        TrimCString(line);
        // Blank lines and ";*" comments are passed over before any parsing.
        if (line.isEmpty() || line.startsWith(QStringLiteral(";*")))
            continue;
        try {
            // A line of no kind is the usual fault of a file that is no option file: reported
            // without the cost of an exception.
            if (!ParseLine(line))
                ReportLineError(CNBException(-115, line), messages, path, reader.GetLineCount(), quoteLines);
        } catch (CNBException& e) {
            // Caught for each line, so one bad line never ends the read.
            ReportLineError(e, messages, path, reader.GetLineCount(), quoteLines);
        }
    }
    // Reports input the reader left unread beyond its byte limit.
    ReportReadPastLimit(reader, path, messages);
    reader.Close();
    return 0;
}

} // namespace nb
