/*
 * Implements a time field, a masked hh:mm:ss line edit with up and down arrows, that a host drives
 * through numbered properties and events. A property call enters through invoke, which checks it
 * against a table and passes it to getProperty or putProperty; a written value is converted to the
 * declared type before it is used. The text in Text1 is the value itself: seconds, minutes and
 * hours are parsed from it on each read, and lastAccepted_ holds the seconds to fall back on when
 * the field is left with an invalid text. Events leave through raiseEvent, and a handler may
 * destroy the control, so code that goes on after an event checks a QPointer first. A PropertyBag
 * carries the stored properties in and out.
 */
#include "spinner/TikloKit.h"

#include "spinner/TimeText.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPalette>
#include <QPointer>
#include <QToolButton>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <iterator>
#include <limits>

namespace tervo::tiklo {

namespace {

constexpr unsigned kReadWrite = AccessRead | AccessWrite;

// A row serves three places: members() lists it, invoke checks its access flags and putProperty
// converts by its type. A new row also needs a case in getProperty, or it reads as an empty value,
// and one in putProperty if it can be written, or writes end in NotAllowed.
struct PropertyRow {
    int id;
    const char* name;
    DispType type;
    unsigned access;
};

// The properties in the order of the interface; the dispatch identifier is the position.
constexpr PropertyRow kProperties[] = {
    {BorderStyle, "BorderStyle", DispType::Enum16, kReadWrite},
    {ForeColor, "ForeColor", DispType::Color, kReadWrite},
    {BackColor, "BackColor", DispType::Color, kReadWrite},
    {Font, "Font", DispType::Font, AccessRead | AccessWriteRef},
    {FontName, "FontName", DispType::Text, kReadWrite},
    {FontSize, "FontSize", DispType::Single, kReadWrite},
    {Enabled, "Enabled", DispType::Flag, kReadWrite},
    {ValueTime, "ValueTime", DispType::Text, kReadWrite},
    {ValueSeconds, "ValueSeconds", DispType::Int32, kReadWrite},
    {Second, "Second", DispType::Int16, kReadWrite},
    {Minute, "Minute", DispType::Int16, kReadWrite},
    {Hour, "Hour", DispType::Int16, kReadWrite},
    {Value, "Value", DispType::Text, kReadWrite},
    {Max, "Max", DispType::Single, kReadWrite},
    {Min, "Min", DispType::Single, kReadWrite},
    {Increment, "Increment", DispType::Single, kReadWrite},
    {Decimals, "Decimals", DispType::Int16, kReadWrite},
    {Alignment, "Alignment", DispType::Enum16, kReadWrite},
    {UpDown_Pos, "UpDown_Pos", DispType::Enum16, kReadWrite},
    {FontBold, "FontBold", DispType::Flag, AccessRead},
    {FontItalic, "FontItalic", DispType::Flag, AccessRead},
    {FontStrikethru, "FontStrikethru", DispType::Flag, AccessRead},
    {FontUnderline, "FontUnderline", DispType::Flag, AccessRead},
};

// Argument places that are not filled in are null, and events() skips them. Four places are enough
// for the mouse events, which have the longest list.
struct EventRow {
    int id;
    const char* name;
    const char* arguments[4];
};

// advise checks an identifier only against the range from Click to Lost, so an event added here
// needs an identifier inside that range.
constexpr EventRow kEvents[] = {
    {Click, "Click", {}},
    {DblClick, "DblClick", {}},
    {KeyDown, "KeyDown", {"KeyCode", "Shift"}},
    {KeyPress, "KeyPress", {"KeyAscii"}},
    {KeyUp, "KeyUp", {"KeyCode", "Shift"}},
    {MouseDown, "MouseDown", {"Button", "Shift", "X", "Y"}},
    {MouseMove, "MouseMove", {"Button", "Shift", "X", "Y"}},
    {MouseUp, "MouseUp", {"Button", "Shift", "X", "Y"}},
    {Change, "Change", {}},
    {UpClick, "UpClick", {}},
    {DownCLick, "DownCLick", {}},
    {UpScroll, "UpScroll", {}},
    {DownScroll, "DownScroll", {}},
    {Lost, "Lost", {}},
};

// The pointer leads into the constant table and stays valid; null means that the identifier is
// unknown.
const PropertyRow* FindProperty(int id) {
    for (const PropertyRow& row : kProperties) {
        if (row.id == id) {
            return &row;
        }
    }
    return nullptr;
}

// The number a value stands for: numbers as they are, texts when they read as a number, an empty
// value as 0.
std::optional<double> NumberOf(const QVariant& v) {
    if (!v.isValid()) {
        return 0.0;
    }
    // Text is read by TextNumber and not by QVariant, so a number written as text is understood
    // the same way here and in writeValue.
    if (v.typeId() == QMetaType::QString) {
        return TextNumber(v.toString());
    }
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? std::optional<double>(d) : std::nullopt;
}

// Converts a value to the declared type of a property.
DispStatus Convert(DispType type, const QVariant& in, QVariant& out) {
    // On failure out is left as it was, so callers must look at the status before they use it.
    switch (type) {
    case DispType::Int16:
    case DispType::Enum16:
    case DispType::Int32: {
        const std::optional<double> n = NumberOf(in);
        if (!n) {
            return DispStatus::TypeMismatch;
        }
        // Under the default rounding mode a half goes to the even neighbour: 2.5 becomes 2 and 3.5
        // becomes 4. The range is checked after rounding, so for a 16-bit type 32767.4 is accepted
        // as 32767 while 32767.5 overflows.
        const double r = std::nearbyint(*n);
        const double lo = type == DispType::Int32 ? std::numeric_limits<qint32>::min() : -32768.0;
        const double hi = type == DispType::Int32 ? std::numeric_limits<qint32>::max() : 32767.0;
        if (!std::isfinite(r) || r < lo || r > hi) {
            return DispStatus::Overflow;
        }
        // The 16-bit types are handed on as int too. putProperty narrows them to qint16, which
        // loses nothing after the range check.
        out = static_cast<int>(r);
        return DispStatus::Ok;
    }
    case DispType::Single: {
        const std::optional<double> n = NumberOf(in);
        if (!n) {
            return DispStatus::TypeMismatch;
        }
        // Checked while the value is still a double, because a number beyond the float range
        // cannot be converted to a meaningful float.
        if (!std::isfinite(*n) || std::fabs(*n) > FLT_MAX) {
            return DispStatus::Overflow;
        }
        out = static_cast<float>(*n);
        return DispStatus::Ok;
    }
    case DispType::Flag: {
        if (in.typeId() == QMetaType::Bool) {
            out = in.toBool();
            return DispStatus::Ok;
        }
        // The words are accepted in any case and with blanks around them. Other text has to read
        // as a number, and then anything but 0 counts as true.
        if (in.typeId() == QMetaType::QString) {
            const QString t = in.toString().trimmed();
            if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 ||
                t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) {
                out = t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
                return DispStatus::Ok;
            }
        }
        const std::optional<double> n = NumberOf(in);
        if (!n) {
            return DispStatus::TypeMismatch;
        }
        out = *n != 0;
        return DispStatus::Ok;
    }
    case DispType::Text:
        if (!in.isValid()) {
            out = QString();
            return DispStatus::Ok;
        }
        // Qt can turn a font into a descriptive string, so a font would pass the conversion test;
        // it is refused by name.
        if (in.typeId() == QMetaType::QFont || !in.canConvert<QString>()) {
            return DispStatus::TypeMismatch;
        }
        out = in.toString();
        return DispStatus::Ok;
    case DispType::Color: {
        const std::optional<double> n = NumberOf(in);
        if (!n) {
            return DispStatus::TypeMismatch;
        }
        // The range covers signed and unsigned 32-bit forms, since a system colour has its top bit
        // set and may arrive as a negative number: -2147483643 becomes 0x80000005.
        const double r = std::nearbyint(*n);
        if (!std::isfinite(r) || r < -2147483648.0 || r > 4294967295.0) {
            return DispStatus::Overflow;
        }
        out = static_cast<uint>(static_cast<quint32>(static_cast<qint64>(r)));
        return DispStatus::Ok;
    }
    case DispType::Font:
        if (in.typeId() != QMetaType::QFont) {
            return DispStatus::TypeMismatch;
        }
        out = in;
        return DispStatus::Ok;
    }
    return DispStatus::TypeMismatch;
}

// A stored value converted to a type, or the default when it does not convert.
QVariant StoredValue(const PropertyBag& bag, const QString& key, DispType type,
                     const QVariant& defaultValue) {
    // A failed conversion leaves out empty, and the second call fills it from the default. The
    // default must therefore itself convert to the type.
    QVariant out;
    if (Convert(type, bag.read(key, defaultValue), out) != DispStatus::Ok) {
        Convert(type, defaultValue, out);
    }
    return out;
}

// A colour value: 0x00BBGGRR, or 0x800000nn for system colour nn, taken from the palette.
QColor ColorOf(quint32 ole, const QPalette& palette) {
    // With the top bit clear the lowest byte is red, so 0x000000FF is pure red.
    if ((ole & 0x80000000u) == 0) {
        return QColor(ole & 0xFF, (ole >> 8) & 0xFF, (ole >> 16) & 0xFF);
    }
    // System colours 0 (scroll bar) to 24 (tooltip background), by the palette role closest to each.
    static constexpr QPalette::ColorRole kSystemRoles[] = {
        QPalette::Mid,
        QPalette::Window,
        QPalette::Highlight,
        QPalette::Mid,
        QPalette::Window,
        QPalette::Base,
        QPalette::Shadow,
        QPalette::WindowText,
        QPalette::Text,
        QPalette::HighlightedText,
        QPalette::Button,
        QPalette::Button,
        QPalette::Mid,
        QPalette::Highlight,
        QPalette::HighlightedText,
        QPalette::Button,
        QPalette::Dark,
        QPalette::PlaceholderText,
        QPalette::ButtonText,
        QPalette::Text,
        QPalette::Light,
        QPalette::Shadow,
        QPalette::Midlight,
        QPalette::ToolTipText,
        QPalette::ToolTipBase,
    };
    // Only the low byte selects the system colour: 0x80000005 gives index 5 and thus the Base
    // role. An index past the table falls back to the window colour.
    const quint32 index = ole & 0xFF;
    const QPalette::ColorRole role = index < std::size(kSystemRoles) ? kSystemRoles[index] : QPalette::Window;
    // The active group is used on purpose of a steady result: the colour does not depend on
    // whether the window is active or the field disabled.
    return palette.color(QPalette::Active, role);
}

// The key code of a key as the host's key events count it (letters and digits by their upper-case
// character, the other keys by their virtual-key number); 0 for a key without one.
int KeyCodeOf(const QKeyEvent* event) {
    const int key = event->key();
    if (key >= Qt::Key_A && key <= Qt::Key_Z) {
        return key;
    }
    if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        // Digits on the keypad have codes of their own: 5 on the keypad gives 101, 5 in the top
        // row gives 53.
        return (event->modifiers() & Qt::KeypadModifier) ? 96 + (key - Qt::Key_0) : key;
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) {
        // The function keys are consecutive on both sides, so F5 gives 116.
        return 112 + (key - Qt::Key_F1);
    }
    struct KeyRow {
        int qt;
        int code;
    };
    // Several Qt keys may share one code: Tab and Backtab both give 9, and the Shift argument
    // tells them apart. Likewise Semicolon and Colon both give 186.
    static constexpr KeyRow kKeys[] = {
        {Qt::Key_Backspace, 8},     {Qt::Key_Tab, 9},         {Qt::Key_Backtab, 9},
        {Qt::Key_Clear, 12},        {Qt::Key_Return, 13},     {Qt::Key_Enter, 13},
        {Qt::Key_Shift, 16},        {Qt::Key_Control, 17},    {Qt::Key_Alt, 18},
        {Qt::Key_Pause, 19},        {Qt::Key_CapsLock, 20},   {Qt::Key_Escape, 27},
        {Qt::Key_Space, 32},        {Qt::Key_PageUp, 33},     {Qt::Key_PageDown, 34},
        {Qt::Key_End, 35},          {Qt::Key_Home, 36},       {Qt::Key_Left, 37},
        {Qt::Key_Up, 38},           {Qt::Key_Right, 39},      {Qt::Key_Down, 40},
        {Qt::Key_Insert, 45},       {Qt::Key_Delete, 46},     {Qt::Key_Asterisk, 106},
        {Qt::Key_Plus, 107},        {Qt::Key_Minus, 109},     {Qt::Key_Period, 190},
        {Qt::Key_Slash, 111},       {Qt::Key_Semicolon, 186}, {Qt::Key_Colon, 186},
        {Qt::Key_Equal, 187},       {Qt::Key_Comma, 188},     {Qt::Key_QuoteLeft, 192},
        {Qt::Key_BracketLeft, 219}, {Qt::Key_Backslash, 220}, {Qt::Key_BracketRight, 221},
        {Qt::Key_Apostrophe, 222},
    };
    for (const KeyRow& row : kKeys) {
        if (row.qt == key) {
            return row.code;
        }
    }
    return 0;
}

