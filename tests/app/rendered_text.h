// Reading texts off rendered pixels: the contrast a reader actually gets,
// and a dark palette like the common desktop themes' dark variants.
#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QPalette>
#include <QRect>

class QWidget;

namespace quorvex::test {

struct RenderedText {
    QColor background; // the most frequent colour of the region
    QColor text;       // the pixel that differs most from it
    double contrast = 1.0;
    bool has(const QColor& colour) const;
    QImage region;
};

// `area` in the image's logical coordinates (scaled by its device pixel ratio).
RenderedText read_text(const QImage& image, const QRect& area);

// The ink of a widget as drawn: the rectangles, in device pixels, of the runs
// of adjacent columns that differ from the background (one a glyph, or a dot
// of "…", as long as glyphs do not touch), left to right.
struct Ink {
    QList<QRect> runs;
    int width = 0; // of the image, in device pixels
    int left() const { return runs.isEmpty() ? -1 : runs.front().left(); }
    int right() const { return runs.isEmpty() ? -1 : runs.back().right(); }
};
Ink ink_of(QWidget* widget);

// Window #3E3E3E with light text, as a dark desktop theme gives.
QPalette dark_palette();

} // namespace quorvex::test
