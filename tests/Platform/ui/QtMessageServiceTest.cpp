#include "QtMessageService.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

using namespace nb;

namespace {

// Presses the given button of the next message box that opens.
void pressWhenShown(QMessageBox::StandardButton button)
{
    QTimer::singleShot(0, [button] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                box->button(button)->click();
                return;
            }
        pressWhenShown(button); // not shown yet
    });
}

} // namespace

TEST(QtMessageService, ButtonsMapToAnswers)
{
    QtMessageService s;
    struct Case {
        unsigned type;
        QMessageBox::StandardButton press;
        int answer;
    } cases[] = {{MB_YESNO | MB_ICONQUESTION, QMessageBox::No, IDNO},
                 {MB_YESNOCANCEL, QMessageBox::Yes, IDYES},
                 {MB_OKCANCEL | MB_ICONERROR, QMessageBox::Cancel, IDCANCEL},
                 {MB_OK, QMessageBox::Ok, IDOK}};
    for (const auto& c : cases) {
        pressWhenShown(c.press);
        EXPECT_EQ(s.messageBox("Text", "Main", c.type), c.answer);
    }
}

TEST(QtMessageService, BoxFromWorkerThreadRunsOnGuiThread)
{
    QtMessageService s;
    std::atomic<int> answer{0};
    std::thread worker([&] { answer = s.messageBox("Verbindung verloren", "Main", MB_RETRYCANCEL); });
    pressWhenShown(QMessageBox::Retry);
    while (answer == 0)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();
    EXPECT_EQ(answer.load(), IDRETRY);
}
