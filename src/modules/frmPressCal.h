#pragma once

#include "link/ServiceWindow.h"
#include "modules/ModuleService.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tervo {

class LiveReading;

// The absolute-pressure channel a pressure calibration works on, by the type of the unit at slot 0:
// the channel read live (commands 1 and 2), whose block keeps the two points (block cells 3 and 4 the
// references, 6 and 7 the signals), and the channel byte of the point commands 7 and 8.
struct PressureChannel {
    int channel = 0;
    uint8_t commandChannel = 0;
    int referenceCell(int point) const { return ChannelBlockCell(channel, point == 1 ? 3 : 4); }
    int signalCell(int point) const { return ChannelBlockCell(channel, point == 1 ? 6 : 7); }
};
PressureChannel PressureChannelOf(int deviceType);

// The reference pressure typed for a point, in tenths of a hectopascal as the point commands carry it
// (the command adds 32768): nothing when the text is no number in the user's format or lies outside
// -3276.8 to 3276.7 hPa.
std::optional<int> PressureReferenceTenths(const QString& text);

// Texts of the pressure window: a reference cell (tenths of hPa, "0.0"), a point-signal cell (µV, a
// plain number), the live value (data bytes 0-1 in tenths, "---" when both are 0) and the live
// signal (data bytes 0-2, a plain number).
QString PressureReferenceText(const CellBytes& d);
QString PressureSignalText(const CellBytes& d);
QString LivePressureText(const Answer& a);
QString LivePressureSignalText(const Answer& a);

// Two-point calibration of the absolute-pressure channel of the unit at slot 0 (opened modally by the
// stand-alone analyser window). It opens reading the live pressure and signal every second; with the
// reading stopped the engineer types a reference pressure for a point and sends it; the unit captures
// the point's signal, stores, and the window shows both stored points again. Its designed captions
// ("Kalibracja ciśnienia APress", "Ciśnienie mierzone", "Punkt 1") come from the dictionary.
class frmPressCal : public ServiceDialog {
    Q_OBJECT
public:
    explicit frmPressCal(AppContext& ctx, QWidget* parent = nullptr);
    ~frmPressCal() override;

    static constexpr int IntervalMs = 1000;

    QGroupBox* Frame1 = nullptr;
    QPushButton* Command3 = nullptr; // start / stop reading
    QLineEdit* txtWynik0 = nullptr;  // "txtWynik(0)"
    QLineEdit* txtSygnalWuV = nullptr;
    QLabel* Label2 = nullptr;
    std::array<QLabel*, 2> Label3{}; // "hPa", "uV"
    std::array<QLabel*, 2> Label1{}; // "Punkt 1", "Punkt 2"
    QLineEdit* RefSig1 = nullptr;
    QLineEdit* txtSygnalWuV1 = nullptr;
    QPushButton* Command4 = nullptr;
    QLineEdit* RefSig2 = nullptr;
    QLineEdit* txtSygnalWuV2 = nullptr;
    QPushButton* Command5 = nullptr;
    QPushButton* Command2 = nullptr; // close
    QFrame* Line1 = nullptr;
    QFrame* Line2 = nullptr;

    LiveReading& Timer1() { return *timer1_; }

    // Shows the stored points; false when a read failed. The points can be calibrated only while
    // both were read whole.
    [[nodiscard]] bool ReadPressurePoints();
    bool PointsRead() const { return unreadPoints_.isEmpty(); }
    void UpdateReadingState();
    void Command3_Click();
    void Timer1_Timer();
    // Sends point 1 or 2 with the reference typed beside it; a reference the unit cannot take is
    // refused with a message and nothing is sent.
    void CalibratePoint(int point);

private:
    PressureChannel channel() const;

    // Tells which points could not be read.
    void TellUnreadPoints();

    std::unique_ptr<LiveReading> timer1_;
    QStringList unreadPoints_; // the captions of the points whose cells did not answer
};

} // namespace tervo