// The Shift argument of key and mouse events: 1 Shift, 2 Ctrl, 4 Alt.
int ShiftStateOf(Qt::KeyboardModifiers modifiers) {
    // The flags add up: Ctrl with Shift gives 3.
    return ((modifiers & Qt::ShiftModifier) ? 1 : 0) | ((modifiers & Qt::ControlModifier) ? 2 : 0) |
           ((modifiers & Qt::AltModifier) ? 4 : 0);
}

// The Button argument of mouse events: 1 left, 2 right, 4 middle.
int ButtonStateOf(Qt::MouseButtons buttons) {
    return ((buttons & Qt::LeftButton) ? 1 : 0) | ((buttons & Qt::RightButton) ? 2 : 0) |
           ((buttons & Qt::MiddleButton) ? 4 : 0);
}

// The key a character is typed with, for a character that a KeyPress handler put in place of another.
int QtKeyOf(int character) {
    // The control characters have special Qt keys; for the others Qt uses the upper-case
    // character, so 97 ("a") gives 65, which is Key_A.
    switch (character) {
    case 8:
        return Qt::Key_Backspace;
    case 9:
        return Qt::Key_Tab;
    case 13:
        return Qt::Key_Return;
    case 27:
        return Qt::Key_Escape;
    default:
        return QChar(static_cast<char16_t>(character)).toUpper().unicode();
    }
}

