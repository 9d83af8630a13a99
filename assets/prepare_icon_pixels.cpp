// Build-time tool: decodes the icon's PNGs of the sizes a window is given
// (up to window_icon_largest_size) and writes their pixels as C++ arrays,
// the definition of prepared_icon_pixels() (assets/icon_pixels.h).
//
//   prepare_icon_pixels OUTPUT SIDE PNG [SIDE PNG]...
#include "assets/application_icon.h"

#include <QImage>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Prepared {
    int side;
    QImage image;
};

} // namespace

int main(int argc, char** argv) {
    if (argc < 4 || argc % 2 != 0) {
        std::fprintf(stderr, "usage: %s OUTPUT SIDE PNG [SIDE PNG]...\n", argv[0]);
        return 2;
    }
    std::vector<Prepared> icons;
    for (int i = 2; i + 1 < argc; i += 2) {
        const int side = std::atoi(argv[i]);
        if (side > quorvex::window_icon_largest_size) {
            continue;
        }
        const QImage image = QImage(QString::fromLocal8Bit(argv[i + 1]), "png")
                                 .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (image.isNull() || image.width() != side || image.height() != side) {
            std::fprintf(stderr, "%s: %s is no %dx%d PNG\n", argv[0], argv[i + 1], side, side);
            return 1;
        }
        icons.push_back({side, image});
    }

    std::string text = "// Made by prepare_icon_pixels from the icon's PNGs; do not edit.\n"
                       "#include \"assets/icon_pixels.h\"\n\n"
                       "namespace quorvex {\n\nnamespace {\n\n";
    char value[16];
    for (const Prepared& icon : icons) {
        text += "constexpr std::uint32_t side_" + std::to_string(icon.side) + "[] = {";
        for (int y = 0; y < icon.side; ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(icon.image.constScanLine(y));
            text += "\n   ";
            for (int x = 0; x < icon.side; ++x) {
                std::snprintf(value, sizeof value, " 0x%08x,", static_cast<unsigned>(row[x]));
                text += value;
            }
        }
        text += "\n};\n\n";
    }
    text += "constexpr IconPixels prepared[] = {\n";
    for (const Prepared& icon : icons) {
        const std::string side = std::to_string(icon.side);
        text += "    {" + side + ", side_" + side + "},\n";
    }
    text += "};\n\n} // namespace\n\n"
            "std::span<const IconPixels> prepared_icon_pixels() {\n    return prepared;\n}\n\n"
            "} // namespace quorvex\n";

    std::FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr || std::fwrite(text.data(), 1, text.size(), out) != text.size() ||
        std::fclose(out) != 0) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
