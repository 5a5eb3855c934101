#pragma once

#include <QLoggingCategory>
#include <QString>
#include <QVariant>

class QObject;

namespace tervo {

// The caller protocol of the shared dialogs and routines: the window that opens a shared dialog names
// itself as the caller (CoreState::CallerForm, or a form given to the routine), and the dialog writes
// its result into a control of the caller found by that control's object name. This is the one place
// where a window writes into another window's controls.
//
// A caller that lacks the control is a fault of the program (a control renamed or never made): it is
// reported as a critical message of the category "tervo.caller", on which every test fails.

Q_DECLARE_LOGGING_CATEGORY(lcCallerProtocol)

enum class CallerWrite {
    Written,   // the control took the value
    NoCaller,  // no caller was named
    NoControl, // the caller has no control of that name (reported)
};

// Sets the property (the text unless told) of the caller's control with the given object name.
CallerWrite WriteCallerControl(QObject* caller, const QString& controlName, const QVariant& value,
                               const char* property = "text");
// Reads the property (the text unless told) of the caller's control with the given object name: an
// invalid value when no caller was named or it lacks the control (reported like a write).
QVariant ReadCallerControl(QObject* caller, const QString& controlName, const char* property = "text");

} // namespace tervo
