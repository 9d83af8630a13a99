#include "app/desktop/copy_menu.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>

namespace quorvex {

namespace {

// An item as Qt's text controls name it: Qt's translated text, then the
// standard shortcut after a tab.
QString item_text(const char* source, QKeySequence::StandardKey key) {
    QString text = QCoreApplication::translate("QWidgetTextControl", source);
    const QString shortcut = QKeySequence(key).toString(QKeySequence::NativeText);
    if (!shortcut.isEmpty()) {
        text += u'\t' + shortcut;
    }
    return text;
}

// Qt 6.4's labels offer a context menu only for links; this one shows the
// menu that later Qt versions give selectable text.
class CopyMenu : public QObject {
public:
    explicit CopyMenu(QLabel* label) : QObject(label), label_(label) {}

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::ContextMenu) {
            return false;
        }
        if (label_->text().isEmpty()) {
            return true;
        }
        constexpr Qt::TextInteractionFlags selectable =
            Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard;
        if ((label_->textInteractionFlags() & selectable) != selectable) {
            label_->setTextInteractionFlags(label_->textInteractionFlags() | selectable);
        }
        auto* menu = new QMenu(label_);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        QAction* copy = menu->addAction(item_text("&Copy", QKeySequence::Copy), label_, [this] {
            QApplication::clipboard()->setText(label_->selectedText());
        });
        copy->setObjectName(QStringLiteral("edit-copy"));
        copy->setEnabled(label_->hasSelectedText());
        menu->addSeparator();
        QAction* all =
            menu->addAction(item_text("Select All", QKeySequence::SelectAll), label_, [this] {
                label_->setSelection(0, static_cast<int>(label_->text().size()));
            });
        all->setObjectName(QStringLiteral("select-all"));
        menu->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    }

private:
    QLabel* label_;
};

} // namespace

void offer_copy_menu(QLabel* label) {
    label->installEventFilter(new CopyMenu(label));
}

} // namespace quorvex
