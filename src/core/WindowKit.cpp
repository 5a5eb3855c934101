#include "core/WindowKit.h"

#include "core/AppContext.h"
#include "core/ScreenArea.h"
#include "core/Ui.h"
#include "core/WidgetHelpers.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QTabBar>
#include <QToolButton>

#include <algorithm>
#include <utility>
#include <optional>
#include <vector>

namespace tervo {

namespace {

// Where a control keeps a caption or a tooltip: the dictionary key, or the literal text.
struct CaptionSlot {
    const char* keyProperty;
    const char* textProperty;
};
constexpr CaptionSlot CaptionProperties{"tervoCaptionKey", "tervoCaptionText"};
constexpr CaptionSlot ToolTipProperties{"tervoToolTipKey", "tervoToolTipText"};
constexpr const char* TabCaptionsProperty = "tervoTabCaptions";
// A literal tab caption is stored with this mark in front of its text.
constexpr QChar LiteralMark = QChar(1);

// The number of characters a text box's size hint makes room for (Qt's QLineEdit::sizeHint).
constexpr int LineEditHintCharacters = 17;

// Two controls closer than this still count as side by side rather than overlapping.
constexpr int Tolerance = 2;

void StoreCaption(QObject* o, const CaptionSlot& slot, const Caption& caption) {
    o->setProperty(slot.keyProperty, QVariant());
    o->setProperty(slot.textProperty, QVariant());
    if (caption.isLiteral())
        o->setProperty(slot.textProperty, caption.literal());
    else if (!caption.isNone())
        o->setProperty(slot.keyProperty, caption.key());
}

bool HasCaption(const QObject* o, const CaptionSlot& slot = CaptionProperties) {
    return o->property(slot.keyProperty).isValid() || o->property(slot.textProperty).isValid();
}

// A literal caption, or a key the language holds: a key missing from it leaves the caption shown.
bool CaptionKnown(const AppContext& ctx, const QObject* o, const CaptionSlot& slot = CaptionProperties) {
    if (o->property(slot.textProperty).isValid())
        return true;
    const QVariant key = o->property(slot.keyProperty);
    return key.isValid() && ctx.dict().contains(key.toString());
}

QString CaptionText(const AppContext& ctx, const QObject* o, const CaptionSlot& slot = CaptionProperties) {
    const QVariant literal = o->property(slot.textProperty);
    if (literal.isValid())
        return literal.toString();
    return ctx.text(o->property(slot.keyProperty).toString());
}

void ApplyCaption(const AppContext& ctx, QObject* o) {
    if (auto* tabs = qobject_cast<QTabBar*>(o)) {
        const QStringList captions = tabs->property(TabCaptionsProperty).toStringList();
        for (int i = 0; i < captions.size(); ++i) {
            const QString& c = captions.at(i);
            while (tabs->count() <= i)
                tabs->addTab(QString());
            if (c.startsWith(LiteralMark))
                tabs->setTabText(i, c.mid(1));
            else if (ctx.dict().contains(c))
                tabs->setTabText(i, ctx.text(c));
        }
    }
    if (CaptionKnown(ctx, o, ToolTipProperties)) {
        const QString tip = CaptionText(ctx, o, ToolTipProperties);
        if (auto* action = qobject_cast<QAction*>(o))
            action->setToolTip(tip);
        else if (auto* widget = qobject_cast<QWidget*>(o))
            widget->setToolTip(tip);
    }
    if (!CaptionKnown(ctx, o))
        return;
    const QString text = CaptionText(ctx, o);
    if (auto* button = qobject_cast<QAbstractButton*>(o))
        button->setText(text);
    else if (auto* label = qobject_cast<QLabel*>(o))
        label->setText(text);
    else if (auto* box = qobject_cast<QLineEdit*>(o))
        box->setText(text);
    else if (auto* frame = qobject_cast<QGroupBox*>(o))
        frame->setTitle(text);
    else if (auto* menu = qobject_cast<QMenu*>(o))
        menu->setTitle(text);
    else if (auto* action = qobject_cast<QAction*>(o))
        action->setText(text);
    else if (auto* widget = qobject_cast<QWidget*>(o); widget != nullptr && widget->isWindow())
        widget->setWindowTitle(text);
}

// True when the object is part of the localised root (a window, or a panel inside one): no window
// of its own lies between them. Menus are popup windows but belong to the window that holds them.
bool BelongsTo(const QObject* o, const QWidget* root) {
    for (; o != nullptr; o = o->parent()) {
        if (o == root)
            return true;
        if (o->isWidgetType() && static_cast<const QWidget*>(o)->isWindow() &&
            qobject_cast<const QMenu*>(o) == nullptr)
            return false;
    }
    return false;
}

// True for the plain containers of a designed window: frames, pictures used as panels and pages.
// Their children are the window's controls; the inner parts of Qt's composite widgets are not.
bool IsContainer(const QWidget* w) {
    if (w->layout() != nullptr)
        return false;
    const QMetaObject* type = w->metaObject();
    return qobject_cast<const QGroupBox*>(w) != nullptr || type == &QWidget::staticMetaObject ||
           type == &QFrame::staticMetaObject;
}

// The controls placed directly in a container (not windows of their own, not Qt's inner parts).
std::vector<QWidget*> PlacedChildren(const QWidget* container) {
    std::vector<QWidget*> children;
    for (QObject* o : container->children()) {
        if (!o->isWidgetType())
            continue;
        auto* w = static_cast<QWidget*>(o);
        if (w->isWindow() || w->objectName().startsWith(QLatin1String("qt_")))
            continue;
        children.push_back(w);
    }
    return children;
}

// A button's or label's text as drawn: "&&" shows one ampersand, a single "&" marks the shortcut.
QString DisplayedText(QString text) {
    text.replace(QLatin1String("&&"), QString(QChar(0xE000)));
    text.remove(QLatin1Char('&'));
    text.replace(QChar(0xE000), QLatin1Char('&'));
    return text;
}

int TextWidth(const QWidget* w, const QString& text) {
    int widest = 0;
    for (const QString& line : DisplayedText(text).split(QLatin1Char('\n')))
        widest = std::max(widest, w->fontMetrics().horizontalAdvance(line));
    return widest;
}

QSize PushButtonNeed(const QAbstractButton* b) {
    QSize need = b->sizeHint();
    if (b->text().isEmpty())
        return QSize(std::min(need.width(), b->width()), need.height());
    // The style widens buttons with a short text to a standard width; the text itself needs less.
    const QStyle* style = b->style();
    const int margins =
        2 * (style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, b) +
             style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, b));
    int iconWidth = 0;
    if (!b->icon().isNull())
        iconWidth = b->iconSize().width() + 4;
    need.setWidth(std::min(need.width(), TextWidth(b, b->text()) + iconWidth + margins));
    return need;
}

