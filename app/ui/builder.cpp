#include "app/ui/builder.h"

#include "app/design/check.h"
#include "app/design/design.h"
#include "app/desktop/copy_menu.h"
#include "app/desktop/fit_width.h"
#include "app/desktop/frame_geometry.h"
#include "app/desktop/keyboard.h"
#include "app/desktop/screen_reader.h"
#include "app/desktop/text_colours.h"
#include "app/ui/entry_modes.h"
#include "app/ui/window_and_tabs.h"
#include "picture/jpeg_decode.h"

#include <QComboBox>
#include <QCompleter>
#include <QEventLoop>
#include <QFontDatabase>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabBar>

#include <map>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvex {

namespace {

QRect rect_of(const Place& p) {
    return {p.x, p.y, p.width, p.height};
}

// A font of the first of `families` the system has, else the default family.
// Families the system lacks are left out: matching a missing family is what
// costs the most time at start-up.
QFont pixel_font(const QStringList& families, int pixels, bool bold) {
    static const QStringList installed = QFontDatabase::families();
    QFont font;
    for (const QString& family : families) {
        if (installed.contains(family, Qt::CaseInsensitive)) {
            font.setFamily(family);
            break;
        }
    }
    font.setPixelSize(pixels);
    font.setBold(bold);
    // Unhinted: glyph advances come from the outlines' design metrics, without
    // running the hinter over every glyph that is measured, which is most of
    // what laying out the Chinese texts costs at start-up.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

QStringList chinese_ui_families() {
    return {QStringLiteral("Microsoft YaHei"),     QStringLiteral("微软雅黑"),
            QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC"),
            QStringLiteral("Source Han Sans SC"),  QStringLiteral("WenQuanYi Zen Hei")};
}

void apply_look(QLabel* label, Look look) {
    label->setTextFormat(Qt::PlainText);
    switch (look) {
    case Look::Caption:
    case Look::RedCaption:
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        if (look == Look::RedCaption) {
            follow_palette_in_red(label);
        }
        break;
    case Look::Result21:
    case Look::Result19:
        label->setAlignment(Qt::AlignCenter);
        // A result can be selected and copied, with the mouse, the keyboard or
        // its context menu; it comes in the Tab chain after its page's buttons.
        selectable_once_given_text(label);
        offer_copy_menu(label);
        caption_results(label);
        label->setFont(pixel_font({QStringLiteral("微软雅黑"), QStringLiteral("Microsoft YaHei")},
                                  look == Look::Result21 ? 21 : 19, true));
        fit_text_to_width(label);
        break;
    case Look::Notice:
        label->setAlignment(Qt::AlignCenter);
        follow_palette_in_red(label);
        fit_text_to_width(label, readable_pixel_size);
        break;
    case Look::Help:
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setWordWrap(true);
        // In the Tab chain, so that a screen reader reaches the formulas
        // whenever the page is shown; they can be selected and copied too.
        selectable_once_shown(label);
        label->setAccessibleName(spoken_formula(label->text()));
        // Seven lines in 96 pixels: one pixel smaller than the interface
        // font, so the line spacing of common CJK fonts fits the place.
        label->setFont([&] {
            QFont font = label->font();
            font.setPixelSize(11);
            return font;
        }());
        break;
    }
}

// A JPEG image as Qt's image; an empty image when it does not decode.
QImage picture_image(std::span<const unsigned char> jpeg) {
    const std::optional<RgbImage> decoded = decode_jpeg(jpeg);
    if (!decoded) {
        return {};
    }
    return QImage(decoded->rgb.data(), decoded->width, decoded->height, decoded->width * 3,
                  QImage::Format_RGB888)
        .copy();
}

// An editable list takes typed text without inserting it; text that is no
// item leaves no item selected, an item's exact text selects that item.
void make_editable(QComboBox* list) {
    // A field of its own rather than setEditable(true), which also builds the
    // drop-down's popup at once: the popup is made when the list first opens.
    // The field comes with a bare completer, so that the list does not build
    // its default one over the items; typed text is never completed, and
    // setCompleter(nullptr) deletes it.
    auto* field = new QLineEdit(list);
    field->setPalette(list->palette());
    field->setCompleter(new QCompleter(field));
    list->setLineEdit(field);
    list->setCompleter(nullptr);
    list->setInsertPolicy(QComboBox::NoInsert);
    QObject::connect(list->lineEdit(), &QLineEdit::textEdited, list, [list](const QString& typed) {
        const int match = list->findText(typed, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (match == list->currentIndex()) {
            return;
        }
        QLineEdit* field = list->lineEdit();
        const int cursor = field->cursorPosition();
        const QSignalBlocker quiet(field);
        list->setCurrentIndex(match);
        if (field->text() != typed) {
            field->setText(typed);
        }
        field->setCursorPosition(cursor);
    });
}

QWidget* make_control(const ControlDesign& c, QWidget* parent) {
    switch (c.kind) {
    case ControlKind::TabControl: {
        auto* tabs = new DesignTabWidget(parent);
        tabs->tabBar()->setFont(
            pixel_font({QStringLiteral("SimSun"), QStringLiteral("宋体")}, 12, false));
        for (std::string_view title : c.items) {
            auto* page = new QWidget;
            tabs->addTab(page, to_qstring(title));
            // A screen reader names the page the focus moves into by its
            // title. Named only once in the tab control, which makes the
            // page's interface a panel (window_and_tabs).
            page->setAccessibleName(to_qstring(title));
        }
        return tabs;
    }
    case ControlKind::Label: {
        auto* label = new QLabel(to_qstring(c.text), parent);
        apply_look(label, c.look);
        return label;
    }
    case ControlKind::EditBox: {
        auto* edit = new QLineEdit(parent);
        edit->setAlignment(Qt::AlignCenter);
        set_entry_mode(edit, c.entry);
        return edit;
    }
    case ControlKind::DropDown: {
        auto* list = new QComboBox(parent);
        for (std::string_view item : c.items) {
            list->addItem(to_qstring(item));
        }
        if (c.editable) {
            make_editable(list);
        }
        list->setCurrentIndex(c.selected);
        describe_by_current_item(list);
        return list;
    }
    case ControlKind::Button:
        return new QPushButton(to_qstring(c.text), parent);
    case ControlKind::GroupBox: {
        auto* box = new QGroupBox(to_qstring(c.text), parent);
        box->setAlignment(Qt::AlignLeft);
        return box;
    }
    case ControlKind::PictureBox: {
        auto* picture = new QLabel(parent);
        picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        picture->setFrameShape(QFrame::NoFrame);
        picture->setScaledContents(false);
        if (c.picture != nullptr) {
            picture->setPixmap(QPixmap::fromImage(picture_image(c.picture())));
        }
        picture->setAccessibleDescription(to_qstring(c.text));
        return picture;
    }
    }
    return nullptr;
}

// A caption as a spoken name: "* 时长：" is read as "时长".
QString spoken(QString caption) {
    caption = caption.trimmed();
    if (caption.startsWith(u'*')) {
        caption = caption.mid(1).trimmed();
    }
    while (caption.endsWith(u'：') || caption.endsWith(u':')) {
        caption.chop(1);
    }
    return caption;
}

// Whether a caption says just `name`, with a colon after it.
bool reads_as(QString caption, const QString& name) {
    caption = caption.trimmed();
    while (caption.endsWith(u'：') || caption.endsWith(u':')) {
        caption.chop(1);
    }
    return caption == name;
}

// The controls built so far, by design name: a name declared twice keeps its
// first control, as the window services find it.
using Built = std::map<std::string_view, QWidget*>;

template <class T = QWidget> T* built(const Built& controls, std::string_view name) {
    const auto it = controls.find(name);
    return it != controls.end() ? qobject_cast<T*>(it->second) : nullptr;
}

// Qt's AT-SPI bridge (Linux) names a list by its current item and says what
// the list is only through the labels whose buddy it is. A list whose caption
// labels another control (the box beside it) gets a label of its own, never
// shown, that carries its spoken name.
void name_list_for_at_spi(QComboBox* list, const QLabel* caption, const QString& name) {
    if (caption == nullptr || caption->buddy() != list) {
        auto* label = new QLabel(name, list->parentWidget());
        label->setTextFormat(Qt::PlainText);
        label->setBuddy(list);
        label->hide();
    }
    if (QLineEdit* field = list->lineEdit()) {
        field->setAccessibleName(name); // the editable list's field has the focus
    }
}

// Links the design lets through unchecked were reported by design_mistakes().
void link_captions(const Built& controls, const std::vector<CaptionLink>& links) {
    for (const CaptionLink& link : links) {
        QWidget* control = built(controls, link.control);
        auto* caption = built<QLabel>(controls, link.caption);
        if (control == nullptr || (caption == nullptr && link.spoken_name.empty())) {
            continue;
        }
        QString name;
        if (!link.spoken_name.empty()) {
            name = to_qstring(link.spoken_name);
        } else {
            name = spoken(caption->text());
            if (auto* unit = built<QLabel>(controls, link.unit)) {
                name += u' ' + unit->text();
            }
        }
        // A caption is the label of the first control it names when it reads
        // as that name: Orca says the label rather than the name, and "时长："
        // alone would not tell the hours box, nor "* 时长：" be read well.
        if (caption != nullptr && caption->buddy() == nullptr && reads_as(caption->text(), name)) {
            caption->setBuddy(control);
        }
        control->setAccessibleName(name);
        if (auto* list = qobject_cast<QComboBox*>(control)) {
            name_list_for_at_spi(list, caption, name);
        }
    }
}

class PressFilter : public QObject {
public:
    PressFilter(QWidget* control, Window window, std::function<void(Window, MousePress)> handler)
        : QObject(control), window_(std::move(window)), handler_(std::move(handler)) {}

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress) {
            const auto* press = static_cast<QMouseEvent*>(event);
            if (press->button() == Qt::LeftButton) {
                const Qt::KeyboardModifiers m = press->modifiers();
                const int keys = (m & Qt::ControlModifier ? 1 : 0) |
                                 (m & Qt::ShiftModifier ? 2 : 0) | (m & Qt::AltModifier ? 4 : 0);
                const QPoint at = press->position().toPoint();
                handler_(window_, {at.x(), at.y(), keys});
            }
        }
        return false;
    }

private:
    Window window_;
    std::function<void(Window, MousePress)> handler_;
};

// The help texts come in the Tab chain after the other controls of their
// page, so that a page switch puts the focus on the page's button, not in a
// text (where a caret would show).
void help_texts_last(const WindowDesign& design, const Built& controls) {
    std::map<QWidget*, QWidget*> last_of_page;
    std::vector<std::pair<QWidget*, Qt::FocusPolicy>> not_yet_taking_focus;
    const auto is_help = [](const ControlDesign& c) {
        return c.kind == ControlKind::Label && c.look == Look::Help;
    };
    for (const ControlDesign& c : design.controls) {
        QWidget* w = built(controls, c.name);
        if (w != nullptr && !is_help(c) && (w->focusPolicy() & Qt::TabFocus) != 0) {
            last_of_page[w->parentWidget()] = w;
        }
    }
    for (const ControlDesign& c : design.controls) {
        QWidget* w = built(controls, c.name);
        if (w == nullptr || !is_help(c)) {
            continue;
        }
        if (const auto last = last_of_page.find(w->parentWidget()); last != last_of_page.end()) {
            // Qt orders only controls that take the focus, which a help text
            // does once shown (selectable_once_shown); its place is kept.
            not_yet_taking_focus.emplace_back(w, w->focusPolicy());
            w->setFocusPolicy(Qt::StrongFocus);
            QWidget::setTabOrder(last->second, w);
            last->second = w;
        }
    }
    for (const auto& [w, policy] : not_yet_taking_focus) {
        w->setFocusPolicy(policy);
    }
}

} // namespace