// A single real as text, as the host's number-to-text conversion writes it.
QString NumberText(float value) {
    // Seven digits are about what a float can hold. More would show the noise of the widening to
    // double, for example in 0.1. The decimal sign is that of the system locale.
    return QLocale::system().toString(static_cast<double>(value), 'g', 7);
}

// Pixels of a length in twips.
int Pixels(double twips, double twipsPerPixel) {
    // Rounds to the nearest pixel, halves away from zero. At 96 dpi a pixel is 15 twips, so 285
    // gives 19, 260 gives 17 and -10 gives -1.
    return static_cast<int>(std::lround(twips / twipsPerPixel));
}

} // namespace

UpDown::UpDown(QWidget* parent) : QWidget(parent), up_(new QToolButton(this)), down_(new QToolButton(this)) {
    up_->setObjectName(QStringLiteral("UpButton"));
    down_->setObjectName(QStringLiteral("DownButton"));
    up_->setArrowType(Qt::UpArrow);
    down_->setArrowType(Qt::DownArrow);
    // With auto-repeat a held arrow keeps emitting clicked, so the value runs on. Without a focus
    // policy the arrows leave the focus in the text field; otherwise each press would end the edit
    // and raise Lost.
    for (QToolButton* b : {up_, down_}) {
        b->setAutoRepeat(true);
        b->setFocusPolicy(Qt::NoFocus);
    }
    connect(up_, &QToolButton::clicked, this, &UpDown::UpClick);
    connect(down_, &QToolButton::clicked, this, &UpDown::DownClick);
}

