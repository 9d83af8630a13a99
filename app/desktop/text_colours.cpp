#include "app/desktop/text_colours.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

#include <algorithm>
#include <cmath>

namespace quorvex {

namespace {

double linear(double channel) {
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

// Contrast aimed at on a dark palette: AA for normal text, with a little
// room for the blending of glyph edges.
constexpr double dark_target = 4.6;

// What a text on a page stands on: styles draw tab pages and panes a little
// lighter than the window, so the red is measured against that.
QColor dark_surface(const QPalette& palette) {
    const QColor window = palette.color(QPalette::Window);
    const QColor button = palette.color(QPalette::Button);
    const QColor lighter =
        relative_luminance(button) > relative_luminance(window) ? button : window;
    return lighter.lighter(125);
}

class RedFollower : public QObject {
public:
    explicit RedFollower(QLabel* label) : QObject(label), label_(label) { apply(); }

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::PaletteChange) {
            apply();
        }
        return false;
    }

private:
    void apply() {
        // The window colour the label inherits: its parent's, since the label
        // itself only sets its text colours.
        const QWidget* parent = label_->parentWidget();
        const QPalette inherited = parent != nullptr ? parent->palette() : label_->palette();
        const QColor red = red_text(inherited);
        if (label_->palette().color(QPalette::WindowText) == red &&
            label_->palette().resolveMask() != 0) {
            return;
        }
        QPalette palette = label_->palette();
        palette.setColor(QPalette::WindowText, red);
        palette.setColor(QPalette::Text, red);
        label_->setPalette(palette);
    }

    QLabel* label_;
};

// The styles that draw some parts in the system's light theme, whatever the
// palette says.
bool draws_its_own_light_theme(const QStyle* style) {
    return style != nullptr && style->name().compare(u"windowsvista", Qt::CaseInsensitive) == 0;
}

class DarkPaletteStyle : public QObject {
public:
    DarkPaletteStyle() : QObject(qApp) { apply(); }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ApplicationPaletteChange && watched == qApp && !applying_) {
            apply();
        }
        return false;
    }

private:
    void apply() {
        applying_ = true;
        const bool dark = is_dark(QApplication::palette());
        if (dark && draws_its_own_light_theme(QApplication::style())) {
            own_theme_ = QApplication::style()->name();
            QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        } else if (!dark && !own_theme_.isEmpty()) {
            QApplication::setStyle(QStyleFactory::create(own_theme_));
            own_theme_.clear();
        }
        applying_ = false;
    }

    QString own_theme_; // the style given way to Fusion, while the palette is dark
    bool applying_ = false;
};

} // namespace

double relative_luminance(const QColor& colour) {
    const QColor c = colour.toRgb();
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

double contrast_ratio(const QColor& a, const QColor& b) {
    const double la = relative_luminance(a);
    const double lb = relative_luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

bool is_dark(const QPalette& palette) {
    return relative_luminance(palette.color(QPalette::Window)) <
           relative_luminance(palette.color(QPalette::WindowText));
}

QColor red_text(const QPalette& palette) {
    const QColor red(attention_red);
    if (!is_dark(palette)) {
        return red;
    }
    const QColor background = dark_surface(palette);
    for (int lift = 0; lift <= 255; ++lift) {
        const QColor lighter(255, lift, lift);
        if (contrast_ratio(lighter, background) >= dark_target) {
            return lighter;
        }
    }
    return palette.color(QPalette::WindowText);
}

void follow_palette_in_red(QLabel* label) {
    label->installEventFilter(new RedFollower(label));
}

void keep_dark_palettes_readable() {
    [[maybe_unused]] static const bool installed = [] {
        qApp->installEventFilter(new DarkPaletteStyle);
        return true;
    }();
}

} // namespace quorvex