QWidget* build_window(const WindowDesign& design, const Handlers& handlers) {
    tell_focus_before_caret();
    keep_dark_palettes_readable();
    auto* window = new DesignWindow(design.client_width, design.client_height);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setObjectName(to_qstring(design.name));
    window->setWindowTitle(to_qstring(design.caption));
    window->setAccessibleName(to_qstring(design.spoken_name));
    // The designs are laid out for a 12-pixel Chinese interface font: a
    // Chinese family where the system has one (which also spares looking up
    // a fallback for every Chinese text), else the platform's.
    window->setFont(pixel_font(chinese_ui_families(), 12, false));

    for (const DesignMistake& mistake :
         design_mistakes(design, names_of(handlers.clicked), names_of(handlers.pressed))) {
        report_name_problem(design.name, mistake.name, mistake.problem);
    }

    // A control whose container is missing goes on the window itself, one on a
    // page the tab control lacks on the tab control: reported above.
    Built controls;
    for (const ControlDesign& c : design.controls) {
        QWidget* parent = window;
        QWidget* holder = built(controls, c.in.name);
        auto* tabs = dynamic_cast<DesignTabWidget*>(holder);
        if (tabs != nullptr && c.in.page >= 0 && c.in.page < tabs->count()) {
            parent = tabs->widget(c.in.page);
        } else if (holder != nullptr) {
            parent = holder;
        }
        QWidget* control = make_control(c, parent);
        control->setObjectName(to_qstring(c.name));
        if (tabs != nullptr) {
            DesignTabWidget::set_design_place(control, rect_of(c.place));
        } else {
            control->setGeometry(rect_of(c.place));
        }
        controls.emplace(c.name, control);
    }

    link_captions(controls, design.captions);
    help_texts_last(design, controls);

    const Window handle(window);
    for (const auto& binding : handlers.clicked) {
        if (auto* b = built<QAbstractButton>(controls, binding.first)) {
            QObject::connect(b, &QAbstractButton::clicked, b,
                             [handle, handler = binding.second] { handler(handle); });
        }
    }
    for (const auto& binding : handlers.pressed) {
        if (QWidget* control = built(controls, binding.first)) {
            const auto& handler = binding.second;
            control->installEventFilter(new PressFilter(control, handle, handler));
            make_key_pressable(control, [handle, handler, control] {
                const QPoint centre = control->rect().center();
                handler(handle, {centre.x(), centre.y(), 0});
            });
        }
    }
    press_buttons_on_enter(window);
    return window;
}

Window load_window(const WindowDesign& design, const Handlers& handlers) {
    Window window(build_window(design, handlers));
    if (handlers.created) {
        handlers.created(window);
    }
    if (QWidget* w = window.widget()) {
        place_on_primary_screen(w);
        w->show();
        w->activateWindow();
    }
    return window;
}

void load_modal(const WindowDesign& design) {
    QWidget* window = build_window(design);
    window->setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    QObject::connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
    place_on_primary_screen(window);
    window->show();
    window->activateWindow();
    loop.exec(QEventLoop::DialogExec);
}

} // namespace quorvex
