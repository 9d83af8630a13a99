#include "assets/application_icon.h"
#include "assets/icon_pixels.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QSize>
#include <QtGlobal>

#include <cstdlib>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace {

using quorvex::application_icon_sizes;

TEST(ApplicationIcon, EverySizeIsBuiltIn) {
    for (const int size : application_icon_sizes) {
        const QImage image(quorvex::application_icon_path(size));
        ASSERT_FALSE(image.isNull()) << size;
        EXPECT_EQ(image.size(), QSize(size, size));
        EXPECT_TRUE(image.hasAlphaChannel()) << size;
        // Corners are transparent, the middle is opaque.
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << size;
        EXPECT_EQ(qAlpha(image.pixel(size / 2, size / 2)), 255) << size;
    }
}

TEST(ApplicationIcon, OffersEverySize) {
    const QList<QSize> sizes = quorvex::application_icon().availableSizes();
    EXPECT_EQ(sizes.size(), static_cast<qsizetype>(std::size(application_icon_sizes)));
    for (const int size : application_icon_sizes) {
        EXPECT_TRUE(sizes.contains(QSize(size, size))) << size;
    }
}

// A pixmap asked for at `requested` pixels is `side` pixels square: where a
// PNG of that size is built in, exactly that PNG; otherwise the next larger
// one scaled down, which still shows the drawing of assets/quorvex.svg where
// it has large flat areas.
struct PixmapCase {
    int requested;
    int side;
    bool built_in;
};
// Printed by its fields: as bytes, GoogleTest would print its padding too.
void PrintTo(const PixmapCase& c, std::ostream* os) {
    *os << c.requested << " px: " << c.side << (c.built_in ? " px, built in" : " px, scaled");
}

// What the drawing has at a point, in units of the SVG's 256 x 256 view box.
struct Spot {
    int x;
    int y;
    QRgb colour; // qRgba(0, 0, 0, 0): transparent
};

// Outside the rounded tile; the middle of the exposed film frame; the film
// strip between its top edge and the sprocket holes.
constexpr Spot kCorner{2, 2, 0};
constexpr Spot kFrame{128, 128, 0xff142a3d};
constexpr Spot kStrip{128, 40, 0xffeef4f7};

// The colour of the drawn image at a spot, by the pixel whose area covers it.
QRgb at(const QImage& image, const Spot& spot) {
    return image.pixel(spot.x * image.width() / 256, spot.y * image.height() / 256);
}

// Within `tolerance` in each channel: smoothing blurs edges a little, and the
// spots are far enough from them.
testing::AssertionResult near(QRgb actual, QRgb expected, int tolerance) {
    for (const int shift : {0, 8, 16, 24}) {
        if (std::abs(static_cast<int>((actual >> shift) & 0xffU) -
                     static_cast<int>((expected >> shift) & 0xffU)) > tolerance) {
            return testing::AssertionFailure()
                   << std::hex << "#" << actual << " is not near #" << expected;
        }
    }
    return testing::AssertionSuccess();
}

class ApplicationIconPixmap : public testing::TestWithParam<PixmapCase> {};

TEST_P(ApplicationIconPixmap, DrawnAtTheAskedSize) {
    const PixmapCase c = GetParam();
    const QIcon icon = quorvex::application_icon();
    const QSize requested(c.requested, c.requested);
    EXPECT_EQ(icon.actualSize(requested), QSize(c.side, c.side));
    const QImage pixels = icon.pixmap(requested).toImage();
    ASSERT_EQ(pixels.size(), QSize(c.side, c.side));
    if (c.built_in) {
        // Compared premultiplied, as both are drawn.
        EXPECT_EQ(pixels.convertToFormat(QImage::Format_ARGB32_Premultiplied),
                  QImage(quorvex::application_icon_path(c.side))
                      .convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }
    const QImage drawn = pixels.convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(qAlpha(at(drawn, kCorner)), 0);
    EXPECT_EQ(qAlpha(at(drawn, kFrame)), 255);
    // The colours of flat areas 16 units wide or more: a pixel or more from
    // 32 pixels up (below that, edges meet within a pixel).
    if (c.side >= 32) {
        EXPECT_TRUE(near(at(drawn, kFrame), kFrame.colour, 16));
        EXPECT_TRUE(near(at(drawn, kStrip), kStrip.colour, 16));
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, ApplicationIconPixmap,
                         testing::Values(PixmapCase{16, 16, true}, PixmapCase{48, 48, true},
                                         PixmapCase{256, 256, true}, PixmapCase{40, 40, false},
                                         PixmapCase{12, 12, false}, PixmapCase{512, 256, true}),
                         [](const testing::TestParamInfo<PixmapCase>& info) {
                             return "requested_" + std::to_string(info.param.requested);
                         });

TEST(ApplicationIcon, WindowIconListsTheSmallSizesAndDrawsAll) {
    const QIcon icon = quorvex::window_icon();
    QList<QSize> listed;
    for (const int size : application_icon_sizes) {
        if (size <= quorvex::window_icon_largest_size) {
            listed.append(QSize(size, size));
        }
    }
    EXPECT_EQ(icon.availableSizes(), listed);
    EXPECT_EQ(
        icon.pixmap(QSize(256, 256)).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
        QImage(quorvex::application_icon_path(256))
            .convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

// Exactly the sizes a window is given are prepared at build time; the
// pixmaps above show that their pixels are the PNGs' own.
TEST(ApplicationIcon, WindowSizesArePrepared) {
    std::vector<int> window_sizes;
    for (const int size : application_icon_sizes) {
        if (size <= quorvex::window_icon_largest_size) {
            window_sizes.push_back(size);
        }
    }
    std::vector<int> prepared;
    for (const quorvex::IconPixels& icon : quorvex::prepared_icon_pixels()) {
        prepared.push_back(icon.side);
        EXPECT_EQ(icon.argb.size(), static_cast<std::size_t>(icon.side * icon.side)) << icon.side;
    }
    EXPECT_EQ(prepared, window_sizes);
}

TEST(ApplicationIcon, EmptySizeGivesNoPixmap) {
    EXPECT_TRUE(quorvex::application_icon().pixmap(QSize(0, 0)).isNull());
}

} // namespace

int main(int argc, char** argv) {
    // No display needed: the tests only read images.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
