// Window services: what handlers do with windows and their controls, each
// control reached by its design name. Texts cross this boundary as UTF-8.
#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <string>
#include <string_view>

namespace quorvex {

// Texts cross between the program's UTF-8 and Qt's UTF-16 only here.
inline QString to_qstring(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
inline std::string to_utf8(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

class Window {
public:
    explicit Window(QWidget* window = nullptr) : window_(window) {}

    QWidget* widget() const { return window_.data(); }
    bool exists() const { return !window_.isNull(); }

    // The control of that design name. A name the window does not have is
    // reported to the unknown-name handler (below) and gives nullptr; the
    // services then read nothing and change nothing. So does a control of
    // another kind than the service needs.
    QWidget* control(std::string_view name) const;

    // Text of an edit box, label, button, group box or list (the editable
    // list's edit field; a list that is not editable is only read); the
    // window's caption when name is empty.
    std::string text(std::string_view name) const;
    void set_text(std::string_view name, std::string_view text) const;
    std::string caption() const { return text({}); }
    void set_caption(std::string_view text) const { set_text({}, text); }

    // A control's tooltip, shown as plain text; each line (split at '\n') is a paragraph
    // of its own, laid out left to right, so that nothing in one line can reorder
    // another. Screen readers read the same plain text as the control's description.
    std::string tooltip(std::string_view name) const;
    void set_tooltip(std::string_view name, std::string_view text) const;

    // The control's own visible setting, kept across page switches.
    bool visible_setting(std::string_view name) const;
    void set_visible(std::string_view name, bool on) const;

    // Drop-down list: index of the selected item, -1 for none.
    int selection(std::string_view name) const;
    void set_selection(std::string_view name, int index) const;

    // Tab control: index of the current page.
    int current_page(std::string_view name) const;
    void set_current_page(std::string_view name, int index) const;

private:
    template <class T> T* control_of_kind(std::string_view name, std::string_view kind) const;

    QPointer<QWidget> window_;
};

// Called with the window's name, a control's name and what is wrong with it
// whenever a service is asked for a control the window does not have (problem
// `no_such_control`), a service is asked of a control of another kind, or the
// builder meets a mistake in a design (design/check.h). Debug builds stop the
// program with the message (qFatal), as do the tests; release builds log a
// warning. Returns the handler it replaces.
using UnknownNameHandler =
    std::function<void(std::string_view window, std::string_view name, std::string_view problem)>;
inline constexpr std::string_view no_such_control = "is no control of the window";
UnknownNameHandler set_unknown_name_handler(UnknownNameHandler handler);
// Reports through the handler above.
void report_name_problem(std::string_view window, std::string_view name,
                         std::string_view problem = no_such_control);
void fail_on_unknown_name(std::string_view window, std::string_view name, std::string_view problem);
void warn_on_unknown_name(std::string_view window, std::string_view name, std::string_view problem);
// What is reported: window "W": "N" is no control of the window.
std::string unknown_name_message(std::string_view window, std::string_view name,
                                 std::string_view problem = no_such_control);

// Message box with one OK button (buttons 0), no icon, modal for the whole
// program; returns when it is closed.
void message_box(std::string_view text, int buttons = 0, std::string_view title = "信息：",
                 QWidget* owner = nullptr);

// Handles events until no window of the program remains; returns the exit code.
int run_event_loop();

} // namespace quorvex