void UpDown::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The lower arrow takes the odd pixel: a height of 21 is split into 10 and 11.
    const int half = height() / 2;
    up_->setGeometry(0, 0, width(), half);
    down_->setGeometry(0, half, width(), height() - half);
}

// Picture1 is the parent of the text field and the arrows and must be initialised before them. The
// frame itself is the outer surface, whose border and mouse events belong to the control.
TikloKit::TikloKit(QWidget* parent)
    : QFrame(parent), Picture1(new QFrame(this)), Text1(new QLineEdit(Picture1)),
      UpDown1(new UpDown(Picture1)) {
    setObjectName(QStringLiteral("TikloKit"));
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Text1->setObjectName(QStringLiteral("Text1"));
    UpDown1->setObjectName(QStringLiteral("UpDown1"));

    // Mouse events on the frame stay there: only the control's own surface raises the mouse events.
    Picture1->setAttribute(Qt::WA_NoMousePropagation);
    Picture1->setFrameStyle(QFrame::NoFrame);
    // Without tracking, Qt would report mouse moves only while a button is held.
    setMouseTracking(true);
    // Focus given to the control goes straight to the text field.
    setFocusProxy(Text1);
    applyBorder();

    // The mask takes six digits and shows "_" in unfilled places. It is set before the text, so
    // that the first text is already laid into it.
    Text1->setInputMask(QStringLiteral("99:99:99;_"));
    Text1->setText(QStringLiteral("00:00:00"));
    // Keys and focus changes reach the inner field and not this widget, so they are picked up by a
    // filter.
    Text1->installEventFilter(this);
    applyColors();

    // textChanged fires for typing, spinning and writes by the host alike, so Change is raised for
    // all of them, but not when the same text is set again.
    connect(Text1, &QLineEdit::textChanged, this, [this] { raiseEvent(Change); });
    connect(UpDown1, &UpDown::UpClick, this, &TikloKit::spinUp);
    connect(UpDown1, &UpDown::DownClick, this, &TikloKit::spinDown);
    layoutControl();
}

QList<DispatchMember> TikloKit::members() const {
    QList<DispatchMember> out;
    for (const PropertyRow& row : kProperties) {
        out.append({row.id, QString::fromLatin1(row.name), row.type, row.access});
    }
    return out;
}

QList<DispatchEvent> TikloKit::events() const {
    QList<DispatchEvent> out;
    for (const EventRow& row : kEvents) {
        DispatchEvent e{row.id, QString::fromLatin1(row.name), {}};
        for (const char* argument : row.arguments) {
            if (argument) {
                e.arguments << QString::fromLatin1(argument);
            }
        }
        out.append(e);
    }
    return out;
}

// An unknown identifier is reported before a refused access. Font takes PutRef and not Put, so a
// plain put of it gives NotAllowed. On a get the value is only written to; on a put it is only
// read.
DispStatus TikloKit::invoke(int dispId, DispKind kind, QVariant& value) {
    const PropertyRow* row = FindProperty(dispId);
    if (!row) {
        return DispStatus::UnknownMember;
    }
    const unsigned needed =
        kind == DispKind::Get ? AccessRead : (kind == DispKind::Put ? AccessWrite : AccessWriteRef);
    if ((row->access & needed) == 0) {
        return DispStatus::NotAllowed;
    }
    if (kind == DispKind::Get) {
        value = getProperty(dispId);
        return DispStatus::Ok;
    }
    return putProperty(dispId, row->type, value);
}

// Part 0 of the text is the hour, 1 the minute and 2 the second. The casts make sure the QVariant
// holds the types that the interface promises, int for whole numbers and uint for colours.
QVariant TikloKit::getProperty(int dispId) const {
    const QFont font = Text1->font();
    switch (dispId) {
    case BorderStyle:
        return int(borderStyle_);
    case ForeColor:
        return uint(foreColor_);
    case BackColor:
        return uint(backColor_);
    case Font:
        return font;
    case FontName:
        return font.family();
    case FontSize:
        return static_cast<float>(font.pointSizeF());
    case Enabled:
        return enabled_;
    // Both give the shown text. They differ in writing: ValueTime sets the text directly, Value
    // goes through the limits in writeValue.
    case ValueTime:
    case Value:
        return text();
    case ValueSeconds:
        return int(ParseSeconds(text()));
    case Second:
        return int(PartValue(text(), 2));
    case Minute:
        return int(PartValue(text(), 1));
    case Hour:
        return int(PartValue(text(), 0));
    case Max:
        return max_;
    case Min:
        return min_;
    case Increment:
        return increment_;
    case Decimals:
        return int(decimals_);
    case Alignment:
        return int(A_Left);
    case UpDown_Pos:
        return int(upDownPos_);
    case FontBold:
        return font.bold();
    case FontItalic:
        return font.italic();
    case FontStrikethru:
        return font.strikeOut();
    case FontUnderline:
        return font.underline();
    default:
        return {};
    }
}

