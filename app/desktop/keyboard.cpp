/*
 * Adds keyboard and accessibility behaviour through event-filter objects parented to the widget
 * they watch, so each is deleted with it. EnterPresses makes Return and keypad Enter click a push
 * button. KeyPresses makes Return, Enter or Space run a callback on a label and underlines the
 * label while it has focus. The first make_key_pressable call registers an accessibility factory:
 * a label with a KeyPresses child gets a link interface whose press action reaches the same
 * callback through presses_of. Labels become selectable lazily, either when first given non-empty
 * text (marked by a dynamic property) or when first shown.
 */
#include "app/desktop/keyboard.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace quorvex {

namespace {

// Dynamic property checked by text_given; it is cleared once the label becomes selectable, so that
// step runs once.
constexpr char selectable_mark[] = "quorvex_selectable_once_given_text";

bool is_enter(const QKeyEvent* key) {
    // Keypad Enter carries the keypad modifier, so it is masked out; Shift, Ctrl or any other
    // modifier makes the key not count.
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
                // The key is consumed even when auto-repeated or when the button is disabled, so
                // Enter never travels on to parent widgets; only a fresh press on an enabled
                // button clicks.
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
            // Space counts only with no modifier at all, unlike Enter, which tolerates the keypad
            // modifier.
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
            // Focus is shown by underlining; the filter returns false, so Qt still handles the
            // focus change itself.
            font.setUnderline(event->type() == QEvent::FocusIn);
            control_->setFont(font);
            break;
        }
        default:
            break;
        }
        return false;
    }

    void press() const { press_(); }

private:
    QWidget* control_;
    std::function<void()> press_;
};

// Finds the control's KeyPresses among its children, since make_key_pressable parents the filter
// to the control; nullptr for a label never made pressable.
const KeyPresses* presses_of(const QObject* control) {
    for (const QObject* child : control->children()) {
        if (const auto* presses = dynamic_cast<const KeyPresses*>(child)) {
            return presses;
        }
    }
    return nullptr;
}

// A label that reacts to presses, as assistive technology sees it: a link
// with a press action that does what Return and Space do.
class PressableLabelAccessible : public QAccessibleWidget {
public:
    explicit PressableLabelAccessible(QLabel* label)
        : QAccessibleWidget(label, QAccessible::Link) {}

    // The description is only the one given: Qt would fall back to the
    // tooltip, markup and all, and say the name again.
    QString text(QAccessible::Text t) const override {
        // With no accessible name set, the label's visible text serves as its name.
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) {
            return static_cast<QLabel*>(widget())->text();
        }
        if (t == QAccessible::Description) {
            return widget()->accessibleDescription();
        }
        return QAccessibleWidget::text(t);
    }

    QStringList actionNames() const override {
        return QStringList(pressAction()) + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& action) override {
        if (action != pressAction()) {
            QAccessibleWidget::doAction(action);
            return;
        }
        // Only what the keyboard could reach: a shown, enabled label.
        const KeyPresses* presses = presses_of(widget());
        // Same gate as a keyboard press: a hidden or disabled label ignores the action.
        if (presses != nullptr && widget()->isVisible() && widget()->isEnabled()) {
            presses->press();
        }
    }

    QStringList keyBindingsForAction(const QString& action) const override {
        if (action == pressAction()) {
            return {QStringLiteral("Return"), QStringLiteral("Space")};
        }
        return QAccessibleWidget::keyBindingsForAction(action);
    }
};

// Returning nullptr for any other object lets Qt fall back to its other factories and default
// interfaces.
QAccessibleInterface* pressable_label_accessible(const QString&, QObject* object) {
    auto* label = qobject_cast<QLabel*>(object);
    if (label != nullptr && presses_of(label) != nullptr) {
        return new PressableLabelAccessible(label);
    }
    return nullptr;
}

void make_selectable(QLabel* label) {
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // StrongFocus lets both Tab and a click focus the label, which keyboard selection needs.
    label->setFocusPolicy(Qt::StrongFocus);
}

class SelectableOnceShown : public QObject {
public:
    explicit SelectableOnceShown(QLabel* label) : QObject(label), label_(label) {}

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            make_selectable(label_);
            label_->removeEventFilter(this);
            // deleteLater rather than delete, because this object is still inside its own
            // eventFilter.
            deleteLater();
        }
        return false;
    }

private:
    QLabel* label_;
};

} // namespace

void press_buttons_on_enter(QWidget* window) {
    // Recursive, but only buttons that exist at the time of the call get the filter.
    for (auto* button : window->findChildren<QPushButton*>()) {
        button->installEventFilter(new EnterPresses(button));
    }
}

void make_key_pressable(QWidget* control, std::function<void()> press) {
    // The static is initialised once, so the factory is installed only on the first call.
    [[maybe_unused]] static const bool offered = [] {
        QAccessible::installFactory(pressable_label_accessible);
        return true;
    }();
    // TabFocus: reached by Tab only, not by a click.
    control->setFocusPolicy(Qt::TabFocus);
    control->installEventFilter(new KeyPresses(control, std::move(press)));
    // Qt makes a label's interface as soon as its text changes; one made
    // before the label took presses would offer none: it is dropped, and the
    // next one asked for is made anew.
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(control)) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }
}

void selectable_once_given_text(QLabel* label) {
    label->setProperty(selectable_mark, true);
}

void text_given(QLabel* label) {
    // An empty text leaves the mark in place, so a later non-empty text still makes the label
    // selectable.
    if (label->text().isEmpty() || !label->property(selectable_mark).toBool()) {
        return;
    }
    label->setProperty(selectable_mark, QVariant());
    make_selectable(label);
}

void selectable_once_shown(QLabel* label) {
    // A label already shown gets no further Show event until it is hidden and shown again, so it
    // is made selectable at once.
    if (label->isVisible()) {
        make_selectable(label);
        return;
    }
    label->installEventFilter(new SelectableOnceShown(label));
}

} // namespace quorvex
