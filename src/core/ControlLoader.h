#pragma once

// Creates the controls of outside control libraries by their programmatic identifier, the way the
// program's windows place such a control on themselves. The control registry "controls.json" in
// the program's folder maps an identifier to the control's class and type-library identifiers and
// to the file name of its library, which is loaded only from the program's folder and only after
// it has reported matching identifiers and interface version. The libraries are never linked.

#include "spinner/ControlInterface.h"

#include <QString>

class QWidget;

namespace tervo {

// One entry of the control registry.
struct ControlRegistryEntry {
    QString progId;
    QString classId;
    QString typeLib;
    QString typeLibId;
    QString library;
};

class ControlLoader {
public:
    static constexpr char kRegistryFileName[] = "controls.json";

    // Loads from the program's folder (GetProgramFolder).
    ControlLoader();
    // Loads from the given folder (tests use a folder of their own).
    explicit ControlLoader(const QString& programDir);

    struct Created {
        ControlInterface* control = nullptr; // owned by the parent given to create
        QString error;                       // why there is no control
    };

    // Creates a control with the host window as its parent. With stored properties the control
    // reads them; without, it is a control newly placed on the window and takes the window's font.
    Created create(const QString& progId, QWidget* parent, const PropertyBag* stored = nullptr) const;

    // The widget to place on the host window: the control's, or a label with the reason in its
    // place when the control cannot be created. control receives the control or nullptr.
    QWidget* place(const QString& progId, QWidget* parent, const PropertyBag* stored,
                   ControlInterface** control) const;

    // The registry entry of a programmatic identifier; false with the reason in error.
    bool lookUp(const QString& progId, ControlRegistryEntry& entry, QString& error) const;

    // Whether a library name is a bare file name (no folder part, no "..").
    static bool isBareFileName(const QString& name);

    const QString& programDir() const { return programDir_; }

private:
    QString programDir_;
};

} // namespace tervo