// The conversion runs before the switch, so the cases can rely on the type and range of v and need
// no checks of their own beyond what the control itself refuses.
DispStatus TikloKit::putProperty(int dispId, DispType type, const QVariant& raw) {
    QVariant v;
    DispStatus status = Convert(type, raw, v);
    // Only a wrong type is replaced; a step outside the float range is still refused as Overflow.
    if (status == DispStatus::TypeMismatch && dispId == Increment) {
        v = 1.0f; // a step that is not a number stores 1
        status = DispStatus::Ok;
    }
    if (status != DispStatus::Ok) {
        return status;
    }
    switch (dispId) {
    case BorderStyle:
        borderStyle_ = static_cast<qint16>(v.toInt());
        applyBorder();
        layoutControl();
        break;
    case ForeColor:
        foreColor_ = v.toUInt();
        applyColors();
        break;
    case BackColor:
        backColor_ = v.toUInt();
        applyColors();
        break;
    case Font:
        Text1->setFont(v.value<QFont>());
        break;
    case FontName: {
        QFont font = Text1->font();
        font.setFamily(v.toString());
        Text1->setFont(font);
        break;
    }
    case FontSize: {
        // Qt does not accept a point size of 0 or less, so the call is refused and the font stays.
        if (v.toFloat() <= 0) {
            return DispStatus::InvalidValue;
        }
        QFont font = Text1->font();
        font.setPointSizeF(v.toFloat());
        Text1->setFont(font);
        break;
    }
    case Enabled:
        setControlEnabled(v.toBool());
        break;
    case ValueTime:
        // Set as it is: no validation, and the last accepted value stays.
        return setText(v.toString()) ? DispStatus::Ok : DispStatus::InvalidValue;
    case ValueSeconds:
        showSeconds(v.toInt());
        break;
    case Second:
        writePart(2, static_cast<qint16>(v.toInt()));
        break;
    case Minute:
        writePart(1, static_cast<qint16>(v.toInt()));
        break;
    case Hour:
        writePart(0, static_cast<qint16>(v.toInt()));
        break;
    case Value:
        return writeValue(v.toString());
    // A new limit does not touch the text on show. It takes effect at the next spin or write of
    // Value, and 0 means that there is no limit; the same holds for Min.
    case Max:
        max_ = v.toFloat();
        break;
    case Min:
        min_ = v.toFloat();
        break;
    case Increment:
        increment_ = v.toFloat();
        break;
    case Decimals:
        decimals_ = static_cast<qint16>(v.toInt());
        break;
    case Alignment:
        break; // the text is always left-aligned
    case UpDown_Pos:
        upDownPos_ = static_cast<qint16>(v.toInt());
        layoutControl();
        break;
    default:
        return DispStatus::NotAllowed;
    }
    return DispStatus::Ok;
}

// An empty handler is refused because calling it later would throw. Handlers of one event are kept
// in the order they were added and called in that order.
bool TikloKit::advise(int eventId, ControlEventHandler handler) {
    if (eventId < Click || eventId > Lost || !handler) {
        return false;
    }
    handlers_[eventId].append(std::move(handler));
    return true;
}

void TikloKit::initProperties(const QFont& ambientFont) {
    Text1->setFont(ambientFont);
}

// Each key is converted separately, so a damaged entry falls back to its own default and leaves
// the others intact. The text is set without changing lastAccepted_, and a text that does not fit
// the mask leaves the field as it is.
void TikloKit::readProperties(const PropertyBag& bag) {
    setText(StoredValue(bag, QStringLiteral("Value"), DispType::Text, QStringLiteral("0")).toString());
    backColor_ = StoredValue(bag, QStringLiteral("BackColor"), DispType::Color, kWhite).toUInt();
    foreColor_ = StoredValue(bag, QStringLiteral("ForeColor"), DispType::Color, 0).toUInt();
    applyColors();

    QFont font = Text1->font();
    font.setBold(StoredValue(bag, QStringLiteral("FontBold"), DispType::Flag, false).toBool());
    font.setItalic(StoredValue(bag, QStringLiteral("FontItalic"), DispType::Flag, false).toBool());
    font.setFamily(
        StoredValue(bag, QStringLiteral("FontName"), DispType::Text, QStringLiteral("arial")).toString());
    float size = StoredValue(bag, QStringLiteral("FontSize"), DispType::Single, 8.0f).toFloat();
    // A size that converts but is not positive would be refused by Qt, so it is replaced by the
    // default of 8.
    font.setPointSizeF(size > 0 ? size : 8.0f);
    font.setStrikeOut(StoredValue(bag, QStringLiteral("FontStrikethru"), DispType::Flag, false).toBool());
    font.setUnderline(StoredValue(bag, QStringLiteral("FontUnderline"), DispType::Flag, false).toBool());
    Text1->setFont(font);

    borderStyle_ =
        static_cast<qint16>(StoredValue(bag, QStringLiteral("BorderStyle"), DispType::Enum16, 0).toInt());
    applyBorder();
    max_ = StoredValue(bag, QStringLiteral("Max"), DispType::Single, 0.0f).toFloat();
    min_ = StoredValue(bag, QStringLiteral("Min"), DispType::Single, 0.0f).toFloat();
    increment_ = StoredValue(bag, QStringLiteral("Increment"), DispType::Single, 1.0f).toFloat();
    decimals_ = static_cast<qint16>(StoredValue(bag, QStringLiteral("Decimals"), DispType::Int16, 0).toInt());
    // The stored key is "UpDown Position", not the property name UpDown_Pos; the same spelling is
    // used in writeProperties.
    upDownPos_ =
        static_cast<qint16>(StoredValue(bag, QStringLiteral("UpDown Position"), DispType::Enum16, 0).toInt());
    // Done last because both the border and the side of the arrows change the layout.
    layoutControl();
}

