// The yardstick: the smallest Qt Widgets program, one window with one label.
#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    QLabel label(QStringLiteral("Quorvex"), &window);
    window.resize(376, 280);
    window.show();
    return QApplication::exec();
}
