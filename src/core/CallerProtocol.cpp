#include "CallerProtocol.h"

#include <QObject>

namespace tervo {

Q_LOGGING_CATEGORY(lcCallerProtocol, "tervo.caller")

namespace {

// The caller's control of that name; a missing one is reported.
QObject* CallerControl(QObject* caller, const QString& controlName) {
    QObject* control = caller->findChild<QObject*>(controlName);
    if (control == nullptr) {
        qCCritical(lcCallerProtocol).noquote() << QStringLiteral("%1 has no control %2 to take the result")
                                                      .arg(caller->objectName(), controlName);
    }
    return control;
}

} // namespace

CallerWrite WriteCallerControl(QObject* caller, const QString& controlName, const QVariant& value,
                               const char* property) {
    if (caller == nullptr)
        return CallerWrite::NoCaller;
    QObject* control = CallerControl(caller, controlName);
    if (control == nullptr)
        return CallerWrite::NoControl;
    control->setProperty(property, value);
    return CallerWrite::Written;
}

QVariant ReadCallerControl(QObject* caller, const QString& controlName, const char* property) {
    if (caller == nullptr)
        return {};
    QObject* control = CallerControl(caller, controlName);
    return control == nullptr ? QVariant() : control->property(property);
}

} // namespace tervo
