// Windows has no LD_PRELOAD: there the first-paint filter (first_paint.h) comes
// into an unchanged program as a Qt generic plugin, which Qt Gui loads while the
// application object is made when the program is started with
// "-plugin firstpaint" (Qt looks for it in generic/ beside the program).
#include "bench/first_paint.h"

#include <QGenericPlugin>
#include <QString>

class FirstPaintPlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "first_paint_plugin.json")

public:
    QObject* create(const QString& key, const QString& /*parameters*/) override {
        if (key != QLatin1String("firstpaint")) {
            return nullptr;
        }
        // Qt Gui keeps the object it is given and deletes it with the application.
        auto* filter = new bench::FirstPaint;
        QCoreApplication::instance()->installEventFilter(filter);
        return filter;
    }
};

#include "first_paint_plugin.moc"
