#include "NBException.h"

#include "ErrorFile.h"
#include "ResourceSource.h"
#include "SafeFormat.h"

#include <cstdlib>

namespace nb {
namespace {
constexpr int kLookupMax = 255;
constexpr int kFormattedMax = 259;
constexpr int kMessageBuffer = 512;

int64_t magnitude(int v)
{
    return v < 0 ? -int64_t(v) : int64_t(v);
}
} // namespace

CNBException::CNBException(int code, std::optional<QString> text1, std::optional<QString> text2,
                           std::optional<QString> text3, std::optional<QString> text4)
    : m_code(code)
{
    std::optional<QString>* texts[] = {&text1, &text2, &text3, &text4};
    for (int i = 0; i < 4; ++i) {
        if (*texts[i]) {
            m_args[i] = **texts[i];
            m_filled[i] = true;
        }
    }
}

CNBException::CNBException(int code, int number1)
    : m_code(code)
{
    AddNumber(number1);
}

CNBException::CNBException(int code, int number1, int number2)
    : CNBException(code, number1)
{
    AddNumber(number2);
}

CNBException::CNBException(int code, int number1, int number2, int number3)
    : CNBException(code, number1, number2)
{
    AddNumber(number3);
}

CNBException::CNBException(int code, int number1, int number2, int number3, int number4)
    : CNBException(code, number1, number2, number3)
{
    AddNumber(number4);
}

void CNBException::SetStringTable(int base, int offset)
{
    m_base = base;
    m_offset = offset;
}

void CNBException::AddArgument(const QString& text)
{
    for (int i = 0; i < 4; ++i) {
        if (!m_filled[i]) {
            m_args[i] = text;
            m_filled[i] = true;
            return;
        }
    }
}

void CNBException::AddNumber(int number)
{
    AddArgument(QString::number(number));
}

QString CNBException::GetArgument(int place) const
{
    return place >= 1 && place <= 4 ? m_args[place - 1] : QString();
}

bool CNBException::IsArgumentFilled(int place) const
{
    return place >= 1 && place <= 4 && m_filled[place - 1];
}

QString CNBException::LookUpText() const
{
    QString text;
    if (m_base != 0) {
        const int64_t id = int64_t(m_base) + magnitude(m_code) - magnitude(m_offset);
        if (id >= 0 && id <= 0xFFFF)
            text = ResourceSource::module().string(unsigned(id));
    } else {
        text = ErrorFile::module().text(m_code);
    }
    if (text.size() > kLookupMax)
        text.truncate(kLookupMax);
    return text;
}

QString CNBException::FormatArguments(const QString& text) const
{
    // A backslash and n in the text stand for a line break; in an argument they stay as they are.
    QString withBreaks = text;
    withBreaks.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    return FormatInsertArgs(withBreaks, QStringList(m_args.begin(), m_args.end()));
}

bool CNBException::GetErrorMessage(QString& message, unsigned* helpContext) const
{
    if (helpContext)
        *helpContext = 0;
    QString text = LookUpText();
    const bool found = !text.isEmpty();
    if (found) {
        text = FormatArguments(text);
        if (text.size() > kFormattedMax)
            text.truncate(kFormattedMax);
    }
    message = QStringLiteral("[%1]: ").arg(m_code) + (found ? text : QStringLiteral("Unkown Error"));
    return true;
}

QString CNBException::GetMessageText() const
{
    return GetErrorMessageText(kMessageBuffer);
}

} // namespace nb
