#include "TestDriverSettings.h"

#include "Config.h"
#include "Numbers.h"

namespace nb::test {

namespace {
const char* const kKeys[] = {"WriteReply",      "ReadError",  "WriteError",    "AnswerDelay",
                             "AnsweringDevice", "EchoOffset", "ConnectResult", "ConnectedState"};
}

CTestDriverSettings::CTestDriverSettings(CConfig* config) : CDriverSettings(config)
{
    SetSection(QStringLiteral("TestDriver"));
}

void CTestDriverSettings::apply(const QString& key, int value)
{
    if (key.compare(QLatin1String("WriteReply"), Qt::CaseInsensitive) == 0)
        SetRetryCount(value);
    else if (key.compare(QLatin1String("ReadError"), Qt::CaseInsensitive) == 0)
        readError = value;
    else if (key.compare(QLatin1String("WriteError"), Qt::CaseInsensitive) == 0)
        writeError = value;
    else if (key.compare(QLatin1String("AnswerDelay"), Qt::CaseInsensitive) == 0)
        answerDelay = value;
    else if (key.compare(QLatin1String("AnsweringDevice"), Qt::CaseInsensitive) == 0)
        answeringDevice = value;
    else if (key.compare(QLatin1String("EchoOffset"), Qt::CaseInsensitive) == 0)
        echoOffset = value;
    else if (key.compare(QLatin1String("ConnectResult"), Qt::CaseInsensitive) == 0)
        connectResult = value;
    else if (key.compare(QLatin1String("ConnectedState"), Qt::CaseInsensitive) == 0)
        connectedState = value;
}

void CTestDriverSettings::Load()
{
    CDriverSettings::Load();
    if (CConfig* config = GetConfig()) {
        const int current[] = {GetRetryCount(), readError,     writeError,   answerDelay,
                               answeringDevice, echoOffset,    connectResult, connectedState};
        for (size_t i = 0; i < std::size(kKeys); ++i) {
            const QString key = QString::fromLatin1(kKeys[i]);
            apply(key, config->GetIniInt(key, current[i], GetSection()));
        }
    }
    const QString overrides = qEnvironmentVariable("NB_TEST_DRIVER");
    for (const QString& item : overrides.split(u';', Qt::SkipEmptyParts)) {
        const qsizetype eq = item.indexOf(u'=');
        if (eq <= 0)
            continue;
        if (const auto value = Numbers::parseInt(QStringView(item).mid(eq + 1)))
            apply(item.left(eq).trimmed(), static_cast<int>(*value));
    }
}

} // namespace nb::test
