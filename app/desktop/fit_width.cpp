#include "app/desktop/fit_width.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>

namespace quorvex {

namespace {
constexpr const char* design_size_property = "quorvexDesignPixelSize";
constexpr int smallest_pixel_size = 6;

class RefitOnResize : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize) {
            refit(static_cast<QLabel*>(watched));
        }
        return false;
    }
};
} // namespace

void fit_text_to_width(QLabel* label) {
    label->setProperty(design_size_property, label->font().pixelSize());
    label->installEventFilter(new RefitOnResize(label));
}

void refit(QLabel* label) {
    const QVariant design = label->property(design_size_property);
    if (!design.isValid()) {
        return;
    }
    // One pixel of room on each side for the glyphs' overhang.
    const int room = label->contentsRect().width() - 2;
    QFont font = label->font();
    int size = design.toInt();
    for (; size > smallest_pixel_size; --size) {
        font.setPixelSize(size);
        const QFontMetrics metrics(font);
        if (metrics.boundingRect(label->text()).width() <= room &&
            metrics.horizontalAdvance(label->text()) <= room) {
            break;
        }
    }
    font.setPixelSize(size);
    if (font != label->font()) {
        label->setFont(font);
    }
}

} // namespace quorvex
