#pragma once

// The interface of the TikloKit time spinner as its hosts reach it: the programmatic identifier, the
// dispatch identifiers of its properties and events and its enumerations. Header only; the host
// windows include it together with ControlInterface.h and never link the library.

namespace tervo::tiklo {

inline constexpr char kProgId[] = "Tiklo_Kit.TikloKit";
inline constexpr char kTypeLib[] = "Tiklo_Kit";

// Properties, in the order of the interface.
enum Property : int {
    BorderStyle = 1,
    ForeColor = 2,
    BackColor = 3,
    Font = 4,
    FontName = 5,
    FontSize = 6,
    Enabled = 7,
    ValueTime = 8,
    ValueSeconds = 9,
    Second = 10,
    Minute = 11,
    Hour = 12,
    Value = 13,
    Max = 14,
    Min = 15,
    Increment = 16,
    Decimals = 17,
    Alignment = 18,
    UpDown_Pos = 19,
    FontBold = 20,
    FontItalic = 21,
    FontStrikethru = 22,
    FontUnderline = 23,
};

// Events, in the order of the interface.
enum Event : int {
    Click = 1,
    DblClick = 2,
    KeyDown = 3,
    KeyPress = 4,
    KeyUp = 5,
    MouseDown = 6,
    MouseMove = 7,
    MouseUp = 8,
    Change = 9,
    UpClick = 10,
    DownCLick = 11,
    UpScroll = 12,
    DownScroll = 13,
    Lost = 14,
};

enum AligState : int { A_Left = 0, A_Right = 1, A_Center = 2 };
enum Border_Style : int { None = 0, FixedSingle = 1 };
enum UpDownPos : int { P_Right = 0, P_Left = 1 };

// Colours of the edit field when the control is enabled (white) and disabled (the system's
// button-face colour).
inline constexpr unsigned kWhite = 0xFFFFFFu;
inline constexpr unsigned kButtonFace = 0x8000000Fu;

} // namespace tervo::tiklo
