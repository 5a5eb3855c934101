#pragma once

#include "core/WindowKit.h"

#include <QRect>
#include <QString>
#include <QWidget>

#include <utility>

namespace tervo {

inline QRect TwipRect(int left, int top, int width, int height) {
    return QRect(Twips(left), Twips(top), Twips(width), Twips(height));
}

// Creates a control of a window under its object name, the name by which the program and the tests
// find it. Extra arguments go to the control's constructor before the parent.
template <class T, class... Args> T* NewControl(QWidget* parent, const QString& name, Args&&... args) {
    T* control = new T(std::forward<Args>(args)..., parent);
    control->setObjectName(name);
    return control;
}

// The same, placed at a fixed position and size within the parent.
template <class T>
T* NewControlAt(QWidget* parent, const QString& name, int x, int y, int width, int height) {
    T* control = NewControl<T>(parent, name);
    control->setGeometry(x, y, width, height);
    return control;
}

// The same, placed at a rectangle; extra arguments go to the control's constructor before the parent.
template <class T, class... Args>
T* NewControlAt(QWidget* parent, const QString& name, const QRect& at, Args&&... args) {
    T* control = NewControl<T>(parent, name, std::forward<Args>(args)...);
    control->setGeometry(at);
    return control;
}

} // namespace tervo