// The bag leaves out a value equal to the default given here, so these defaults must match those
// in readProperties. If one side used size 8 and the other 10, a control saved with size 8 would
// come back with 10.
void TikloKit::writeProperties(PropertyBag& bag) const {
    const QFont font = Text1->font();
    bag.write(QStringLiteral("BorderStyle"), int(borderStyle_), 0);
    bag.write(QStringLiteral("FontName"), font.family(), QStringLiteral("arial"));
    bag.write(QStringLiteral("FontSize"), static_cast<float>(font.pointSizeF()), 8.0f);
    bag.write(QStringLiteral("FontStrikethru"), font.strikeOut(), false);
    bag.write(QStringLiteral("FontUnderline"), font.underline(), false);
    bag.write(QStringLiteral("FontBold"), font.bold(), false);
    bag.write(QStringLiteral("FontItalic"), font.italic(), false);
    bag.write(QStringLiteral("Value"), text(), QStringLiteral("0"));
    bag.write(QStringLiteral("BackColor"), uint(backColor_), kWhite);
    bag.write(QStringLiteral("ForeColor"), uint(foreColor_), 0u);
    // Written for the host's use only; the font comes back through its separate keys.
    bag.write(QStringLiteral("Font"), font, QFont(QStringLiteral("MS Sans Serif")));
    bag.write(QStringLiteral("Max"), max_, 0.0f);
    bag.write(QStringLiteral("Min"), min_, 0.0f);
    bag.write(QStringLiteral("Increment"), increment_, 1.0f);
    bag.write(QStringLiteral("Decimals"), int(decimals_), 0);
    bag.write(QStringLiteral("UpDown Position"), int(upDownPos_), 0);
}

// Room for eight characters, 12 pixels of margin and the arrows, but not less than the minimum
// that resizeEvent enforces: 33 by 19 pixels at 96 dpi. The frame is added on both sides.
QSize TikloKit::sizeHint() const {
    const QFontMetrics fm(Text1->font());
    const int w = fm.horizontalAdvance(QStringLiteral("00:00:00")) + 12 + Pixels(260, twipsPerPixelX());
    const int h = std::max(fm.height() + 8, Pixels(285, twipsPerPixelY()));
    return QSize(std::max(w, Pixels(495, twipsPerPixelX())), h) + QSize(2 * frameWidth(), 2 * frameWidth());
}

QString TikloKit::text() const {
    // The text as the user sees it, with the prompt character in the places not yet filled.
    return Text1->displayText();
}

bool TikloKit::setText(const QString& text) {
    // A text that does not fit the mask is refused and the field keeps what it shows.
    if (!FitsMask(text)) {
        return false;
    }
    Text1->setText(text);
    return true;
}

// lastAccepted_ is stored before the text is set, because setText raises Change and a handler may
// destroy the control; nothing is touched afterwards. The clamp only protects the 32-bit field,
// the text is made from the full number.
void TikloKit::showSeconds(qint64 seconds) {
    lastAccepted_ = static_cast<qint32>(
        std::clamp<qint64>(seconds, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()));
    Text1->setText(SecondsToText(seconds));
}

// The other two parts are taken from the text on show. The result passes through showSeconds, so
// it also becomes the last accepted value.
void TikloKit::writePart(int part, qint16 n) {
    showSeconds(SecondsWithPart(text(), part, n));
}

// Text that does not read as a number is treated as "0". lastAccepted_ is not changed here; a
// value written this way is accepted only when the field is left.
DispStatus TikloKit::writeValue(const QString& x) {
    QString shown = x;
    std::optional<double> n = TextNumber(shown);
    if (!n) {
        shown = QStringLiteral("0");
        n = 0.0;
    }
    // A value below the lower limit is ignored and still reported as Ok: with Min 10, writing 5
    // leaves the field as it was.
    if (min_ != 0 && *n < min_) {
        return DispStatus::Ok;
    }
    bool ok = setText(shown);
    // A value above the upper limit is replaced by the limit: with Max 100, writing 250 ends in
    // the text for 100. The result of this second call alone decides the status.
    if (max_ != 0 && *n > max_) {
        ok = setText(NumberText(max_));
    } else {
        ok = setText(shown);
    }
    return ok ? DispStatus::Ok : DispStatus::InvalidValue;
}

// Enabling or disabling overwrites the background colour, so a host that wants its own must set
// BackColor afterwards. Only the inner widgets are disabled; the control itself stays enabled and
// goes on receiving mouse events.
void TikloKit::setControlEnabled(bool on) {
    enabled_ = on;
    Picture1->setEnabled(on);
    Text1->setEnabled(on);
    UpDown1->setEnabled(on);
    backColor_ = on ? kWhite : kButtonFace;
    applyColors();
}

