#pragma once

// Value pairs with change marking, for the settings windows: every setting is held twice (as read from
// the unit, as edited in the window), and the control that shows it (its label, its frame or the box
// itself) is drawn bold and red while the two differ, normal and black otherwise.

#include <QColor>
#include <QString>
#include <QWidget>

#include <concepts>
#include <cstdint>
#include <type_traits>

namespace tervo {

inline constexpr QRgb ChangedColour = qRgb(255, 0, 0);
inline constexpr QRgb UnchangedColour = qRgb(0, 0, 0);

// One setting as read and as edited. Texts are compared trimmed, everything else as it is.
template <class T> struct ValuePair {
    T read{};
    T edited{};

    // Both halves take the value (after a read).
    void load(const T& value) {
        read = value;
        edited = value;
    }
    bool changed() const {
        if constexpr (std::is_same_v<T, QString>)
            return read.trimmed() != edited.trimmed();
        else
            return !(read == edited);
    }
    // For flag bytes and words: whether the bits of the mask (or bit n) differ.
    bool bitsChanged(uint32_t mask) const
        requires std::integral<T>
    {
        return ((static_cast<uint32_t>(read) ^ static_cast<uint32_t>(edited)) & mask) != 0;
    }
    bool bitChanged(int bit) const
        requires std::integral<T>
    {
        return bitsChanged(uint32_t{1} << bit);
    }
};

// Draws the control bold and red (changed) or normal and black; disabled controls stay grey. The widgets
// inside a marked frame keep their own weight and colour: they are pinned to what they showed before
// the frame was first marked (Qt would otherwise hand the frame's font and colours on to them). The
// control and those widgets keep the font family and size they had then, so a window sets its font
// before it marks.
void MarkChanged(QWidget* control, bool changed);
// Whether MarkChanged last drew the control as changed.
bool IsMarkedChanged(const QWidget* control);

} // namespace tervo
