/*
 * Turns one device's data-logging ring buffer into CSV text. columnsOf finds where each recorded
 * value's words sit inside a record. exportTo walks the buffer from the oldest record, copies each
 * record into a zero-padded word vector, has every value format itself from that copy, and writes
 * the text out in chunks. DataLoggingCsvBytes sends that output into memory, and
 * WriteDataLoggingCsv sends it into the file descriptor that FileWriter::replaceWith hands over.
 * FromRegistry reads the options from the installed settings and keeps the defaults without them.
 */
#include "datalogging/DataLoggingCsvExport.h"

#include "AppSettings.h"
#include "Cp1252.h"
#include "FileWriter.h"
#include "FormatedString.h"
#include "ResourceSource.h"
#include "datalogging/DescriptorDevice.h"
#include "recording/CyclicBuffer.h"
#include "recording/RecordTime.h"
#include "recording/RecordingBufferInfo.h"
#include "tree/BaseTool.h"
#include "tree/ModelSettings.h"
#include "values/BaseValue.h"

#include <QBuffer>
#include <QDateTime>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <mutex>
#include <vector>

namespace nb {

namespace {

// The string-table entry whose text heads the time column.
constexpr unsigned timeColumnText = 158;
// Zero words behind a record, so a value that reads more words than its recorded width never
// reads past the copy.
constexpr int recordPadding = 16;
// Lines collected before they are encoded and written.
constexpr int linesPerWrite = 1024;

// Where one value's words lie in a record. Width stays at least 1, so a value needs at least one
// word of the record to be in range.
struct Column {
    CBaseValue* value = nullptr;
    int offset = 0; // in words; -1: the records hold no words for it
    int width = 1;
};

// Null values are skipped, so there may be fewer columns than the list has entries; the header and
// every line use this same vector and so stay aligned. With record maps, offset and width come
// from maps keyed by value id, and an id missing from the offset map gives -1, which makes that
// column empty on every line.
std::vector<Column> columnsOf(CBaseTool& tool)
{
    std::vector<Column> columns;
    const CValueList& list = tool.GetRecordedValues();
    for (int i = 0; i < list.GetCount(); ++i) {
        Column column;
        column.value = list.GetValue(i);
        if (!column.value)
            continue;
        const uint16_t id = column.value->GetId();
        if (tool.UsesRecordMaps()) {
            const uint16_t* offset = tool.GetRecordOffsets().Find(id);
            const uint16_t* width = tool.GetRecordWidths().Find(id);
            column.offset = offset ? int(*offset) : -1;
            column.width = width ? std::max<int>(*width, 1) : 1;
        } else {
            // Without maps the id is the word index with width 1: value id 5 reads word 5 of the
            // record.
            column.offset = id; // the record is the start of the status block
        }
        columns.push_back(column);
    }
    return columns;
}

// A short write counts as failure and ends the export.
bool writeText(QIODevice& out, const QString& text)
{
    const QByteArray bytes = Cp1252::encode(text);
    return out.write(bytes) == bytes.size();
}

bool exportTo(QIODevice& out, CBaseTool& tool, const DataLoggingCsvOptions& options)
{
    // An empty separator falls back to ";" so fields never run together; CsvField quotes by this
    // same separator.
    const QString separator = options.separator.isEmpty() ? QStringLiteral(";") : options.separator;
    const QString lineEnd = QStringLiteral("\r\n");
    const std::vector<Column> columns = columnsOf(tool);

    QString text;
    if (options.header) {
        text += CsvField(ResourceSource::module().string(timeColumnText), separator);
        for (const Column& column : columns)
            text += separator + CsvField(column.value->GetName(), separator);
        text += lineEnd;
    }

    CCyclicBuffer* buffer = tool.GetRecordingBuffer(RECORDING_DATALOG);
    // Only a buffer of 2-byte values is read as words. Otherwise recordWords stays 0 and every
    // value field on every line is empty.
    const bool words = buffer && buffer->GetBytesPerValue() == int(sizeof(uint16_t));
    std::vector<uint16_t> record;
    // Position -1 starts at the oldest record, and ReadNext moves position along on each call.
    int position = -1;
    int lines = 0;
    while (buffer) {
        const int start = position;
        int length = int(record.size() * sizeof(uint16_t));
        double time = 0;
        if (!buffer->ReadNext(position, record.empty() ? nullptr : record.data(), &length, &time))
            break;
        // The room compared against leaves out the padding, so every record keeps 16 zero words
        // behind it. Example: the first pass has an empty vector and room 0, so a 20-byte record
        // is read again into 20/2+1+16 = 27 words; a later 20-byte record then fits, since
        // (27-16)*2 = 22 ≥ 20.
        if (length > int((record.size() - std::min<size_t>(record.size(), recordPadding)) * sizeof(uint16_t))) {
            // The first record, or one longer than the room: read it again with room for all of it.
            record.assign(size_t(length) / sizeof(uint16_t) + 1 + recordPadding, 0);
            // Back to the record's start, so the same record is read again instead of the next.
            position = start;
            int room = int(record.size() * sizeof(uint16_t));
            if (!buffer->ReadNext(position, record.data(), &room, &time))
                break;
            length = room;
        }
        const int recordWords = words ? length / int(sizeof(uint16_t)) : 0;
        // Clears every word past this record, so a shorter record after a longer one leaves no
        // stale words from the earlier one in the padding.
        std::fill(record.begin() + recordWords, record.end(), uint16_t(0));

        const QDateTime stamp = DateTimeFromRecordTime(time);
        // An invalid time gives an empty time field; the value fields still follow.
        text += stamp.isValid() ? CsvField(stamp.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")), separator) : QString();
        {
            // The lock is taken per record, so the sampler can run between records. Each value is
            // pointed at the copy only while it is formatted, and is reset before the lock is
            // released.
            std::lock_guard<CriticalSection> guard(tool.GetLock());
            for (const Column& column : columns) {
                text += separator;
                // The separator is written before the check so columns stay aligned. Example:
                // offset 10 with width 2 needs recordWords ≥ 12.
                if (column.offset < 0 || column.offset + column.width > recordWords)
                    continue; // this record holds no words for the value
                column.value->SetAlternativeSource(record.data() + column.offset);
                const QString field = column.value->GetTextObject().GetText();
                column.value->SetAlternativeSource(nullptr);
                text += CsvField(field, separator);
            }
        }
        text += lineEnd;
        // Every 1024 lines the text is encoded and written, so memory stays bounded; a failed
        // write returns false at once.
        if (++lines % linesPerWrite == 0) {
            if (!writeText(out, text))
                return false;
            text.clear();
        }
    }
    // Writes whatever is left; with no buffer that is just the header line, or nothing at all.
    return writeText(out, text);
}

} // namespace

// Any nonzero ExportHeader turns the header on; an empty stored separator keeps ";".
DataLoggingCsvOptions DataLoggingCsvOptions::FromRegistry()
{
    DataLoggingCsvOptions options;
    if (const CAppSettings* settings = CModelSettings::Installed()) {
        options.header = settings->GetRegInt(QStringLiteral("ExportHeader"), 1) != 0;
        const QString separator = settings->GetRegString(QStringLiteral("ExportSeperatorKey"), QStringLiteral(";"));
        if (!separator.isEmpty())
            options.separator = separator;
    }
    return options;
}

// Example with ";": the text a;"b becomes "a;""b". An empty separator quotes only for quotes, CR
// and LF.
QString CsvField(const QString& text, const QString& separator)
{
    const bool quote = (!separator.isEmpty() && text.contains(separator)) || text.contains(QLatin1Char('"'))
                       || text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
    if (!quote)
        return text;
    QString quoted = text;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// The whole export is built in memory inside a QBuffer over bytes.
QByteArray DataLoggingCsvBytes(CBaseTool& tool, const DataLoggingCsvOptions& options)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    exportTo(buffer, tool, options);
    return bytes;
}

FileWriteResult WriteDataLoggingCsv(const QString& path, CBaseTool& tool, const DataLoggingCsvOptions& options)
{
    // Streamed into the writer's new file: the old file stays until every byte of the new one is
    // written, and nothing of its size passes through memory. Nothing in the program reads the
    // export back, so no reader's limit applies.
    FileWriter::Options write;
    write.readerLimit = std::numeric_limits<int64_t>::max();
    // Returns 0 on success, else the device's system error, or EIO when the failure carried none,
    // such as a short write.
    const FileWriter::Fill fill = [&](int fd) {
        DescriptorDevice file(fd);
        if (exportTo(file, tool, options))
            return 0;
        return file.SystemError() != 0 ? file.SystemError() : EIO;
    };
    return FileWriter::replaceWith(path, fill, write);
}

} // namespace nb
