#pragma once

// A window that opens the sensor-type and serial dialogs the way the channel windows do: its name,
// its Tag (the channel), its type variables and its serial label.
#include <QLabel>
#include <QString>
#include <QWidget>

#include <utility>

namespace tervo::test {

class SensorCaller : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int TypCzujnikaTemp MEMBER TypCzujnikaTemp)
    Q_PROPERTY(int TypCzujnikaPress MEMBER TypCzujnikaPress)
    Q_PROPERTY(int TypCzujnikaPressAbs MEMBER TypCzujnikaPressAbs)
    Q_PROPERTY(int TypCzujnikaPressAbsBis MEMBER TypCzujnikaPressAbsBis)
    Q_PROPERTY(QString Tag MEMBER Tag)
public:
    explicit SensorCaller(const char* name) {
        setObjectName(QString::fromLatin1(name));
        lblSerial = new QLabel(this);
        lblSerial->setObjectName(QStringLiteral("lblSerial"));
        // The gas names and units the cross-sensitivity dialog takes from the channel window.
        for (const auto& [name, text] : {std::pair{"Text1(2)", "CO"}, {"Text1(3)", "NO"}, {"Text1(9)", "NO2"},
                                         {"lblJednostka(2)", "ppm"}, {"lblJednostka(3)", "ppm"},
                                         {"lblJednostka(10)", "ppm"}}) {
            auto* label = new QLabel(QString::fromLatin1(text), this);
            label->setObjectName(QString::fromLatin1(name));
        }
    }
    int TypCzujnikaTemp = 0;
    int TypCzujnikaPress = 0;
    int TypCzujnikaPressAbs = 0;
    int TypCzujnikaPressAbsBis = 0;
    QString Tag;
    QLabel* lblSerial = nullptr;
};

} // namespace tervo::test
