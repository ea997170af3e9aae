#pragma once
#include "FileWriter.h"

#include <QByteArray>

#include <functional>
#include <memory>

namespace nb::test {

// Sets FileWriter's step hook for a scope and removes it at the end, also when an assertion
// leaves the test early.
class ScopedStepHook {
public:
    explicit ScopedStepHook(FileWriter::StepHook hook) { FileWriter::setStepHookForTests(std::move(hook)); }
    ~ScopedStepHook() { FileWriter::setStepHookForTests({}); }
    ScopedStepHook(const ScopedStepHook&) = delete;
    ScopedStepHook& operator=(const ScopedStepHook&) = delete;
};

// A hook that runs act once, at the first time the writer reaches step, and answers 0.
inline FileWriter::StepHook OnceAt(FileWriter::Step step, std::function<void(int folder, const QByteArray& name)> act)
{
    auto done = std::make_shared<bool>(false);
    return [step, act = std::move(act), done](FileWriter::Step at, int folder, const QByteArray& name) {
        if (at == step && !*done) {
            *done = true;
            act(folder, name);
        }
        return 0;
    };
}

} // namespace nb::test
