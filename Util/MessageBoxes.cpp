#include "MessageBoxes.h"

#include "MessageService.h"
#include "ResourceSource.h"
#include "SafeFormat.h"

#include <QCoreApplication>

#include <cerrno>
#include <system_error>

namespace nb {
namespace {
constexpr int kFormattedMax = 195;

int box(unsigned stringId, const QString& text, unsigned type)
{
    return MessageService::instance().messageBox(text, QCoreApplication::applicationName(), type, stringId);
}

// As the format would: the first "%s" takes the argument and "%%" stands for one percent sign;
// any other directive has no argument and stays as written.
QString formatArgument(const QString& text, const std::optional<QString>& argument, bool upperCase)
{
    if (!argument)
        return text;
    const QString arg = upperCase ? argument->toUpper() : *argument;
    bool used = false;
    const QString out = FormatDirectives(text, [&](const FormatDirective& d) -> std::optional<QString> {
        if (used || d.written != QLatin1String("%s"))
            return std::nullopt;
        used = true;
        return arg;
    });
    return out.left(kFormattedMax);
}
} // namespace

bool ShowMessageYesNo(unsigned stringId, const std::optional<QString>& argument, bool upperCase)
{
    const QString text = formatArgument(LoadResString(stringId), argument, upperCase);
    return box(stringId, text, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

int ShowMessageYesNoCancel(unsigned stringId, const std::optional<QString>& argument, bool upperCase)
{
    const QString text = formatArgument(LoadResString(stringId), argument, upperCase);
    return box(stringId, text, MB_YESNOCANCEL | MB_ICONQUESTION);
}

void ShowErrorMessage(unsigned stringId, const std::optional<QString>& argument, bool upperCase)
{
    QString text = LoadResString(stringId);
    const qsizetype p = text.indexOf(QStringLiteral("%1"));
    if (p >= 0)
        text[p + 1] = u's';
    box(stringId, formatArgument(text, argument, upperCase), MB_OK | MB_ICONERROR);
}

void ShowLastErrorText()
{
    const int error = errno;
    const QString text = QString::fromLocal8Bit(std::system_category().message(error));
    MessageService::instance().messageBox(text, QStringLiteral("Error"), MB_OK | MB_ICONINFORMATION);
}

} // namespace nb
