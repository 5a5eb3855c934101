#include "core/ValuePairs.h"

#include <QFont>
#include <QPalette>
#include <QVariant>

#include <functional>

namespace tervo {

namespace {

constexpr const char* MarkedProperty = "tervoMarkedChanged";
constexpr const char* PinnedProperty = "tervoMarkPinned";

// The roles that carry a control's text colour: labels and frames, boxes, buttons and option buttons.
constexpr QPalette::ColorRole TextRoles[] = {QPalette::WindowText, QPalette::Text, QPalette::ButtonText};

void SetLook(QWidget* w, int weight, const std::function<QColor(QPalette::ColorGroup, QPalette::ColorRole)>& colour) {
    QFont font = w->font();
    font.setWeight(static_cast<QFont::Weight>(weight)); // also marks the weight as the widget's own
    w->setFont(font);
    QPalette palette = w->palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive})
        for (const auto role : TextRoles)
            palette.setColor(group, role, colour(group, role));
    w->setPalette(palette);
}

// Keeps a child of a marked frame looking as it does now.
void Pin(QWidget* child) {
    if (child->property(MarkedProperty).isValid() || child->property(PinnedProperty).isValid())
        return;
    const QPalette now = child->palette();
    SetLook(child, child->font().weight(), [&now](auto group, auto role) { return now.color(group, role); });
    child->setProperty(PinnedProperty, true);
}

} // namespace

void MarkChanged(QWidget* control, bool changed) {
    if (control == nullptr)
        return;
    for (QWidget* child : control->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        Pin(child);
    const QColor colour = QColor::fromRgb(changed ? ChangedColour : UnchangedColour);
    SetLook(control, changed ? QFont::Bold : QFont::Normal, [&colour](auto, auto) { return colour; });
    control->setProperty(MarkedProperty, changed);
}

bool IsMarkedChanged(const QWidget* control) {
    return control != nullptr && control->property(MarkedProperty).toBool();
}

} // namespace tervo
