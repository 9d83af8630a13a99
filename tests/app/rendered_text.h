// Reading texts off rendered pixels: the contrast a reader actually gets,
// and a dark palette like the common desktop themes' dark variants.
#pragma once

#include <QColor>
#include <QImage>
#include <QPalette>
#include <QRect>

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

// Window #3E3E3E with light text, as a dark desktop theme gives.
QPalette dark_palette();

} // namespace quorvex::test
