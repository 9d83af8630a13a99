/*
 * Shrinks a one-line label's font until its text fits, and draws the text cut with "…" when even
 * the least size is too wide. The largest and least sizes are stored as properties on the label,
 * so refit can work from the label alone. A FitToWidth filter calls refit on every resize, and on
 * each paint it takes over drawing only when the text still does not fit. Text changes do not
 * reach the filter, so callers refit after each one.
 */
#include "app/desktop/fit_width.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QStyle>

namespace quorvex {

namespace {
// refit treats a label without this property as unmarked and leaves it alone.
constexpr const char* design_size_property = "quorvexDesignPixelSize";
constexpr const char* smallest_size_property = "quorvexSmallestPixelSize";

// Room for the text: one pixel on each side for the glyphs' overhang.
int room_of(const QLabel* label) {
    return label->contentsRect().width() - 2;
}

bool fits(const QFontMetrics& metrics, const QString& text, int room) {
    // Both measures must fit, because a glyph's drawn box can be wider than its advance or the
    // reverse.
    return metrics.boundingRect(text).width() <= room && metrics.horizontalAdvance(text) <= room;
}

class FitToWidth : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* label = static_cast<QLabel*>(watched);
        if (event->type() == QEvent::Resize) {
            refit(label);
        } else if (event->type() == QEvent::Paint) {
            // Returning true stops the label's own paint, so only the cut text is drawn.
            return draw_cut(label);
        }
        return false;
    }

private:
    // Draws a text too wide even at the least size as the label would, cut
    // to what fits and ending with "…"; leaves any other text to the label.
    static bool draw_cut(QLabel* label) {
        const QFontMetrics metrics(label->font());
        const int room = room_of(label);
        if (fits(metrics, label->text(), room)) {
            return false;
        }
        QPainter painter(label);
        painter.setFont(label->font());
        label->style()->drawItemText(
            &painter, label->contentsRect().adjusted(1, 0, -1, 0),
            static_cast<int>(label->alignment()), label->palette(), label->isEnabled(),
            metrics.elidedText(label->text(), Qt::ElideRight, room), label->foregroundRole());
        return true;
    }
};
} // namespace

void fit_text_to_width(QLabel* label, int smallest) {
    label->setProperty(design_size_property, label->font().pixelSize());
    label->setProperty(smallest_size_property, smallest);
    label->installEventFilter(new FitToWidth(label));
}

void refit(QLabel* label) {
    const QVariant design = label->property(design_size_property);
    if (!design.isValid()) {
        return;
    }
    const int smallest = label->property(smallest_size_property).toInt();
    const int room = room_of(label);
    QFont font = label->font();
    int size = design.toInt();
    // Tries sizes from the largest down and stops at the first that fits. With 21 and 10, if
    // nothing fits through 11, the loop ends at 10 untested, and painting then cuts the text.
    for (; size > smallest; --size) {
        font.setPixelSize(size);
        if (fits(QFontMetrics(font), label->text(), room)) {
            break;
        }
    }
    font.setPixelSize(size);
    // The font is set only when the size changed, so an unchanged fit leaves the label as it is.
    if (font != label->font()) {
        label->setFont(font);
    }
}

} // namespace quorvex