struct Item {
    QWidget* w;
    QRect was; // geometry before fitting
    QRect now; // geometry after fitting
};

bool RowsOverlap(const QRect& a, const QRect& b) {
    return a.top() < b.top() + b.height() && b.top() < a.top() + a.height();
}
bool ColumnsOverlap(const QRect& a, const QRect& b) {
    return a.left() < b.left() + b.width() && b.left() < a.left() + a.width();
}

// The right and bottom margin a container keeps around its controls.
QSize Margins(const QWidget* container, const std::vector<Item>& items) {
    int right = 0;
    int bottom = 0;
    for (const Item& i : items) {
        right = std::max(right, i.was.left() + i.was.width());
        bottom = std::max(bottom, i.was.top() + i.was.height());
    }
    return QSize(std::max(0, container->width() - right), std::max(0, container->height() - bottom));
}

// Fits the controls of one container and returns the size the container needs for them.
QSize FitContainer(QWidget* container) {
    std::vector<Item> items;
    for (QWidget* w : PlacedChildren(container))
        items.push_back({w, w->geometry(), w->geometry()});
    const QSize margins = Margins(container, items);

    for (Item& i : items) {
        const QSize need = IsContainer(i.w) ? FitContainer(i.w).expandedTo(NeededSize(i.w)) : NeededSize(i.w);
        i.now.setSize(i.was.size().expandedTo(need));
    }
    // Controls that share a place (frames shown one at a time) keep sharing it: each takes the size
    // the largest of them needs.
    for (Item& a : items) {
        for (const Item& b : items) {
            if (a.was == b.was)
                a.now.setSize(a.now.size().expandedTo(b.now.size()));
        }
    }

    // A control moves right by as much as the right edge of any control before it in its row moved,
    // and down by as much as the bottom edge of any control above it in its column moved; so the
    // designed gaps stay. Controls that share a place (frames shown one at a time) move nobody.
    std::vector<Item*> order;
    for (Item& i : items)
        order.push_back(&i);
    std::stable_sort(order.begin(), order.end(), [](const Item* a, const Item* b) { return a->was.left() < b->was.left(); });
    for (Item* a : order) {
        int shift = 0;
        for (const Item* b : order) {
            if (b == a || b->was.left() + b->was.width() > a->was.left() + Tolerance || !RowsOverlap(a->was, b->was))
                continue;
            shift = std::max(shift, (b->now.left() + b->now.width()) - (b->was.left() + b->was.width()));
        }
        a->now.moveLeft(a->was.left() + shift);
    }
    std::stable_sort(order.begin(), order.end(), [](const Item* a, const Item* b) { return a->was.top() < b->was.top(); });
    for (Item* a : order) {
        int shift = 0;
        for (const Item* b : order) {
            if (b == a || b->was.top() + b->was.height() > a->was.top() + Tolerance || !ColumnsOverlap(a->now, b->now))
                continue;
            shift = std::max(shift, (b->now.top() + b->now.height()) - (b->was.top() + b->was.height()));
        }
        a->now.moveTop(a->was.top() + shift);
    }

    QSize need = container->size();
    for (const Item& i : items) {
        if (i.now != i.was)
            i.w->setGeometry(i.now);
        need = need.expandedTo(QSize(i.now.left() + i.now.width() + margins.width(),
                                     i.now.top() + i.now.height() + margins.height()));
    }
    if (container->parentWidget() != nullptr && !container->isWindow())
        container->resize(need);
    return need;
}

