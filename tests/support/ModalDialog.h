#pragma once
// Acting on a modal dialog from inside its exec: the test starts the code that opens the dialog,
// and the action runs from the dialog's own event loop once the dialog shows.
#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace nb::test {

// Runs the action on the next modal dialog of the type once it shows, while the object lives.
// An assertion that fails inside the action rejects the dialog, so exec returns and the test
// fails at once instead of hanging until its time-out.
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
            action(*dialog);
            if (::testing::Test::HasFatalFailure() && dialog && dialog->isVisible())
                dialog->reject();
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
