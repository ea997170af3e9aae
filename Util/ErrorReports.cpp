#include "ErrorReports.h"

#include "ErrorFile.h"

#include <mutex>

namespace nb {
namespace {
constexpr int kReportBuffer = 255;
constexpr int kSourceFileMax = 255;

struct ReportState {
    std::mutex mutex;
    int mode = 1;
    QString lastMessage;
    QString sourceFile;
    int sourceLine = 0;
};

ReportState& state()
{
    static ReportState s;
    return s;
}
} // namespace

void NBSetErrorFileName(const char* name)
{
    if (name)
        ErrorFile::module().setFileName(QString::fromLocal8Bit(name));
}

long _NBExSetFileLine(char* file, int line)
{
    ReportState& s = state();
    std::lock_guard lock(s.mutex);
    s.sourceFile = file ? QString::fromLocal8Bit(file).left(kSourceFileMax) : QString();
    s.sourceLine = line;
    return 0;
}

void NBSetErrorMode(int mode)
{
    if (mode != 0 && mode != 1)
        return;
    ReportState& s = state();
    std::lock_guard lock(s.mutex);
    s.mode = mode;
}

int NBGetErrorMode()
{
    ReportState& s = state();
    std::lock_guard lock(s.mutex);
    return s.mode;
}

QString NBGetLastErrorMessage()
{
    ReportState& s = state();
    std::lock_guard lock(s.mutex);
    return s.lastMessage;
}

void NBReportError(const CException* exception)
{
    if (exception)
        NBReportError(*exception);
}

void NBReportError(const CException& exception)
{
    // The box runs without the lock: its owner may report again while it is open.
    if (NBGetErrorMode() == 1)
        exception.ReportError();
    const QString message = exception.GetErrorMessageText(kReportBuffer);
    ReportState& s = state();
    std::lock_guard lock(s.mutex);
    s.lastMessage = message;
}

QString NBRecordedSourceFile()
{
    ReportState& s = state();
    std::lock_guard lock(s.mutex);
    return s.sourceFile;
}

int NBRecordedSourceLine()
{
    ReportState& s = state();
    std::lock_guard lock(s.mutex);
    return s.sourceLine;
}

} // namespace nb
