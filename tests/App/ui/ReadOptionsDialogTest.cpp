#include "BackgroundTask.h"
#include "MessageService.h"
#include "ReadOptionsDialog.h"
#include "WaitUntil.h"
#include "RecordingMessageService.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace nb;

namespace {

TEST(ReadOptionsDialog, EndsWithTheTask)
{
    RecordingMessageService boxes;
    ScopedMessageService scoped(&boxes);
    struct Case {
        const char* name;
        unsigned (*job)(CBackgroundTask*);
        int result;
    } const cases[] = {
        {"finished", [](CBackgroundTask* t) { t->NotifyFinished(); return 0u; }, IDOK},
        {"stopped", [](CBackgroundTask* t) { t->NotifyStopped(); return 0u; }, IDCANCEL},
    };
    for (const Case& c : cases) {
        int starts = 0;
        CReadOptionsDialog dialog([&](CBackgroundTask* task) {
            ++starts;
            auto job = c.job;
            return task->Start([task, job](void*) { return job(task); }, nullptr);
        });
        EXPECT_EQ(dialog.DoModal(), c.result) << c.name;
        EXPECT_EQ(starts, 1);
    }
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST(ReadOptionsDialog, FailedValuesNeitherEndTheReadNorShowAMessage)
{
    RecordingMessageService boxes;
    ScopedMessageService scoped(&boxes);
    std::atomic<bool> failuresPosted{false};
    std::atomic<bool> release{false};
    CReadOptionsDialog dialog([&](CBackgroundTask* task) {
        return task->Start(
            [&, task](void*) {
                task->NotifyItemFailed(nullptr);
                task->NotifyError(-5, false);
                failuresPosted = true;
                // The rest of the read waits until the dialog has handled the failures.
                test::WaitUntil([&] { return release.load(); });
                task->NotifyFinished();
                return 0u;
            },
            nullptr);
    });
    bool openAfterFailures = false;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &dialog, [&] {
        if (!failuresPosted)
            return;
        look.stop();
        // Hands the failure messages to the dialog now, before the read can finish.
        QCoreApplication::sendPostedEvents();
        openAfterFailures = dialog.isVisible();
        release = true;
    });
    look.start(1);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    release = true;
    EXPECT_TRUE(openAfterFailures);
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST(ReadOptionsDialog, CancelAsksTheReadToStop)
{
    std::atomic<bool> sawStop{false};
    CReadOptionsDialog dialog([&](CBackgroundTask* task) {
        return task->Start(
            [task, &sawStop](void*) {
                while (!task->StopRequested())
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                sawStop = true;
                task->NotifyStopped();
                return 0u;
            },
            nullptr);
    });
    QTimer::singleShot(20, &dialog, [&] {
        dialog.reject();
        // Still open until the job has answered.
        EXPECT_TRUE(dialog.isVisible());
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(sawStop);
}

TEST(ReadOptionsDialog, ReadThatCannotStartShowsTheMessage)
{
    RecordingMessageService boxes;
    ScopedMessageService scoped(&boxes);
    CReadOptionsDialog dialog([](CBackgroundTask*) { return 0; });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, QStringLiteral("Fehler beim Lesen der Parameter für die dynamische Konfiguration !"));
}

} // namespace
