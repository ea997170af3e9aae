#pragma once
// Acting on a modal dialog from inside its exec: the test starts the code that opens the dialog,
// and the action runs from the dialog's own event loop once the dialog shows.
#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace nb::test {

// Runs the action on the next modal dialog of the type once it shows, while the object lives.
// Any check that fails inside the action (fatal or not) rejects the dialog when the action left
// it open, and is reported once it is closed, so exec returns and the test fails at once instead
// of hanging until its time-out.
template <typename Dialog>
class OnModal {
public:
    explicit OnModal(std::function<void(Dialog&)> action) : m_timer(std::make_unique<QTimer>())
    {
        m_timer->setInterval(5);
        QObject::connect(m_timer.get(), &QTimer::timeout, [this, action = std::move(action)] {
            QPointer<Dialog> dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            m_timer->stop();
            m_ran = true;
            // The action's results are held back until the dialog is closed: a check that
            // failed must not leave it open.
            ::testing::TestPartResultArray results;
            {
                ::testing::ScopedFakeTestPartResultReporter hold(
                    ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
                action(*dialog);
            }
            bool failed = false;
            for (int i = 0; i < results.size(); ++i)
                failed = failed || results.GetTestPartResult(i).failed();
            if (failed && dialog && dialog->isVisible())
                dialog->reject();
            for (int i = 0; i < results.size(); ++i) {
                const ::testing::TestPartResult& r = results.GetTestPartResult(i);
                GTEST_MESSAGE_AT_(r.file_name() ? r.file_name() : "", r.line_number(), r.message(), r.type());
            }
        });
        m_timer->start();
    }
    OnModal(const OnModal&) = delete;
    OnModal& operator=(const OnModal&) = delete;

    // Whether a dialog of the type came and the action ran.
    bool ran() const { return m_ran; }

private:
    std::unique_ptr<QTimer> m_timer;
    bool m_ran = false;
};

} // namespace nb::test