// A window too large for the screen shows its controls in a scroll area of these names; the "qt_"
// names keep them out of the window's placed controls.
constexpr const char* ScrollAreaName = "qt_tervo_scroll";
constexpr const char* ScrollContentName = "qt_tervo_content";
// The room a scrolling window keeps, stored on it for fitting it again after a language change.
constexpr const char* ScrollRoomProperty = "tervoScreenRoom";
// What the window manager's title bar and borders take around a window.
constexpr QSize FrameAllowance(16, 40);

QScrollArea* ScrollAreaOf(const QWidget* window) {
    return window->findChild<QScrollArea*>(QLatin1String(ScrollAreaName), Qt::FindDirectChildrenOnly);
}

// The container of a window's controls: the window, or the content of its scroll area.
const QWidget* ContentOf(const QWidget* window) {
    const QScrollArea* scroll = ScrollAreaOf(window);
    return scroll == nullptr ? window : scroll->widget();
}

// Sizes a scrolling window to its content, or to its room where the content is larger; a scroll
// bar that shows takes its width from the room left for the content.
void SizeToRoom(QWidget* window, QScrollArea* scroll) {
    const QSize content = scroll->widget()->size();
    const QSize room = window->property(ScrollRoomProperty).toSize();
    const int bar = scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll);
    int width = content.width();
    int height = content.height();
    const bool vertical = height > room.height();
    if (vertical)
        width += bar;
    if (width > room.width()) {
        height += bar;
        if (!vertical && height > room.height())
            width += bar;
    }
    const QSize size(std::min(width, room.width()), std::min(height, room.height()));
    scroll->setGeometry(QRect(QPoint(0, 0), size));
    if (window->minimumSize() == window->maximumSize())
        window->setFixedSize(size);
    else
        window->resize(size);
}

// A window larger than its screen keeps its controls, as placed, in a scroll area that fills the
// window, and the window shrinks to the screen.
void FitToScreen(AppContext& ctx, QWidget* window) {
    if (!window->isWindow() || window->layout() != nullptr || ScrollAreaOf(window) != nullptr)
        return;
    QSize area = ctx.get<ScreenArea>().stated;
    if (area.isEmpty() && !ctx.ui().scripted() && window->screen() != nullptr)
        area = window->screen()->availableGeometry().size();
    if (area.isEmpty())
        return;
    const QSize room = (area - FrameAllowance).expandedTo(QSize(1, 1));
    if (window->width() <= room.width() && window->height() <= room.height())
        return;
    auto* content = new QWidget;
    content->setObjectName(QLatin1String(ScrollContentName));
    content->resize(window->size());
    for (QWidget* w : PlacedChildren(window)) {
        const bool shown = !w->isHidden();
        w->setParent(content);
        w->setVisible(shown);
    }
    auto* scroll = new QScrollArea(window);
    scroll->setObjectName(QLatin1String(ScrollAreaName));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    window->setProperty(ScrollRoomProperty, room);
    SizeToRoom(window, scroll);
    scroll->setVisible(true);
}

