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

#include <iterator>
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

// A pixmap asked for at `requested` pixels comes from the built-in PNG of
// `source` pixels, scaled down to fit when that is larger.
struct PixmapCase {
    int requested;
    int source;
    int side;
};

class ApplicationIconPixmap : public testing::TestWithParam<PixmapCase> {};

TEST_P(ApplicationIconPixmap, ComesFromTheCoveringSize) {
    const PixmapCase c = GetParam();
    const QIcon icon = quorvex::application_icon();
    const QSize requested(c.requested, c.requested);
    EXPECT_EQ(icon.actualSize(requested), QSize(c.side, c.side));
    const QImage drawn =
        icon.pixmap(requested).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    ASSERT_EQ(drawn.size(), QSize(c.side, c.side));
    QImage expected = QImage(quorvex::application_icon_path(c.source))
                          .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (c.source != c.side) {
        expected = expected.scaled(c.side, c.side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    EXPECT_EQ(drawn, expected);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ApplicationIconPixmap,
                         testing::Values(PixmapCase{16, 16, 16}, PixmapCase{48, 48, 48},
                                         PixmapCase{256, 256, 256}, PixmapCase{40, 48, 40},
                                         PixmapCase{12, 16, 12}, PixmapCase{512, 256, 256}),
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
