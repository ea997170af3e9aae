#pragma once
#include "DriverSettings.h"

namespace nb::test {

// How the test driver's simulated devices behave. Read from the section [TestDriver] of the
// plant file at AfterNew and at every Connect; the environment variable NB_TEST_DRIVER
// ("ReadError=-1013;AnswerDelay=20") overrides single keys.
//
//   WriteReply       retry count (default 10)
//   ReadError        non-zero: every read answer fails with this result
//   WriteError       non-zero: sending a write fails with this result (never repeated)
//   AnswerDelay      milliseconds before each answer
//   AnsweringDevice  non-zero: answers come from this device instead of the one asked
//   EchoOffset       added to the value a write is echoed with
//   ConnectResult    what Connect answers (0: connected)
//   ConnectedState   what IsConnected answers while connected (1, or 2: no answers)
class CTestDriverSettings : public CDriverSettings {
public:
    explicit CTestDriverSettings(CConfig* config);

    void Load() override;

    int readError = 0;
    int writeError = 0;
    int answerDelay = 0;
    int answeringDevice = 0;
    int echoOffset = 0;
    int connectResult = 0;
    int connectedState = 1;

private:
    void apply(const QString& key, int value);
};

} // namespace nb::test
