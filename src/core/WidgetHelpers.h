#pragma once

#include <QStringList>

#include <functional>

class QComboBox;
class QWidget;

namespace tervo {

// Small helpers that windows share for their controls.

// Fills a list anew without running its Click handler; no item is selected afterwards.
void FillListQuietly(QComboBox* list, const QStringList& items);
// Selects an item from code as a user's click would: when the selection changes, the click handler
// runs. An index outside the list clears the selection.
void SelectListItem(QComboBox* list, int index, const std::function<void()>& click = {});
// Enables or disables every control of a window (each named widget inside it), leaving out the
// named containers given.
void SetControlsEnabled(QWidget* window, bool on, const QStringList& leaveOut = {});
// Gives a window the windows' font (WindowFontFamily), which every control takes from its window.
void ApplyWindowFont(QWidget* window);

// The hourglass pointer while the object lives.
class HourglassPointer {
public:
    HourglassPointer();
    ~HourglassPointer();
    HourglassPointer(const HourglassPointer&) = delete;
    HourglassPointer& operator=(const HourglassPointer&) = delete;
};

} // namespace tervo
