#pragma once

#include <QList>
#include <QWidget>

#include <array>
#include <cstdint>

class QFrame;
class QLabel;

namespace tervo {

class AppContext;

// A panel of labels with a unit's cycle information: the current phase, cycle type and number, the
// current time, the next zeroing and the times of the cycle steps. The program's windows may place
// it; the values are set through the setters below.
class CyclesInfo : public QWidget {
    Q_OBJECT
public:
    CyclesInfo(AppContext& ctx, QWidget* parent = nullptr);
    ~CyclesInfo() override;

    void SetCycleTime(const QString& text);
    void SetWarmingTime(const QString& text);
    void SetVentilationTime(const QString& text);
    void SetAUXTime(const QString& text);
    void SetMeasurementTime(const QString& text);
    // "Current time" over the time.
    void ShowTime(const QString& text);
    // The phase's text for codes 0 to 6, " --- " for any other.
    void SetCurrPhase(uint8_t phase);

    // Caption label (0) and value label (1) of each row.
    std::array<QLabel*, 2> lblCurrPhase{};
    std::array<QLabel*, 2> lblCycleType{};
    std::array<QLabel*, 2> lblCycleNo{};
    QLabel* lblCurrTime = nullptr;
    std::array<QLabel*, 2> lblCurrPhaseEnd{};
    std::array<QLabel*, 2> lblNextZeroing{};
    std::array<QLabel*, 2> lblStandbyTime{};
    std::array<QLabel*, 2> lblPreStandbyTime{};
    std::array<QLabel*, 2> lblMeasureTime{};
    std::array<QLabel*, 2> lblAUXTime{};
    std::array<QLabel*, 2> lblVentTime{};
    std::array<QLabel*, 2> lblWarmingTime{};
    std::array<QLabel*, 2> lblCycleTime{};
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QFrame* picCyclesBar = nullptr;
    // The scale lines of the bar and the lines of the current time.
    std::array<QFrame*, 11> frmLine{};
    std::array<QFrame*, 3> frmCurrTimeLine{};

private:
    // Whether a list of cycle shapes holds none.
    static bool IsShapeArrayEmpty(const QList<QFrame*>& shapes);
    // Removes the cycle, ventilation and measurement bars from the bar area.
    void RemoveCycleShapes();

    AppContext& ctx_;
    QList<QFrame*> cycleShapes_;
    QList<QFrame*> ventilationShapes_;
    QList<QFrame*> measurementShapes_;
};

} // namespace tervo
