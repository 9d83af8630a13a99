#include "assets/application_icon.h"

#include "assets/icon_pixels.h"

#include <QIconEngine>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <map>

namespace quorvex {

namespace {

// The built-in icon. The sizes a window is given come as pixels prepared at
// build time; a larger size is decoded from its built-in PNG only when a
// pixmap of about its size is first asked for.
class ApplicationIconEngine : public QIconEngine {
public:
    // Sizes above `largest_offered` are drawn when asked for, but not listed.
    explicit ApplicationIconEngine(int largest_offered) : largest_offered_(largest_offered) {}

    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override {
        if (size.isEmpty()) {
            return {};
        }
        const int side = built_in_side(std::max(size.width(), size.height()));
        QPixmap image = decoded(side);
        if (image.width() > size.width() || image.height() > size.height()) {
            image = image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        }
        return image;
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        const QPixmap image = pixmap(rect.size(), mode, state);
        const QRect target(QPoint(), image.size());
        painter->drawPixmap(target.translated(rect.center() - target.center()), image);
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        const int side = std::min(
            {built_in_side(std::max(size.width(), size.height())), size.width(), size.height()});
        return size.isEmpty() ? QSize() : QSize(side, side);
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        QList<QSize> sizes;
        for (const int side : application_icon_sizes) {
            if (side <= largest_offered_) {
                sizes.append(QSize(side, side));
            }
        }
        return sizes;
    }

    QIconEngine* clone() const override { return new ApplicationIconEngine(*this); }

    QString key() const override { return QStringLiteral("quorvex-application"); }

private:
    // The smallest built-in size that covers `side`, else the largest.
    static int built_in_side(int side) {
        for (const int s : application_icon_sizes) {
            if (s >= side) {
                return s;
            }
        }
        return std::end(application_icon_sizes)[-1];
    }

    QPixmap decoded(int side) {
        auto [at, added] = decoded_.try_emplace(side);
        if (added) {
            for (const IconPixels& prepared : prepared_icon_pixels()) {
                if (prepared.side == side) {
                    at->second = QPixmap::fromImage(
                        QImage(reinterpret_cast<const uchar*>(prepared.argb.data()), side, side,
                               side * 4, QImage::Format_ARGB32_Premultiplied));
                    return at->second;
                }
            }
            // Named as PNG: no image format plugin is loaded to guess the format.
            QImageReader reader(application_icon_path(side), "png");
            reader.setAutoDetectImageFormat(false);
            at->second = QPixmap::fromImage(reader.read());
        }
        return at->second;
    }

    int largest_offered_;
    std::map<int, QPixmap> decoded_;
};

} // namespace

QString application_icon_path(int size) {
    return QStringLiteral(":/icons/quorvex-%1.png").arg(size);
}

QIcon application_icon() {
    return QIcon(new ApplicationIconEngine(std::end(application_icon_sizes)[-1]));
}

QIcon window_icon() {
    return QIcon(new ApplicationIconEngine(window_icon_largest_size));
}

} // namespace quorvex
