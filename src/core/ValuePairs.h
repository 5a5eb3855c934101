#pragma once

// Value pairs with change marking, for the settings windows: every setting is held twice (as read from
// the unit, as edited in the window), and the control that shows it (its label, its frame or the box
// itself) is drawn bold and red while the two differ, normal and black otherwise.

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <concepts>
#include <cstdint>
#include <functional>
#include <type_traits>
#include <vector>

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

// The marked controls of one window, each with the test that says whether its setting changed.
class ChangeMarker {
public:
    void add(QWidget* control, std::function<bool()> changed);
    template <class T> void add(QWidget* control, const ValuePair<T>& pair) {
        add(control, [&pair] { return pair.changed(); });
    }

    // Marks every control by its test. Does nothing while the window is loading.
    void mark();
    // Whether any setting differs from the unit's (whether marked yet or not).
    bool anyChanged() const;

    bool loading() const { return loading_; }
    void setLoading(bool on) { loading_ = on; }

private:
    struct Entry {
        QPointer<QWidget> control;
        std::function<bool()> changed;
    };
    std::vector<Entry> entries_;
    bool loading_ = false;
};

// Sets the marker's loading flag for its lifetime and restores the flag it found.
class LoadingScope {
public:
    explicit LoadingScope(ChangeMarker& marker) : marker_(marker), was_(marker.loading()) { marker.setLoading(true); }
    ~LoadingScope() { marker_.setLoading(was_); }
    LoadingScope(const LoadingScope&) = delete;
    LoadingScope& operator=(const LoadingScope&) = delete;

private:
    ChangeMarker& marker_;
    bool was_;
};

} // namespace tervo
