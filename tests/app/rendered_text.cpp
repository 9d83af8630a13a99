/*
 * Measures text and ink as they appear in rendered pixels. read_text crops a logical area of an
 * image to device pixels, counts each colour, takes the most frequent as the background, and takes
 * the colour with the highest contrast_ratio against it as the text; RenderedText::has then
 * searches that same cropped region for an exact colour. ink_of grabs a widget, reuses read_text
 * over the whole widget only to learn its background, and splits the inked columns into runs.
 * dark_palette is independent: a fixed dark palette to render under.
 */
#include "tests/app/rendered_text.h"

#include "app/desktop/text_colours.h"

#include <QWidget>

#include <map>

namespace quorvex::test {

// Compares opaque RGB values, so alpha plays no part; the scan stops at the first matching pixel.
bool RenderedText::has(const QColor& colour) const {
    for (int y = 0; y < region.height(); ++y) {
        for (int x = 0; x < region.width(); ++x) {
            if (region.pixelColor(x, y).rgb() == colour.rgb()) {
                return true;
            }
        }
    }
    return false;
}

RenderedText read_text(const QImage& image, const QRect& area) {
    const qreal ratio = image.devicePixelRatio();
    // Each edge is scaled and rounded on its own: at ratio 2, area (10, 5, 30×12) becomes (20, 10,
    // 60×24).
    const QRect device(QPoint(qRound(area.x() * ratio), qRound(area.y() * ratio)),
                       QSize(qRound(area.width() * ratio), qRound(area.height() * ratio)));
    RenderedText seen;
    // RGB32 gives every pixel the form 0xffRRGGBB, so equal colours count together whatever the
    // source format.
    seen.region = image.copy(device).convertToFormat(QImage::Format_RGB32);
    std::map<QRgb, int> counts;
    for (int y = 0; y < seen.region.height(); ++y) {
        for (int x = 0; x < seen.region.width(); ++x) {
            ++counts[seen.region.pixel(x, y)];
        }
    }
    QRgb most = 0;
    int most_count = -1;
    // The map is ordered by QRgb and only a strictly larger count replaces the leader, so among
    // equally frequent colours the lowest value wins.
    for (const auto& [rgb, count] : counts) {
        if (count > most_count) {
            most = rgb;
            most_count = count;
        }
    }
    seen.background = QColor(most);
    // An empty or one-coloured region keeps text equal to background and contrast at its default
    // 1.0, since a colour must beat the current contrast strictly.
    seen.text = seen.background;
    for (const auto& [rgb, count] : counts) {
        const double ratio_here = contrast_ratio(QColor(rgb), seen.background);
        if (ratio_here > seen.contrast) {
            seen.contrast = ratio_here;
            seen.text = QColor(rgb);
        }
    }
    return seen;
}

Ink ink_of(QWidget* widget) {
    const QImage image = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb background = read_text(image, QRect(QPoint(0, 0), widget->size())).background.rgb();
    Ink ink;
    ink.width = image.width();
    QRect run;
    // For each column, top and bottom become the first and last rows that differ from the
    // background.
    for (int x = 0; x < image.width(); ++x) {
        int top = -1, bottom = -1;
        for (int y = 0; y < image.height(); ++y) {
            if (image.pixel(x, y) != background) {
                top = top < 0 ? y : top;
                bottom = y;
            }
        }
        if (top >= 0) {
            const QRect column(x, top, 1, bottom - top + 1);
            // Inked columns next to each other grow one rectangle spanning their highest top and
            // lowest bottom: inked columns 3 to 5 followed by a blank column 6 give one run
            // covering x 3..5.
            run = run.isNull() ? column : run.united(column);
        } else if (!run.isNull()) {
            ink.runs << run;
            run = {};
        }
    }
    // A run that reaches the right edge never meets a blank column, so it is added here.
    if (!run.isNull()) {
        ink.runs << run;
    }
    return ink;
}

QPalette dark_palette() {
    const QColor window(0x3e, 0x3e, 0x3e);
    const QColor text(0xee, 0xee, 0xec);
    // The seven-colour constructor sets window text, window, light, dark, mid, text and base for
    // every colour group.
    QPalette p(text, window, window.lighter(140), window.darker(150), window.darker(120), text,
               QColor(0x2d, 0x2d, 0x2d));
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::Base, QColor(0x2d, 0x2d, 0x2d));
    p.setColor(QPalette::AlternateBase, QColor(0x35, 0x35, 0x35));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Highlight, QColor(0x15, 0x53, 0x9e));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::ToolTipBase, QColor(0x2d, 0x2d, 0x2d));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, QColor(0x91, 0x91, 0x91));
    // These must follow the calls above: setColor without a group writes every group, so it would
    // overwrite the disabled grey.
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x91, 0x91, 0x91));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x91, 0x91, 0x91));
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x91, 0x91, 0x91));
    return p;
}

} // namespace quorvex::test
