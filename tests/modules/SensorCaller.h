#pragma once

// A window that opens the sensor-type, thermocouple and serial dialogs the way the channel windows do:
// its name, its Tag (the channel), its type variables and its serial labels. It is a service window of
// the unit, as the channel windows are: a dialog it opens (made with it as owner) shares what it read,
// and writes only the cells it read first, as in the program.
#include "core/WindowKit.h"
#include "link/Commands.h"
#include "link/LinkState.h"
#include "link/Scan.h"
#include "link/ServiceWindow.h"
#include "modules/ChannelDialogs.h"
#include "modules/ModuleService.h"

#include <QLabel>
#include <QString>

#include <array>
#include <memory>
#include <utility>

namespace tervo::test {

class SensorCaller : public ServiceWindow {
    Q_OBJECT
    Q_PROPERTY(int TypCzujnikaTemp MEMBER TypCzujnikaTemp)
    Q_PROPERTY(int TypCzujnikaPress MEMBER TypCzujnikaPress)
    Q_PROPERTY(int TypCzujnikaPressAbs MEMBER TypCzujnikaPressAbs)
    Q_PROPERTY(int TypCzujnikaPressAbsBis MEMBER TypCzujnikaPressAbsBis)
    Q_PROPERTY(QString Tag MEMBER Tag)
public:
    // Made once the unit is in the unit table and at the link's address, as the dispatcher leaves it.
    SensorCaller(AppContext& ctx, const char* name) : ServiceWindow(ctx, nullptr, OnClose::Nothing) {
        setObjectName(QString::fromLatin1(name));
        lblSerial = new QLabel(this);
        lblSerial->setObjectName(QStringLiteral("lblSerial"));
        // The sensor unit's window shows the bytes of its serial number too.
        for (int i = 0; i < 4; ++i) {
            lblAdrCz[i] = new QLabel(this);
            lblAdrCz[i]->setObjectName(ArrayName("lblAdrCz", i));
        }
        // The gas names and units the cross-sensitivity dialog takes from the channel window.
        for (const auto& [name, text] : {std::pair{"Text1(2)", "CO"}, {"Text1(3)", "NO"}, {"Text1(9)", "NO2"},
                                         {"lblJednostka(2)", "ppm"}, {"lblJednostka(3)", "ppm"},
                                         {"lblJednostka(10)", "ppm"}}) {
            auto* label = new QLabel(QString::fromLatin1(text), this);
            label->setObjectName(QString::fromLatin1(name));
        }
    }

    // Reads a settings cell of the unit as the window does when it loads.
    CellRead read(int cell) { return ReadCell(ctx_, cell); }
    // Reads the serial number into lblSerial, as the central unit's window shows it.
    void readSerial() { lblSerial->setText(ReadSerialNumber(ctx_).text); }
    // Reads the sensor unit's serial label and its bytes into the labels, as the sensor unit's window
    // does, and is the window the serial dialog takes them from and shows the saved number in.
    void readSensorSerial() {
        ctx_.get<LinkState>().SerialLabelForm = this;
        const SensorSerialLabel label = ReadSensorSerialLabel(ctx_);
        lblSerial->setText(label.text);
        ShowSerialLabelBytes(lblAdrCz, label);
    }
    // The thermocouple dialog as the central unit's window opens it: preset with the type byte of
    // channel 0's descriptor as it read it.
    std::unique_ptr<frmTypTermopary> openThermocouple() {
        const CellRead descriptor = read(ChannelBlockCell(0, 0));
        auto dialog = std::make_unique<frmTypTermopary>(ctx_, this);
        dialog->Preset(ChannelDescriptor::Of(descriptor.d).option);
        return dialog;
    }

    int TypCzujnikaTemp = 0;
    int TypCzujnikaPress = 0;
    int TypCzujnikaPressAbs = 0;
    int TypCzujnikaPressAbsBis = 0;
    QString Tag;
    QLabel* lblSerial = nullptr;
    std::array<QLabel*, 4> lblAdrCz{};
};

} // namespace tervo::test