// The anchored controls of one parent: it keeps each one's distances to the parent's right and
// bottom edges, and applies them whenever the parent is resized.
constexpr const char* AnchorKeeperName = "tervoAnchors";

class AnchorKeeper : public QObject {
public:
    explicit AnchorKeeper(QWidget* parent) : QObject(parent), parent_(parent) {
        setObjectName(QLatin1String(AnchorKeeperName));
        parent->installEventFilter(this);
    }

    static AnchorKeeper* of(QWidget* parent) {
        for (QObject* o : parent->findChildren<QObject*>(QLatin1String(AnchorKeeperName), Qt::FindDirectChildrenOnly))
            if (auto* keeper = dynamic_cast<AnchorKeeper*>(o))
                return keeper;
        return new AnchorKeeper(parent);
    }

    void add(QWidget* control, int anchors) {
        std::erase_if(entries_, [control](const Entry& e) { return e.control == control; });
        entries_.push_back({control, anchors, {}});
        record(entries_.back());
    }
    // Takes the distances from the layout as it stands.
    void recordAll() {
        for (Entry& e : entries_)
            record(e);
    }
    // While held (the layout is being fitted) a resize moves nothing.
    void hold(bool on) { held_ = on; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parent_ && event->type() == QEvent::Resize && !held_)
            apply();
        return false;
    }

private:
    struct Entry {
        QPointer<QWidget> control;
        int anchors = Anchor::None;
        QSize gap; // to the parent's right and bottom edges
    };

    // A control moved out of the parent (into a scroll area's content) follows it no more.
    bool follows(const Entry& e) const { return e.control != nullptr && e.control->parentWidget() == parent_; }

    void record(Entry& e) const {
        if (!follows(e))
            return;
        const QRect r = e.control->geometry();
        e.gap = QSize(parent_->width() - (r.x() + r.width()), parent_->height() - (r.y() + r.height()));
    }

    void apply() const {
        for (const Entry& e : entries_) {
            if (!follows(e))
                continue;
            QRect r = e.control->geometry();
            const int right = parent_->width() - e.gap.width();
            const int bottom = parent_->height() - e.gap.height();
            if ((e.anchors & Anchor::Width) != 0)
                r.setWidth(std::max(0, right - r.x()));
            else if ((e.anchors & Anchor::Right) != 0)
                r.moveLeft(right - r.width());
            if ((e.anchors & Anchor::Height) != 0)
                r.setHeight(std::max(0, bottom - r.y()));
            else if ((e.anchors & Anchor::Bottom) != 0)
                r.moveTop(bottom - r.height());
            if (r != e.control->geometry())
                e.control->setGeometry(r);
        }
    }

    QWidget* parent_;
    std::vector<Entry> entries_;
    bool held_ = false;
};

// Holds the anchors of a window while its layout is fitted, then has them keep the fitted layout.
class AnchorsHeld {
public:
    explicit AnchorsHeld(const QWidget* window) {
        for (QObject* o : window->findChildren<QObject*>(QLatin1String(AnchorKeeperName)))
            if (auto* keeper = dynamic_cast<AnchorKeeper*>(o); keeper != nullptr && BelongsTo(o, window))
                keepers_.push_back(keeper);
        for (AnchorKeeper* k : keepers_)
            k->hold(true);
    }
    ~AnchorsHeld() {
        for (const QPointer<AnchorKeeper>& k : keepers_) {
            if (k == nullptr)
                continue;
            k->recordAll();
            k->hold(false);
        }
    }
    AnchorsHeld(const AnchorsHeld&) = delete;
    AnchorsHeld& operator=(const AnchorsHeld&) = delete;

private:
    std::vector<QPointer<AnchorKeeper>> keepers_;
};

} // namespace

