// Acting on modal windows from inside their nested event loops.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <utility>

namespace quorvex::test {

// Runs `act` once on the next modal window shown while this object lives:
//   const WhenModal on_box([&](QWidget* box) { ...; close it; });
//   click(button_that_opens_it);
// It polls from the event loop, so it acts while a handler waits in a modal
// loop of its own. The polling ends with the object's scope. A modal window
// that does not appear within `limit_ms` fails the running test function.
class WhenModal {
public:
    explicit WhenModal(std::function<void(QWidget*)> act, int limit_ms = 30000)
        : act_(std::move(act)), limit_ms_(limit_ms) {
        clock_.start();
        QObject::connect(&poll_, &QTimer::timeout, &poll_, [this] { poll(); });
        poll_.start(5);
    }
    ~WhenModal() {
        poll_.stop();
        if (!ran_ && !timed_out_ && !QTest::currentTestFailed()) {
            QTest::qFail("no modal window appeared", __FILE__, __LINE__);
        }
    }
    WhenModal(const WhenModal&) = delete;
    WhenModal& operator=(const WhenModal&) = delete;

    bool ran() const { return ran_; }

private:
    void poll() {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal != nullptr && modal->isVisible()) {
            poll_.stop();
            ran_ = true;
            act_(modal);
        } else if (clock_.elapsed() > limit_ms_) {
            poll_.stop();
            timed_out_ = true;
            QTest::qFail("no modal window appeared in time", __FILE__, __LINE__);
        }
    }

    std::function<void(QWidget*)> act_;
    int limit_ms_;
    QTimer poll_;
    QElapsedTimer clock_;
    bool ran_ = false;
    bool timed_out_ = false;
};

} // namespace quorvex::test
