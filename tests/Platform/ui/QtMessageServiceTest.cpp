/*
 * Tests QtMessageService::messageBox, which shows a modal QMessageBox and returns Windows-style
 * answer codes. messageBox does not return until the box is closed. So each test first queues a
 * timer callback, which runs inside the box's modal loop. The callback finds the visible box among
 * the top-level widgets, acts on it, and queues itself again while no box is shown yet. The cases
 * cover the mapping of buttons to answers, a call from a worker thread, F1 help through the help
 * service, and how the box wraps a closing sign.
 */
#include "QtMessageService.h"
#include "RecordingHelpService.h"
#include "WaitUntil.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTextLayout>
#include <QTimer>

#include <atomic>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

using namespace nb;

namespace {

// Presses the given button of the next message box that opens.
void pressWhenShown(QMessageBox::StandardButton button)
{
    // A zero-time single shot runs only once an event loop turns, which here is the loop of the
    // box that messageBox opens.
    QTimer::singleShot(0, [button] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                box->button(button)->click();
                return;
            }
        // No visible box yet: the callback is queued again, so it keeps trying on each pass of the
        // loop until one appears.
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
        // Armed before the call, because messageBox blocks until a button is pressed.
        pressWhenShown(c.press);
        EXPECT_EQ(s.messageBox("Text", "Main", c.type), c.answer);
    }
}

TEST(QtMessageService, BoxFromWorkerThreadRunsOnGuiThread)
{
    QtMessageService s;
    // Written by the worker and read by the test thread, hence atomic. 0 stands for "no answer
    // yet".
    std::atomic<int> answer{0};
    // The box is expected to open on the GUI thread, where the timer armed next can find it, while
    // the worker waits in messageBox for the answer.
    std::thread worker([&] { answer = s.messageBox("Verbindung verloren", "Main", MB_RETRYCANCEL); });
    pressWhenShown(QMessageBox::Retry);
    const bool answered = test::WaitUntil([&] { return answer != 0; });
    // If no answer came, any open box is rejected so the worker's call returns and join below
    // cannot hang.
    if (!answered) {
        // Whatever box is open goes, so that the worker can end and the failure is reported.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w))
                box->reject();
        test::WaitUntil([&] { return answer != 0; });
    }
    // Joined before any ASSERT, since leaving the test with a joinable std::thread would call
    // std::terminate.
    worker.join();
    ASSERT_TRUE(answered);
    EXPECT_EQ(answer.load(), IDRETRY);
}

TEST(QtMessageService, F1OpensTheBoxTopicThroughTheHelpServiceAndKeepsTheBoxOpen)
{
    QtMessageService s;
    RecordingHelpService help;
    ScopedHelpService helpScope(&help);
    const QString before = HelpService::programHelpFile();
    // A known program help file, so the request's file can be checked. The previous value is put
    // back after the cases.
    HelpService::setProgramHelpFile(QStringLiteral("/opt/plant/Main.html"));
    struct Case {
        unsigned context;
        size_t requests;
    } cases[] = {{61234, 1}, {0, 0}};
    for (const auto& c : cases) {
        help.clear();
        bool stillOpen = false;
        // Presses F1 on the box as a focused button passes it on, then closes it.
        std::function<void()> step = [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
                    QCoreApplication::sendEvent(box, &f1);
                    stillOpen = box->isVisible();
                    box->button(QMessageBox::Ok)->click();
                    return;
                }
            QTimer::singleShot(1, step); // not shown yet
        };
        QTimer::singleShot(0, step);
        EXPECT_EQ(s.messageBox("Datei fehlt", "Main", MB_OK | MB_ICONERROR, c.context), IDOK);
        // F1 opens help without closing the box.
        EXPECT_TRUE(stillOpen);
        const auto requests = help.requests();
        ASSERT_EQ(requests.size(), c.requests) << c.context;
        if (!requests.empty()) {
            EXPECT_EQ(requests[0].contextId, c.context);
            EXPECT_EQ(requests[0].helpFile, QStringLiteral("/opt/plant/Main.html"));
            // The request carries an owner window for the help.
            EXPECT_NE(requests[0].owner, nullptr);
        }
    }
    HelpService::setProgramHelpFile(before);
}

// A closing "?" or "!" stays on the line of the word before it, however narrow the box lays out
// its text; the words are the text's own.
TEST(QtMessageService, AClosingSignNeverWrapsOntoALineOfItsOwn)
{
    // Both texts have a blank before the closing sign, which a word-wrapping label could otherwise
    // break onto a line of its own.
    const QString texts[] = {
        QStringLiteral("Soll der Datenpuffer für die Datenaufzeichnung neu initialisiert werden ?"),
        QStringLiteral("Es muß ein gültiges Gerät ausgewählt werden !"),
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        QString shown;
        QFont font;
        std::function<void()> read = [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                    // The label is looked up by the object name QMessageBox gives it, to read the
                    // text and font it shows.
                    if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
                        shown = label->text();
                        font = label->font();
                    }
                    box->button(QMessageBox::Yes)->click();
                    return;
                }
            QTimer::singleShot(0, read); // not shown yet
        };
        QTimer::singleShot(0, read);
        QtMessageService s;
        EXPECT_EQ(s.messageBox(text, QStringLiteral("Main"), MB_YESNO | MB_ICONQUESTION), IDYES);
        ASSERT_FALSE(shown.isEmpty());
        // The shown text may join the sign to its word with no-break spaces (U+00A0); apart from
        // those it must match the text word for word.
        EXPECT_EQ(QString(shown).replace(QChar(0x00A0), u' '), text);
        // Wrapped at every width the box might give it, as the label wraps words.
        for (int width = 40; width <= 600; ++width) {
            QTextLayout layout(shown, font);
            QTextOption option;
            option.setWrapMode(QTextOption::WordWrap);
            layout.setTextOption(option);
            layout.beginLayout();
            // createLine yields an invalid line once all the text is placed, which ends the loop.
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(width);
                const QString part = shown.mid(line.textStart(), line.textLength()).trimmed();
                EXPECT_FALSE(part.startsWith(u'?') || part.startsWith(u'!')) << width << ": " << part.toStdString();
            }
            layout.endLayout();
        }
    }
}
