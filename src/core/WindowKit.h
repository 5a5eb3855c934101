#pragma once

#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <array>
#include <cstddef>
#include <initializer_list>

class QTabBar;

namespace tervo {

class AppContext;

// Every window and control takes this face; the font installation maps it to a font the program
// ships when the system has no font of that name.
inline constexpr const char* WindowFontFamily = "Arial Unicode MS";

// ---- Geometry ----

// Window layouts are designed in twips, 15 to a pixel.
constexpr int Twips(int twips) {
    return twips / 15;
}

// A control's place in its parent as designed: left, top, width and height in twips.
struct Tw {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    QRect pixels() const { return QRect(Twips(left), Twips(top), Twips(width), Twips(height)); }
};

// ---- Captions ----

// What a control shows as its caption: a dictionary key (the usual case, written as a plain string
// literal), a literal text that no language changes, or nothing.
class Caption {
public:
    Caption() = default;
    Caption(const char* key) : key_(QString::fromLatin1(key)) {}
    static Caption Key(const QString& key) {
        Caption c;
        c.key_ = key;
        return c;
    }
    static Caption Literal(const QString& text) {
        Caption c;
        c.literal_ = text;
        c.isLiteral_ = true;
        return c;
    }
    // The same for a text written in the source (UTF-8).
    static Caption Literal(const char* text) { return Literal(QString::fromUtf8(text)); }

    bool isNone() const { return !isLiteral_ && key_.isEmpty(); }
    bool isLiteral() const { return isLiteral_; }
    const QString& key() const { return key_; }
    const QString& literal() const { return literal_; }
    // The text shown in the current language.
    QString text(const AppContext& ctx) const;

private:
    QString key_;
    QString literal_;
    bool isLiteral_ = false;
};

// Gives a control (or a window) its caption; the window's localise applies it now and after every
// language change. A caption set to nothing leaves the control's text to the code. A text box given
// a caption shows it as its text, and the layout fits the box to it.
void SetCaption(QObject* control, const Caption& caption);
// Gives a control, a menu item or a toolbar key its tooltip, applied like a caption.
void SetToolTip(QObject* control, const Caption& tip);
// The tab captions of a tab strip, one per tab (tabs are added as needed).
void SetTabCaptions(QTabBar* tabs, std::initializer_list<Caption> captions);

// ---- Anchors ----

// How a control follows its parent (a resizable window, or a frame that stretches with one) when the
// parent changes size; combined with |. A control without anchors keeps its place and size.
namespace Anchor {
inline constexpr int None = 0;
// Moves with the parent's right edge, keeping its distance to it.
inline constexpr int Right = 1;
// Moves with the parent's bottom edge, keeping its distance to it.
inline constexpr int Bottom = 2;
// Keeps its left edge and its distance to the parent's right edge: it grows and shrinks with the
// width (takes the place of Right).
inline constexpr int Width = 4;
// Keeps its top edge and its distance to the parent's bottom edge (takes the place of Bottom).
inline constexpr int Height = 8;
} // namespace Anchor

// Anchors a control to its parent. The distances kept are those of the layout as it stands when the
// window's texts are fitted (FitToTexts), so the fitted layout is what resizing keeps.
void SetAnchors(QWidget* control, int anchors);

// ---- Declaring controls ----

// The object name of element `index` of a control array: "Command13(1)".
QString ArrayName(const char* name, int index);

// Creates a control under its object name in a parent (the window or one of its frames), places it
// at its designed position and gives it its caption and its anchors; the member is set and returned.
// One line per control:
//     Place(Command4, Frame8, "Command4", {2760, 240, 1200, 375}, "frmSet_010");
//     Place(btnClose, this, "btnClose", {8600, 6650, 1200, 375}, "Txt_Close", Anchor::Right | Anchor::Bottom);
template <class T>
T* Place(T*& member, QWidget* parent, const char* name, Tw at, const Caption& caption = {},
         int anchors = Anchor::None) {
    member = new T(parent);
    member->setObjectName(QString::fromLatin1(name));
    member->setGeometry(at.pixels());
    SetCaption(member, caption);
    if (anchors != Anchor::None)
        SetAnchors(member, anchors);
    return member;
}

// The same for element `index` of a control array, named "name(index)":
//     Place(Option1, 0, Frame9, "Option1", {120, 240, 2040, 300}, "frmSet_017");
template <class T, std::size_t N>
T* Place(std::array<T*, N>& members, int index, QWidget* parent, const char* name, Tw at,
         const Caption& caption = {}, int anchors = Anchor::None) {
    T*& member = members.at(static_cast<std::size_t>(index));
    Place(member, parent, name, at, caption, anchors);
    member->setObjectName(ArrayName(name, index));
    return member;
}

// Sets a window up as designed: its object name, fixed client size in twips and title; it takes the
// window font.
void DesignWindow(QWidget* window, const char* name, int widthTwips, int heightTwips, const Caption& title = {});

// ---- Localising and fitting ----

// Applies the window font and the captions of the window and of every control in it in the current
// language, then fits the layout to the texts (FitToTexts). Run at the end of construction and after
// a language change. The window's menus count as its controls; windows opened over it (its dialogs)
// do not. A panel that is not a window of its own (a toolbar's panel) is localised the same way.
void LocaliseWindow(AppContext& ctx, QWidget* window);

// Grows every control of the window that is too small for its text, moving the controls beside and
// below it along so that the designed order and gaps stay, then grows frames to their contents and
// the window to its controls. Nothing shrinks, so running it again changes nothing, and controls
// that the window code moved keep their places. Containers with a Qt layout are left to it. The
// anchored controls then keep the distances of the fitted layout.
void FitToTexts(QWidget* window);

// FitToTexts with these controls in the bold font of a change mark, so that marking one later never
// cuts its text; the controls then take the window's font again. For the controls a window marks.
void FitMarkedTexts(QWidget* window, std::initializer_list<QWidget*> marked);

// The size a control needs to show its text whole (its own size where it has no text to fit).
QSize NeededSize(const QWidget* control);

// ---- Ending an edit ----

// Ends the edit in progress in the window: the control that holds the keyboard loses it, so that
// what the window does when an edit is done (editingFinished, its focus-out handlers) runs now, before
// a close or an action looks at the window's values. The control then takes the keyboard back, unless
// the end of the edit gave it to another control or hid it. Nothing happens when no control of the
// window holds the keyboard (a window that is not active ended its edit when it lost the keyboard).
void EndEdit(QWidget* window);

// Has every key shortcut of the program (a button's access key, a window's key for an action, a menu
// key) end the edit in progress in its window before it acts. Installed once for the application;
// the window bases call it.
void EndEditOnShortcuts();

// No button of a dialog is pressed by Enter in another control: Qt makes the first push button of
// a dialog its default button, which Enter in a text box presses. Takes that role from every push
// button of the dialog; a button the dialog makes its default itself (setDefault) stays so.
void NoImplicitDefaultButton(QWidget* dialog);

// ---- Checks (used by the tests of every window) ----

// One thing wrong with a window's layout, for a test's message.
struct LayoutFault {
    QString window;
    QString control;
    QString what;
};

// The visible controls of the window whose text does not fit their size, that reach outside their
// parent, or that overlap a visible sibling.
QList<LayoutFault> CheckLayout(const QWidget* window);

} // namespace tervo
