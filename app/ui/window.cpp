/*
 * Maps design names to a window's child widgets and reads or writes their text, tooltip,
 * visibility, list selection and tab page, converting between UTF-8 and Qt strings at each call.
 * Every service goes through control(), which looks the name up among the window's descendants. On
 * a miss, it hands the window's object name, the control name and a problem text to one
 * process-wide handler; control_of_kind adds the same report when the widget has the wrong class.
 * The handler starts as a fatal stop unless QT_NO_DEBUG is defined, and set_unknown_name_handler
 * swaps it.
 */
#include "app/ui/window.h"

#include "app/design/names.h"
#include "app/desktop/fit_width.h"
#include "app/desktop/keyboard.h"
#include "app/desktop/screen_reader.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTabWidget>
#include <QTextDocument>

#include <string>
#include <utility>

namespace quorvex {

namespace {
// The handler lives in a function-local static, so it is initialized on first use by whichever
// reporting or setter call comes first; the preprocessor choice fixes only its starting value.
UnknownNameHandler& unknown_name_handler() {
#ifdef QT_NO_DEBUG // every build but a Debug one
    static UnknownNameHandler handler = warn_on_unknown_name;
#else
    static UnknownNameHandler handler = fail_on_unknown_name;
#endif
    return handler;
}

constexpr std::string_view not_a_list = "is no drop-down list";
constexpr std::string_view not_tabs = "is no tab control";
constexpr std::string_view no_text = "has no text";

// What a screen reader names a label or a button by when it has no name of
// its own.
QString own_text(const QWidget* c) {
    // An explicit accessible name wins over the visible text; any other widget kind gives an empty
    // string, which set_tooltip treats as nothing to strip.
    if (!c->accessibleName().isEmpty()) {
        return c->accessibleName();
    }
    if (const auto* label = qobject_cast<const QLabel*>(c)) {
        return label->text();
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(c)) {
        return button->text();
    }
    return {};
}
} // namespace

UnknownNameHandler set_unknown_name_handler(UnknownNameHandler handler) {
    // std::exchange installs the new handler and returns the old one, so a caller can put it back
    // afterwards.
    return std::exchange(unknown_name_handler(), std::move(handler));
}

std::string unknown_name_message(std::string_view window, std::string_view name,
                                 std::string_view problem) {
    // For window "main", name "ok" and the default problem this gives: window "main": "ok" is no
    // control of the window
    return "window \"" + std::string(window) + "\": \"" + std::string(name) + "\" " +
           std::string(problem);
}

void report_name_problem(std::string_view window, std::string_view name, std::string_view problem) {
    // An empty std::function installed through the setter silences reports instead of throwing
    // std::bad_function_call.
    if (unknown_name_handler()) {
        unknown_name_handler()(window, name, problem);
    }
}

void fail_on_unknown_name(std::string_view window, std::string_view name,
                          std::string_view problem) {
    // The "%s" format keeps any percent sign in a name from being read as a conversion.
    qFatal("%s", unknown_name_message(window, name, problem).c_str());
}

void warn_on_unknown_name(std::string_view window, std::string_view name,
                          std::string_view problem) {
    qWarning("%s", unknown_name_message(window, name, problem).c_str());
}

QWidget* Window::control(std::string_view name) const {
    // A destroyed window leaves the QPointer null; every service then gets nullptr and nothing is
    // reported.
    if (window_.isNull()) {
        return nullptr;
    }
    // An empty name stands for the window itself, which is how caption() and set_caption() reach
    // the title.
    if (name.empty()) {
        return window_;
    }
    // findChild searches all descendants, so controls inside group boxes or tab pages are found
    // too.
    QWidget* found = window_->findChild<QWidget*>(to_qstring(name));
    if (found == nullptr) {
        report_name_problem(to_utf8(window_->objectName()), name);
    }
    return found;
}

template <class T> T* Window::control_of_kind(std::string_view name, std::string_view kind) const {
    QWidget* c = control(name);
    auto* found = qobject_cast<T*>(c);
    // A missing control was already reported by control(), so only a widget of the wrong class
    // gets the kind report; both return nullptr.
    if (c != nullptr && found == nullptr) {
        report_name_problem(to_utf8(window_->objectName()), name, kind);
    }
    return found;
}

std::string Window::text(std::string_view name) const {
    QWidget* c = control(name);
    if (c == nullptr) {
        return {};
    }
    // The window answers with its title before being matched against the control kinds below.
    if (c == window_) {
        return to_utf8(c->windowTitle());
    }
    if (auto* edit = qobject_cast<QLineEdit*>(c)) {
        return to_utf8(edit->text());
    }
    if (auto* label = qobject_cast<QLabel*>(c)) {
        return to_utf8(label->text());
    }
    if (auto* button = qobject_cast<QAbstractButton*>(c)) {
        return to_utf8(button->text());
    }
    if (auto* list = qobject_cast<QComboBox*>(c)) {
        return to_utf8(list->currentText());
    }
    if (auto* box = qobject_cast<QGroupBox*>(c)) {
        return to_utf8(box->title());
    }
    report_name_problem(to_utf8(window_->objectName()), name, no_text);
    return {};
}

void Window::set_text(std::string_view name, std::string_view text) const {
    QWidget* c = control(name);
    if (c == nullptr) {
        return;
    }
    const QString t = to_qstring(text);
    if (c == window_) {
        c->setWindowTitle(t);
    } else if (auto* edit = qobject_cast<QLineEdit*>(c)) {
        edit->setText(t);
    } else if (auto* label = qobject_cast<QLabel*>(c)) {
        label->setText(t);
        // After a label's text changes, its width is refitted and then both hooks run in this
        // order; no other kind gets this follow-up.
        refit(label);
        text_given(label);
        result_given(label);
    } else if (auto* button = qobject_cast<QAbstractButton*>(c)) {
        button->setText(t);
    } else if (auto* list = qobject_cast<QComboBox*>(c); list != nullptr && list->isEditable()) {
        list->setEditText(t);
    } else if (auto* box = qobject_cast<QGroupBox*>(c)) {
        box->setTitle(t);
    } else {
        report_name_problem(to_utf8(window_->objectName()), name, no_text);
    }
}

// Qt takes a tooltip that looks like markup as rich text: the text is
// escaped and marked as rich text, so that it always shows as it is.
std::string Window::tooltip(std::string_view name) const {
    QWidget* c = control(name);
    if (c == nullptr || c->toolTip().isEmpty()) {
        return {};
    }
    QTextDocument document;
    // Parsing the stored HTML undoes the paragraphs and escaping that set_tooltip added, so a
    // tooltip set as "a\nb" reads back as "a\nb".
    document.setHtml(c->toolTip());
    return to_utf8(document.toPlainText());
}

void Window::set_tooltip(std::string_view name, std::string_view text) const {
    if (QWidget* c = control(name)) {
        // Screen readers take the tooltip as the description, markup and
        // all, unless the control has a description of its own. They say
        // the name first: a first line that is the control's own text (its
        // name) is not said again.
        QString description = to_qstring(text);
        // With a button text "Save" and tooltip "Save\nWrites the file", the description becomes
        // "Writes the file"; a tooltip of just "Save" gives an empty description.
        if (const QString own = own_text(c); !own.isEmpty()) {
            if (description == own) {
                description.clear();
            } else if (description.startsWith(own + u'\n')) {
                description.remove(0, own.size() + 1);
            }
        }
        c->setAccessibleDescription(description);
        // Each line its own left-to-right paragraph, so that no character of
        // one line can turn the order of another around.
        QString html;
        // An empty text leaves html empty and clears the tooltip; splitting an empty string would
        // instead yield one empty paragraph.
        if (!text.empty()) {
            for (const QString& line : to_qstring(text).split(QLatin1Char('\n'))) {
                html += QStringLiteral("<p dir=\"ltr\" style=\"margin-top:0; margin-bottom:0; "
                                       "white-space:pre-wrap\">") +
                        line.toHtmlEscaped() + QStringLiteral("</p>");
            }
        }
        c->setToolTip(html);
    }
}

bool Window::visible_setting(std::string_view name) const {
    QWidget* c = control(name);
    // isHidden reports the widget's own setting, unlike isVisible, which is also false while an
    // ancestor is hidden.
    return c != nullptr && !c->isHidden();
}

void Window::set_visible(std::string_view name, bool on) const {
    if (QWidget* c = control(name)) {
        c->setVisible(on);
    }
}

int Window::selection(std::string_view name) const {
    auto* list = control_of_kind<QComboBox>(name, not_a_list);
    return list != nullptr ? list->currentIndex() : -1;
}

void Window::set_selection(std::string_view name, int index) const {
    if (auto* list = control_of_kind<QComboBox>(name, not_a_list)) {
        // An index outside 0..count-1, e.g. 5 in a three-item list, clears the selection with -1.
        list->setCurrentIndex(index >= 0 && index < list->count() ? index : -1);
    }
}

int Window::current_page(std::string_view name) const {
    auto* tabs = control_of_kind<QTabWidget>(name, not_tabs);
    return tabs != nullptr ? tabs->currentIndex() : -1;
}

void Window::set_current_page(std::string_view name, int index) const {
    if (auto* tabs = control_of_kind<QTabWidget>(name, not_tabs)) {
        tabs->setCurrentIndex(index);
    }
}

void message_box(std::string_view text, int buttons, std::string_view title, QWidget* owner) {
    QMessageBox box(QMessageBox::NoIcon, to_qstring(title), to_qstring(text), QMessageBox::NoButton,
                    owner);
    box.setObjectName(to_qstring(names::message_box));
    // Only the value 1 adds Cancel; every other value, negative ones included, gives OK alone. The
    // exec result is discarded, so the caller cannot tell which button was pressed.
    switch (buttons) {
    case 1:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    default:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    }
    // The box blocks input to every window of the program, not just the owner, while exec runs a
    // nested event loop until it closes.
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

int run_event_loop() {
    // A QApplication must already exist.
    return QApplication::exec();
}

} // namespace quorvex
