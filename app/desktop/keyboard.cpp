#include "app/desktop/keyboard.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace quorvex {

namespace {

constexpr char selectable_mark[] = "quorvex_selectable_once_given_text";

bool is_enter(const QKeyEvent* key) {
    const Qt::KeyboardModifiers others = key->modifiers() & ~Qt::KeypadModifier;
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
           others == Qt::NoModifier;
}

class EnterPresses : public QObject {
public:
    explicit EnterPresses(QAbstractButton* button) : QObject(button), button_(button) {}

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (is_enter(key)) {
                if (!key->isAutoRepeat() && button_->isEnabled()) {
                    button_->click();
                }
                return true;
            }
        }
        return false;
    }

private:
    QAbstractButton* button_;
};

class KeyPresses : public QObject {
public:
    KeyPresses(QWidget* control, std::function<void()> press)
        : QObject(control), control_(control), press_(std::move(press)) {}

    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyPress: {
            const auto* key = static_cast<QKeyEvent*>(event);
            const bool space = key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier;
            if (is_enter(key) || space) {
                if (!key->isAutoRepeat()) {
                    press_();
                }
                return true;
            }
            break;
        }
        case QEvent::FocusIn:
        case QEvent::FocusOut: {
            QFont font = control_->font();
            font.setUnderline(event->type() == QEvent::FocusIn);
            control_->setFont(font);
            break;
        }
        default:
            break;
        }
        return false;
    }

private:
    QWidget* control_;
    std::function<void()> press_;
};

} // namespace

void press_buttons_on_enter(QWidget* window) {
    for (auto* button : window->findChildren<QPushButton*>()) {
        button->installEventFilter(new EnterPresses(button));
    }
}

void make_key_pressable(QWidget* control, std::function<void()> press) {
    control->setFocusPolicy(Qt::TabFocus);
    control->installEventFilter(new KeyPresses(control, std::move(press)));
}

void selectable_once_given_text(QLabel* label) {
    label->setProperty(selectable_mark, true);
}

void text_given(QLabel* label) {
    if (label->text().isEmpty() || !label->property(selectable_mark).toBool()) {
        return;
    }
    label->setProperty(selectable_mark, QVariant());
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label->setFocusPolicy(Qt::StrongFocus);
}

} // namespace quorvex