// System colours are looked up in the application's palette and not in the field's own, whose Base
// and Text roles this method has already replaced. Otherwise 0x80000005, which maps to Base, would
// return the colour set last time.
void TikloKit::applyColors() {
    const QPalette system = QApplication::palette(Text1);
    QPalette palette = Text1->palette();
    palette.setColor(QPalette::Base, ColorOf(backColor_, system));
    palette.setColor(QPalette::Text, ColorOf(foreColor_, system));
    Text1->setPalette(palette);
}

// Any value other than FixedSingle means no frame. The border changes contentsRect, so a layout
// has to follow this call.
void TikloKit::applyBorder() {
    if (borderStyle_ == FixedSingle) {
        setFrameStyle(QFrame::Box | QFrame::Plain);
        setLineWidth(1);
    } else {
        setFrameStyle(QFrame::NoFrame);
    }
}

// 1440 twips make an inch, so 96 dpi gives 15 twips per pixel. The lower bound of 1 avoids a
// division by zero.
double TikloKit::twipsPerPixelX() const {
    return 1440.0 / std::max(1, logicalDpiX());
}

double TikloKit::twipsPerPixelY() const {
    return 1440.0 / std::max(1, logicalDpiY());
}

// Calculates in twips and turns the results into pixels at the end. With 100 inner pixels at 96
// dpi (1500 twips), arrows of 260 twips and P_Right, the text is 1500 - 260 + 40 = 1280 twips or
// 85 pixels wide. The arrows start at 1245 twips, pixel 83, and their 17 pixels end exactly at
// 100.
void TikloKit::layoutControl() {
    const double tx = twipsPerPixelX();
    const double ty = twipsPerPixelY();
    Picture1->setGeometry(contentsRect());
    const double innerWidth = Picture1->contentsRect().width() * tx;
    const double innerHeight = Picture1->contentsRect().height() * ty;
    const double textWidth = innerWidth - upDownWidthTwips_ + 40;
    const double textHeight = innerHeight + 25;
    const double arrowsHeight = innerHeight + 30;
    double textLeft = 0;
    double arrowsLeft = 0;
    if (upDownPos_ == P_Right) {
        textLeft = -10;
        arrowsLeft = textWidth - 35;
    } else if (upDownPos_ == P_Left) {
        // The mirrored case: the text starts at 230 twips, 15 pixels at 96 dpi, and so slightly
        // overlaps the arrows, which begin at pixel 0.
        textLeft = upDownWidthTwips_ - 30;
        arrowsLeft = -5;
    } else {
        // An unknown position leaves both widgets where they are.
        return;
    }
    // Sizes that come out negative on a very small control are taken as 0.
    Text1->setGeometry(Pixels(textLeft, tx), Pixels(-10, ty), std::max(0, Pixels(textWidth, tx)),
                       std::max(0, Pixels(textHeight, ty)));
    upDownWidthTwips_ = 260;
    UpDown1->setGeometry(Pixels(arrowsLeft, tx), Pixels(-10, ty), Pixels(upDownWidthTwips_, tx),
                         std::max(0, Pixels(arrowsHeight, ty)));
}

void TikloKit::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    layoutControl();
    const int minHeight = Pixels(285, twipsPerPixelY());
    const int minWidth = Pixels(495, twipsPerPixelX());
    // The resize causes another resizeEvent, which finds both sides at or above the minimum and
    // ends the recursion. At 96 dpi a control of 20 by 10 pixels grows to 33 by 19.
    if (height() < minHeight || width() < minWidth) {
        resize(std::max(width(), minWidth), std::max(height(), minHeight)); // lays it out again
    }
}

// The arrow raises the value by Increment when an upper limit is set, and by 1 second when there
// is none.
void TikloKit::spinUp() {
    qint64 v = ParseSeconds(text());
    if (max_ != 0) {
        const double next = static_cast<double>(v) + increment_;
        // A step past the limit is dropped, not shortened: with Max 100 and Increment 10, a value
        // of 95 stays, and no event is raised.
        if (next > max_) {
            return;
        }
        v = RoundToInt32(next);
    } else {
        v = v + 1;
    }
    // showSeconds raises Change, and each handler may destroy the control, so its life is checked
    // before every further event.
    QPointer<TikloKit> alive(this);
    showSeconds(v);
    if (alive) {
        raiseEvent(UpClick);
    }
    if (alive) {
        raiseEvent(UpScroll);
    }
}

// Mirrors spinUp with the lower limit. Since 0 means no limit, a Min of 0 does not stop the value
// at zero: from 0 the next step passes -1 on.
void TikloKit::spinDown() {
    qint64 v = ParseSeconds(text());
    if (min_ != 0) {
        const double next = static_cast<double>(v) - increment_;
        if (next < min_) {
            return;
        }
        v = RoundToInt32(next);
    } else {
        v = v - 1;
    }
    QPointer<TikloKit> alive(this);
    showSeconds(v);
    if (alive) {
        raiseEvent(DownCLick);
    }
    if (alive) {
        raiseEvent(DownScroll);
    }
}

// Ends an edit. An invalid text is replaced by the last accepted value, which raises Change, and
// Lost follows in both cases, after the text has its final form.
void TikloKit::validateOnLeave() {
    if (const std::optional<qint32> seconds = ValidSeconds(text())) {
        lastAccepted_ = *seconds; // the text stays as typed
    } else {
        QPointer<TikloKit> alive(this);
        Text1->setText(SecondsToText(lastAccepted_));
        if (!alive) {
            return;
        }
    }
    raiseEvent(Lost);
}

