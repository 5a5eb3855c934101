#pragma once

#include "core/WindowKit.h"

namespace tervo {

// A length or a place that the settings keep in twips while the window has it in whole pixels. The
// conversion to pixels drops a fraction of a pixel, so the pixels converted back need not give the
// number read (6500 twips show as 433 pixels, which are 6495 twips): a window that stored what it
// shows would change its settings each time it is opened and closed, moved or resized or not. So the
// number read is stored again for as long as the window shows the pixels it gave.
class StoredTwips {
public:
    // Nothing read: the pixels are always stored as they are.
    StoredTwips() = default;
    // The number read and the pixels the window was given for it.
    StoredTwips(int twips, int pixels) : twips_(twips), pixels_(pixels) {}
    // The number read, shown at the window kit's 15 twips a pixel (Twips).
    explicit StoredTwips(int twips) : StoredTwips(twips, Twips(twips)) {}

    int twips() const { return twips_; }
    int pixels() const { return pixels_; }
    // The number to store for a length or place that is `pixels` now, `pixelsAsTwips` converted back:
    // the number read while the pixels are still those it gave.
    int store(int pixels, int pixelsAsTwips) const { return pixels == pixels_ ? twips_ : pixelsAsTwips; }
    // The same at the window kit's 15 twips a pixel.
    int store(int pixels) const { return store(pixels, pixels * 15); }

private:
    int twips_ = 0;
    int pixels_ = -1;
};

// A window's place and size as the settings keep them.
struct StoredPlace {
    StoredTwips left;
    StoredTwips top;
    StoredTwips width;
    StoredTwips height;
};

} // namespace tervo