void SetAnchors(QWidget* control, int anchors) {
    if (control == nullptr || control->parentWidget() == nullptr)
        return;
    AnchorKeeper::of(control->parentWidget())->add(control, anchors);
}

QString Caption::text(const AppContext& ctx) const {
    return isLiteral_ ? literal_ : ctx.text(key_);
}

void SetCaption(QObject* control, const Caption& caption) {
    StoreCaption(control, CaptionProperties, caption);
}

void SetToolTip(QObject* control, const Caption& tip) {
    StoreCaption(control, ToolTipProperties, tip);
}

void SetTabCaptions(QTabBar* tabs, std::initializer_list<Caption> captions) {
    QStringList stored;
    for (const Caption& c : captions) {
        while (tabs->count() <= stored.size())
            tabs->addTab(QString());
        stored << (c.isLiteral() ? LiteralMark + c.literal() : c.key());
    }
    tabs->setProperty(TabCaptionsProperty, stored);
}

QString ArrayName(const char* name, int index) {
    return QStringLiteral("%1(%2)").arg(QString::fromLatin1(name)).arg(index);
}

void DesignWindow(QWidget* window, const char* name, int widthTwips, int heightTwips, const Caption& title) {
    window->setObjectName(QString::fromLatin1(name));
    window->setFixedSize(Twips(widthTwips), Twips(heightTwips));
    SetCaption(window, title);
    ApplyWindowFont(window);
}

void LocaliseWindow(AppContext& ctx, QWidget* window) {
    ApplyWindowFont(window);
    ApplyCaption(ctx, window);
    for (QObject* o : window->findChildren<QObject*>()) {
        // Windows opened over this one (its dialogs) localise themselves.
        if (!BelongsTo(o, window))
            continue;
        // Menus are windows of their own, so the font does not pass to them by itself.
        if (auto* menu = qobject_cast<QMenu*>(o))
            ApplyWindowFont(menu);
        ApplyCaption(ctx, o);
    }
    FitToTexts(window);
    // A window larger than its screen scrolls; a test states the screen in ScreenArea.
    FitToScreen(ctx, window);
}

void FitToTexts(QWidget* window) {
    if (window->layout() != nullptr)
        return;
    const AnchorsHeld anchors(window);
    if (QScrollArea* scroll = ScrollAreaOf(window)) {
        FitContainer(scroll->widget());
        SizeToRoom(window, scroll);
        return;
    }
    const bool fixed = window->minimumSize() == window->maximumSize();
    const QSize need = FitContainer(window);
    if (need == window->size())
        return;
    if (fixed)
        window->setFixedSize(need);
    else
        window->resize(need);
}

void FitMarkedTexts(QWidget* window, std::initializer_list<QWidget*> marked) {
    std::vector<std::pair<QWidget*, std::optional<QFont>>> fonts;
    for (QWidget* w : marked) {
        if (w == nullptr)
            continue;
        // A control with a font of its own gets it back; the others inherit the window's again.
        fonts.emplace_back(w, w->testAttribute(Qt::WA_SetFont) ? std::optional<QFont>(w->font()) : std::nullopt);
        QFont bold = w->font();
        bold.setBold(true);
        w->setFont(bold);
    }
    FitToTexts(window);
    for (const auto& [w, font] : fonts)
        w->setFont(font.value_or(QFont()));
}

