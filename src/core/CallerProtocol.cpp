#include "CallerProtocol.h"

#include <QObject>

namespace tervo {

Q_LOGGING_CATEGORY(lcCallerProtocol, "tervo.caller")

CallerWrite WriteCallerControl(QObject* caller, const QString& controlName, const QVariant& value,
                               const char* property) {
    if (caller == nullptr)
        return CallerWrite::NoCaller;
    QObject* control = caller->findChild<QObject*>(controlName);
    if (control == nullptr) {
        qCCritical(lcCallerProtocol).noquote() << QStringLiteral("%1 has no control %2 to take the result")
                                                      .arg(caller->objectName(), controlName);
        return CallerWrite::NoControl;
    }
    control->setProperty(property, value);
    return CallerWrite::Written;
}

} // namespace tervo