// Returning true keeps an event from the text field. Only a key press can be held back; releases
// and focus changes are watched and then passed on.
bool TikloKit::eventFilter(QObject* watched, QEvent* event) {
    if (watched != Text1) {
        return QFrame::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::KeyPress:
        return onKeyPress(static_cast<QKeyEvent*>(event));
    case QEvent::KeyRelease:
        onKeyRelease(static_cast<QKeyEvent*>(event));
        return false;
    case QEvent::FocusOut: {
        // Focus that moves to another window or a popup comes back to the field unchanged; only a
        // move to another control ends the edit.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            validateOnLeave();
        }
        return false;
    }
    default:
        return false;
    }
}

// Gives the host two chances to step in, first KeyDown with the key code and then KeyPress with
// the character. The result true means that the text field does not get the original event.
bool TikloKit::onKeyPress(QKeyEvent* event) {
    // A replacement sent below runs through this same filter. The flag lets it pass to the field
    // without raising the events a second time.
    if (replayingKey_) {
        return false;
    }
    QPointer<TikloKit> alive(this);
    const int keyCode = KeyCodeOf(event);
    QVariantList down{keyCode, ShiftStateOf(event->modifiers())};
    raiseEvent(KeyDown, down);
    // The text field is gone together with the control, so the event must not travel on.
    if (!alive) {
        return true;
    }
    // A key without a code starts at 0 already, so a 0 after the event says nothing about the
    // host; only a code that was changed to 0 counts as swallowed.
    if (keyCode != 0 && down.value(0).toInt() == 0) {
        return true; // the host swallowed the key
    }
    const QString typed = event->text();
    // Arrow keys and the like carry no character, and Delete may carry 127. They go to the field
    // after KeyDown alone.
    if (typed.size() != 1 || typed.at(0).unicode() == 127) {
        return false; // not a character key
    }
    const int ascii = typed.at(0).unicode();
    QVariantList press{ascii};
    raiseEvent(KeyPress, press);
    if (!alive) {
        return true;
    }
    const int replaced = press.value(0).toInt();
    if (replaced == 0) {
        return true; // the host swallowed the character
    }
    // A number that does not fit a 16-bit character, such as -1, is no replacement, and the typed
    // character goes through. A handler that turns 46 (".") into 48 ("0") makes the field receive
    // a "0".
    if (replaced != ascii && replaced > 0 && replaced <= 0xFFFF) {
        // The host typed another character in its place.
        QKeyEvent other(QEvent::KeyPress, QtKeyOf(replaced), event->modifiers(),
                        QString(QChar(static_cast<char16_t>(replaced))), event->isAutoRepeat(),
                        event->count());
        replayingKey_ = true;
        QCoreApplication::sendEvent(Text1, &other);
        // The replayed key can raise Change and so end the control; the flag is a member and may
        // be reset only if the control still exists.
        if (alive) {
            replayingKey_ = false;
        }
        return true;
    }
    return false;
}

// A held key produces repeated releases, which are dropped, so the host gets one KeyUp at the real
// end while KeyDown repeats. Changes a handler makes to the arguments have no effect here.
void TikloKit::onKeyRelease(QKeyEvent* event) {
    if (event->isAutoRepeat()) {
        return;
    }
    QVariantList up{KeyCodeOf(event), ShiftStateOf(event->modifiers())};
    raiseEvent(KeyUp, up);
}

void TikloKit::mousePressEvent(QMouseEvent* event) {
    raiseMouse(MouseDown, event, event->button());
}

// A move reports all buttons held at the time, so left and right together give 3; press and
// release report just the button that changed.
void TikloKit::mouseMoveEvent(QMouseEvent* event) {
    raiseMouse(MouseMove, event, event->buttons());
}

void TikloKit::mouseReleaseEvent(QMouseEvent* event) {
    raiseMouse(MouseUp, event, event->button());
}

void TikloKit::raiseMouse(int eventId, QMouseEvent* event, Qt::MouseButtons buttons) {
    // Positions in twips, as the host's form coordinates count them.
    QVariantList arguments{ButtonStateOf(buttons), ShiftStateOf(event->modifiers()),
                           static_cast<float>(event->position().x() * twipsPerPixelX()),
                           static_cast<float>(event->position().y() * twipsPerPixelY())};
    raiseEvent(eventId, arguments);
}

// The handlers share one argument list, so a later one sees what an earlier one changed, and the
// caller reads the final state. The local copy of the list also keeps the handlers alive if one of
// them destroys the control; the loop then ends without touching a member.
void TikloKit::raiseEvent(int eventId, QVariantList& arguments) {
    const auto it = handlers_.constFind(eventId);
    if (it == handlers_.constEnd()) {
        return;
    }
    QPointer<TikloKit> alive(this);
    const QList<ControlEventHandler> handlers = it.value(); // a handler may add handlers
    for (const ControlEventHandler& handler : handlers) {
        handler(arguments);
        if (!alive) {
            return;
        }
    }
}

// For events without arguments; whatever a handler puts into the list is dropped.
void TikloKit::raiseEvent(int eventId) {
    QVariantList none;
    raiseEvent(eventId, none);
}

} // namespace tervo::tiklo