QSize NeededSize(const QWidget* control) {
    const QSize own = control->size();
    if (auto* label = qobject_cast<const QLabel*>(control)) {
        if (label->text().isEmpty())
            return own;
        if (label->wordWrap())
            return QSize(own.width(), label->heightForWidth(own.width()));
        return label->sizeHint();
    }
    if (qobject_cast<const QPushButton*>(control) != nullptr || qobject_cast<const QToolButton*>(control) != nullptr)
        return PushButtonNeed(static_cast<const QAbstractButton*>(control));
    if (auto* button = qobject_cast<const QAbstractButton*>(control))
        return button->text().isEmpty() ? own.boundedTo(button->sizeHint()) : button->sizeHint();
    if (auto* frame = qobject_cast<const QGroupBox*>(control)) {
        if (frame->title().isEmpty())
            return QSize(0, 0);
        // The title is drawn indented from the frame's left edge, with a margin to its right edge.
        const int indent = 2 * frame->fontMetrics().averageCharWidth();
        return QSize(TextWidth(frame, frame->title()) + 2 * indent, frame->fontMetrics().height());
    }
    if (auto* tabs = qobject_cast<const QTabBar*>(control))
        return tabs->count() == 0 ? own : tabs->sizeHint();
    if (auto* box = qobject_cast<const QLineEdit*>(control); box != nullptr && HasCaption(box)) {
        // A text box that shows a caption: the text and the box's own margins, as its size hint has them
        // around the width of its standard number of characters.
        const QFontMetrics fm = box->fontMetrics();
        const int margins =
            box->sizeHint().width() - LineEditHintCharacters * fm.horizontalAdvance(QLatin1Char('x'));
        return QSize(fm.horizontalAdvance(box->text()) + margins, box->minimumSizeHint().height());
    }
    if (qobject_cast<const QComboBox*>(control) != nullptr || qobject_cast<const QLineEdit*>(control) != nullptr ||
        qobject_cast<const QAbstractSpinBox*>(control) != nullptr)
        return control->minimumSizeHint();
    return QSize(0, 0);
}

void EndEdit(QWidget* window) {
    QWidget* holder = QApplication::focusWidget();
    if (window == nullptr || holder == nullptr || !window->isAncestorOf(holder))
        return;
    const QPointer<QWidget> editor(holder);
    holder->clearFocus();
    if (!editor.isNull() && window->focusWidget() == nullptr && editor->isVisible() && editor->isEnabled())
        editor->setFocus(Qt::OtherFocusReason);
}

namespace {

// The window a shortcut acts in: that of the first widget among the receiver and its parents, a
// menu standing for the window that holds it.
QWidget* WindowOfShortcut(QObject* receiver) {
    for (QObject* o = receiver; o != nullptr; o = o->parent()) {
        auto* widget = qobject_cast<QWidget*>(o);
        if (widget == nullptr || qobject_cast<QMenu*>(widget) != nullptr)
            continue;
        return widget->window();
    }
    return nullptr;
}

// Sees every shortcut before its receiver acts on it.
class ShortcutEditEnd : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        if (event->type() == QEvent::Shortcut) {
            if (QWidget* window = WindowOfShortcut(receiver))
                EndEdit(window);
        }
        return false;
    }
};

} // namespace

void EndEditOnShortcuts() {
    // One filter for the application, which owns it.
    static QPointer<QObject> installed;
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || !installed.isNull())
        return;
    installed = new ShortcutEditEnd(app);
    app->installEventFilter(installed);
}

void NoImplicitDefaultButton(QWidget* dialog) {
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        if (BelongsTo(button, dialog))
            button->setAutoDefault(false);
    }
}

QList<LayoutFault> CheckLayout(const QWidget* window) {
    QList<LayoutFault> faults;
    const QString windowName = window->objectName();
    auto check = [&](const QWidget* container, auto& self) -> void {
        if (!IsContainer(container) && container != ContentOf(window))
            return;
        if (container->layout() != nullptr)
            return;
        std::vector<QWidget*> shown;
        for (QWidget* w : PlacedChildren(container)) {
            if (w->isVisibleTo(window))
                shown.push_back(w);
        }
        for (std::size_t i = 0; i < shown.size(); ++i) {
            const QWidget* w = shown[i];
            const QSize need = NeededSize(w);
            if (w->width() < need.width() || w->height() < need.height()) {
                faults.push_back({windowName, w->objectName(),
                                  QStringLiteral("too small for its text: %1x%2, needs %3x%4")
                                      .arg(w->width())
                                      .arg(w->height())
                                      .arg(need.width())
                                      .arg(need.height())});
            }
            if (!container->rect().contains(w->geometry())) {
                faults.push_back({windowName, w->objectName(),
                                  QStringLiteral("reaches outside %1").arg(container->objectName())});
            }
            for (std::size_t j = i + 1; j < shown.size(); ++j) {
                if (w->geometry().intersects(shown[j]->geometry())) {
                    faults.push_back({windowName, w->objectName(),
                                      QStringLiteral("overlaps %1").arg(shown[j]->objectName())});
                }
            }
            self(w, self);
        }
    };
    check(ContentOf(window), check);
    return faults;
}

} // namespace tervo
