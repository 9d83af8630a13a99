#include "app/ui/window_and_tabs.h"

#include "app/desktop/fixed_frame.h"

#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QStackedWidget>

namespace quorvex {

namespace {
constexpr const char* design_place_property = "quorvexDesignPlace";

// Qt announces a plain top-level widget as a client area ("filler" over
// AT-SPI); a design window is announced as the window it is ("frame").
// The cast fails for a window already being destroyed, which Qt must not
// cache an interface for.
//
// A page of a design tab control is a plain widget too, which AT-SPI gets
// as a filler and Orca passes over: as a panel named by its title it is
// said when the focus moves into it (Ctrl+Tab).
QAccessibleInterface* window_accessible(const QString&, QObject* object) {
    if (auto* window = dynamic_cast<DesignWindow*>(object)) {
        return new QAccessibleWidget(window, QAccessible::Window);
    }
    auto* page = qobject_cast<QWidget*>(object);
    QWidget* stack = page != nullptr ? page->parentWidget() : nullptr;
    if (stack != nullptr && qobject_cast<QStackedWidget*>(stack) != nullptr &&
        dynamic_cast<DesignTabWidget*>(stack->parentWidget()) != nullptr &&
        page->metaObject() == &QWidget::staticMetaObject) {
        return new QAccessibleWidget(page, QAccessible::Grouping);
    }
    return nullptr;
}
} // namespace

DesignWindow::DesignWindow(int client_width, int client_height)
    : QWidget(nullptr, fixed_frame_flags()) {
    [[maybe_unused]] static const bool announced_as_windows = [] {
        QAccessible::installFactory(window_accessible);
        return true;
    }();
    setFixedSize(client_width, client_height);
}

void DesignWindow::keyPressEvent(QKeyEvent* event) {
    // Key presses reach the window only when the focused control did not take them.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void DesignTabWidget::set_design_place(QWidget* control, const QRect& place) {
    control->setProperty(design_place_property, place);
    control->setGeometry(place);
}

void DesignTabWidget::showEvent(QShowEvent* event) {
    QTabWidget::showEvent(event);
    place_controls();
}

void DesignTabWidget::resizeEvent(QResizeEvent* event) {
    QTabWidget::resizeEvent(event);
    place_controls();
}

void DesignTabWidget::place_controls() {
    // Every page fills the stack below the headers; its origin within the tab
    // control is the stack's contents origin.
    const auto* stack = findChild<QStackedWidget*>(QString(), Qt::FindDirectChildrenOnly);
    if (stack == nullptr) {
        return;
    }
    const QPoint origin = stack->geometry().topLeft() + stack->contentsRect().topLeft();
    for (int i = 0; i < count(); ++i) {
        for (auto* control : widget(i)->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            const QVariant place = control->property(design_place_property);
            if (place.isValid()) {
                control->setGeometry(place.toRect().translated(-origin));
            }
        }
    }
}

} // namespace quorvex
