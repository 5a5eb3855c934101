#pragma once

#include "link/ServiceWindow.h"
#include "modules/ModuleService.h"

#include <array>
#include <optional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tervo {

// The three sensor-type dialogs of the pressure, flow and temperature channels. The caller sets
// CallerForm to itself, its Tag to the channel, its type variable (TypCzujnikaPress,
// TypCzujnikaPressAbs with TypCzujnikaPressAbsBis, or TypCzujnikaTemp) to the channel's type (255:
// none) and ChannelActivity to its active box; after a Save (the dialog accepted) it reads its type
// variable and ChannelActivity back and writes the descriptor itself. A dialog closed without Save
// changes nothing. The dialogs write the channel's range (and for pressure sensors its unit and
// decimal-point bytes), after checking every field first.
class SensorTypeDialog : public ServiceDialog {
    Q_OBJECT
public:
    SensorTypeDialog(AppContext& ctx, QWidget* parent, const char* name, int optionCount, int extraHeight = 0);

    int ChannelActivity = 0;

    QGroupBox* Frame1 = nullptr; // "Sensor Type"
    QGroupBox* Frame2 = nullptr; // "Range"
    std::array<QRadioButton*, 5> Option1{};
    QLabel* Label1 = nullptr; // "Min range"
    QLabel* Label2 = nullptr; // "Max range"
    QLineEdit* txtMinRange = nullptr;
    QLineEdit* txtMaxRange = nullptr;
    QPushButton* cmdSave = nullptr;
    QPushButton* cmdClose = nullptr;

    int Channel() const { return channel_; }
    virtual void cmdSave_Click() = 0;

protected:
    // The common part of loading: the channel from the caller's Tag (255 and no Save without one),
    // then its settings; when a read of them fails the dialog says so and Save stays disabled. False
    // without a channel.
    bool LoadChannel(const char* typeVariable);
    // Save is enabled only with a channel whose settings were read.
    bool CanSave() const { return channel_ != 255 && settingsRead_; }
    // Reads the descriptor's bytes and the range (left as they were when a
    // read fails). False when a read failed.
    [[nodiscard]] bool ReadChannelSettings();
    // The two range boxes as numbers times the factor, when both are numbers that fit the range
    // cell; else tells the user and gives nothing.
    std::optional<ChannelRange> EnteredRange(double factor);
    // Writes the range, reads it back; true when the unit holds it.
    [[nodiscard]] bool WriteRange(const ChannelRange& range);
    // Writes the decimal-point code (byte 3 of the descriptor) and reads it back, without storing.
    [[nodiscard]] bool ZapiszDPDoEEPROM(int code);
    // The store command after the dialog's writes, so that the unit keeps the range over a power
    // cycle also when the caller writes no new type; true when the unit answered.
    [[nodiscard]] bool StoreWrittenSettings();
    int SelectedOption() const;

    QObject* caller_ = nullptr;
    // The type the caller handed over: handed back on a Save with no option selected.
    int heldType_ = 255;
    int channel_ = 255;
    bool settingsRead_ = false;
    int typeByte_ = 255;   // the descriptor's type byte, with its inactive bit
    int optionByte_ = 255; // the descriptor's option byte (the sensor kind of an absolute-pressure channel)
    int dpCode_ = 0;
    int unitCode_ = 0;
    ChannelRange range_;
};

// Differential pressure, internal flow or "T1" (channels 6 and 8 of the central unit).
class diaSensorPress : public SensorTypeDialog {
    Q_OBJECT
public:
    explicit diaSensorPress(AppContext& ctx, QWidget* parent = nullptr);

    QGroupBox* Frame3 = nullptr; // "DP"
    std::array<QRadioButton*, 5> Option3{};
    std::array<QLabel*, 5> lblScale{};

    // Type code and unit byte of option i (unit -1: left as it is).
    static int TypeOfOption(int i);
    static int UnitOfOption(int i);
    void Option1_Click(int i);
    void EnableSensorOptions();
    void cmdSave_Click() override;

private:
    // Range, unit byte and decimal-point code of a pressure option, each confirmed by the unit.
    [[nodiscard]] bool SaveRangeAndDecimals(const ChannelRange& range, int option);
};

// Absolute pressure: none, analog or digital sensor (channel 5 of the central unit).
class diaSensorPressAbs : public SensorTypeDialog {
    Q_OBJECT
public:
    explicit diaSensorPressAbs(AppContext& ctx, QWidget* parent = nullptr);
    static constexpr int KindCell = 336; // byte 1: the sensor kind of the central unit's channel 5
    void Option1_Click(int i);
    void cmdSave_Click() override;

private:
    // The range in tenths with the decimal-point code 1, confirmed by the unit.
    [[nodiscard]] bool SaveRangeAndDecimals(const ChannelRange& range);

    // Until the user picks an option, the type and kind go back as read; until then and while the
    // range shown is not changed (from what was first shown), nothing is written.
    bool optionPicked_ = false;
    QString shownMin_;
    QString shownMax_;
};

// Temperature: the channel's own sensor, "T3", "T4" or none.
class diaSensorTemp : public SensorTypeDialog {
    Q_OBJECT
public:
    explicit diaSensorTemp(AppContext& ctx, QWidget* parent = nullptr);
    // The own sensor's type code and caption for a caller and channel (255, "Error" when none).
    static int OwnSensorCode(const QString& caller, int channel);
    static QString OwnSensorName(int code);
    void cmdSave_Click() override;

private:
    // The range of the boxes in the channel's decimal-point scaling, checked and confirmed.
    [[nodiscard]] bool SaveRange();
    int ownCode_ = 255;
};

} // namespace tervo
