#include "readers/LoadLimits.h"

#include "NBException.h"
#include "TextFileReader.h"
#include "readers/LoadError.h"

#include <QStringList>

#include <atomic>

namespace nb {

namespace {

const LoadLimits defaultLimits;
std::atomic<const LoadLimits*> limitsInForce{&defaultLimits};

} // namespace

const LoadLimits& LoadLimits::Current()
{
    return *limitsInForce.load();
}

ScopedLoadLimits::ScopedLoadLimits(const LoadLimits& limits) : m_previous(limitsInForce.load()), m_limits(limits)
{
    limitsInForce.store(&m_limits);
}

ScopedLoadLimits::~ScopedLoadLimits()
{
    limitsInForce.store(m_previous);
}

bool AcceptLoadFile(const CTextFileReader& reader, const QString& path, CMessageList* messages)
{
    if (!reader.IsRegularFile()) {
        ReportLoadLimit(messages, loadFileNotRegular, {path});
        return false;
    }
    const int64_t limit = LoadLimits::Current().fileBytes;
    if (reader.GetFileSize() > limit) {
        ReportLoadLimit(messages, loadFileTooLarge, {path, QString::number(limit)});
        return false;
    }
    return true;
}

void ReportLoadLimit(CMessageList* messages, int code, const QStringList& arguments)
{
    CNBException e(code);
    for (const QString& argument : arguments)
        e.AddArgument(argument);
    ReportLoadError(e, messages);
}

} // namespace nb
