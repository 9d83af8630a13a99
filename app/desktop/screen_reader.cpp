#include "app/desktop/screen_reader.h"

#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QPointer>

namespace quorvex {

namespace {

constexpr char caption_property[] = "quorvexResultCaption";

QAccessible::UpdateHandler earlier_handler = nullptr;
// The widget whose focus was told last, and the one told early whose own
// focus event from Qt is still to come.
QPointer<QObject> focus_told;
QPointer<QObject> told_early;

// To Qt's AT-SPI bridge (or a handler installed before this one).
void pass_on(QAccessibleEvent* event);

void on_update(QAccessibleEvent* event) {
    QObject* object = event->object();
    if (object == nullptr && event->accessibleInterface() != nullptr) {
        object = event->accessibleInterface()->object();
    }
    switch (event->type()) {
    case QAccessible::Focus:
        if (object != nullptr && object == told_early) {
            told_early = nullptr;
            return;
        }
        told_early = nullptr;
        focus_told = object;
        break;
    case QAccessible::TextCaretMoved:
    case QAccessible::TextSelectionChanged: {
        auto* widget = qobject_cast<QWidget*>(object);
        if (widget != nullptr && widget->hasFocus() && object != focus_told) {
            focus_told = object;
            told_early = object;
            QAccessibleEvent focus(object, QAccessible::Focus);
            pass_on(&focus);
        }
        break;
    }
    case QAccessible::TableModelChanged:
        // Qt has already told the table; the bridge does nothing with it,
        // and telling the table again would move its cached rows twice.
        return;
    default:
        break;
    }
    pass_on(event);
}

void pass_on(QAccessibleEvent* event) {
    if (earlier_handler != nullptr) {
        earlier_handler(event);
        return;
    }
    // Without a handler Qt hands the event to the platform's bridge.
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(on_update);
}

} // namespace

void tell_focus_before_caret() {
    [[maybe_unused]] static const bool installed = [] {
        earlier_handler = QAccessible::installUpdateHandler(on_update);
        return true;
    }();
}

void describe_by_current_item(QComboBox* list) {
    list->setAccessibleDescription(list->currentText());
    QObject::connect(list, &QComboBox::currentTextChanged, list,
                     [list](const QString& text) { list->setAccessibleDescription(text); });
}

void caption_results(QLabel* line) {
    line->setProperty(caption_property, line->text());
    line->setAccessibleName(line->text());
}

void result_given(QLabel* line) {
    const QString caption = line->property(caption_property).toString();
    if (caption.isEmpty()) {
        return;
    }
    const QString text = line->text();
    line->setAccessibleName(text.isEmpty() || text == caption ? caption : caption + u' ' + text);
}

QString spoken_formula(const QString& text) {
    QStringList lines;
    for (QString line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        line.replace(QStringLiteral(" x "), QStringLiteral(" 乘 "));
        line.replace(QStringLiteral("）* "), QStringLiteral("） 乘 "));
        line.replace(QStringLiteral(" * "), QStringLiteral(" 乘 "));
        lines << line;
    }
    return lines.join(u' ');
}

} // namespace quorvex
