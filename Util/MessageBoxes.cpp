#include "MessageBoxes.h"

#include "MessageService.h"
#include "ResourceSource.h"

#include <QCoreApplication>

#include <cerrno>
#include <system_error>

namespace nb {
namespace {
constexpr int kFormattedMax = 195;

int box(const QString& text, unsigned type)
{
    return MessageService::instance().messageBox(text, QCoreApplication::applicationName(), type);
}
} // namespace

QString FormatMessageArgument(const QString& text, const std::optional<QString>& argument, bool upperCase)
{
    if (!argument)
        return text;
    const QString arg = upperCase ? argument->toUpper() : *argument;
    // As the format would: the first %s takes the argument and %% stands for one percent sign.
    QString out;
    bool used = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'%' && i + 1 < text.size()) {
            const QChar n = text[i + 1];
            if (n == u'%') {
                out += u'%';
                ++i;
                continue;
            }
            if (n == u's' && !used) {
                out += arg;
                used = true;
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out.left(kFormattedMax);
}

bool ShowMessageYesNo(unsigned stringId, const std::optional<QString>& argument, bool upperCase)
{
    const QString text = FormatMessageArgument(LoadResString(stringId), argument, upperCase);
    return box(text, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

int ShowMessageYesNoCancel(unsigned stringId, const std::optional<QString>& argument, bool upperCase)
{
    const QString text = FormatMessageArgument(LoadResString(stringId), argument, upperCase);
    return box(text, MB_YESNOCANCEL | MB_ICONQUESTION);
}

void ShowErrorMessage(unsigned stringId, const std::optional<QString>& argument, bool upperCase)
{
    QString text = LoadResString(stringId);
    const qsizetype p = text.indexOf(QStringLiteral("%1"));
    if (p >= 0)
        text[p + 1] = u's';
    box(FormatMessageArgument(text, argument, upperCase), MB_OK | MB_ICONERROR);
}

void ShowLastErrorText()
{
    const int error = errno;
    const QString text = QString::fromLocal8Bit(std::system_category().message(error));
    MessageService::instance().messageBox(text, QStringLiteral("Error"), MB_OK | MB_ICONINFORMATION);
}

void ShowLastWin32Error()
{
    ShowLastErrorText();
}

} // namespace nb
