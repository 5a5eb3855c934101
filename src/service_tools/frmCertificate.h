#pragma once

#include "core/Ui.h"
#include "link/Scan.h"
#include "link/ServiceWindow.h"
#include "service_tools/Certification.h"

#include <QString>

#include <array>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tervo {

class AppContext;

// Prepares an analyser for its certificate at the factory: shows type, serial and firmware of the
// central unit and the modules, reads the FlashEE memory of every unit, adds the factory backup record
// to the central unit's image and writes one page-image file per unit; and shows and writes the sensor
// records (type, serial, installation date) that the central unit keeps. Closing it ends the factory
// level.
class frmCertificate : public ServiceWindow {
    Q_OBJECT
public:
    static constexpr int SlotCount = 4;
    static constexpr int ChannelRows = 6;
    static constexpr int ChannelCount = 10;

    explicit frmCertificate(AppContext& ctx, QWidget* parent = nullptr);

    QGroupBox* fraModules = nullptr;
    std::array<QLabel*, SlotCount> lblSensor{};
    std::array<QLabel*, SlotCount> lblSerialNo{};
    std::array<QLabel*, SlotCount> lblFirmware{};
    QCheckBox* chk512 = nullptr;
    QCheckBox* chkOver = nullptr;
    QLineEdit* txtDirSelect = nullptr;
    QPushButton* btnDir = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* btnRefresh = nullptr;
    QPushButton* btnCancel = nullptr;
    QGroupBox* fraSensors = nullptr;
    QComboBox* cmbModule = nullptr;
    std::array<QLabel*, ChannelRows> lblSensChannel{};
    std::array<QComboBox*, ChannelRows> cmbSensType{};
    std::array<QLineEdit*, ChannelRows> txtSensSerialNo{};
    std::array<QLineEdit*, ChannelRows> txtSensWarranty{};
    QPushButton* btnSensorSave = nullptr;
    QPushButton* btnSensorInfo = nullptr;
    QGroupBox* frmSensorInfo = nullptr;
    QLabel* lblSensorInfo = nullptr;

    // One channel of a unit as the sensor panel shows it.
    struct CertificateChannel {
        int kind = 255; // 255: the channel is not used
        int number = 255;
        QString name;
        int sensorType = 255;
        int date = 0;
        uint32_t serial = 0;
    };

    void RefreshCertificateUnits();
    void CertifyUnits();
    void SaveSensorDataToDevice();
    void btnDir_Click();
    void btnSensorInfo_Click();
    void Command1_Click();
    void cmbModule_Click();

    // What the window holds, for the tests.
    const UnitImages& Images() const { return images_; }
    int SelectedSlot() const { return selectedSlot_; }
    const CertificateChannel& Channel(int slot, int channel) const;
    QString ImageFolder() const { return imageFolder_; }

protected:
    bool Unload(bool byProgram) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int CertificateDevice() const;
    // The serial of the unit in the slot ("err" when its read went unanswered).
    [[nodiscard]] SerialNumberRead CzytajSerial(int slot);
    // Fills the module list and reads the sensor records: false when a read went unanswered.
    [[nodiscard]] bool FillModuleList();
    [[nodiscard]] bool ReadSensorRecords();
    void ShowSensorRecords();
    void SelectSensorType(QComboBox* list, int code);
    bool ReadAllFlashImagesStep();
    bool AddFactBackupStep();
    bool WriteFlashImageFiles();
    void UpdateCertificateControls();
    // A message box with the window title; key empty for a literal text.
    MsgResult Tell(const QString& key, const QString& text, MsgIcon icon, MsgButtons buttons = MsgButtons::Ok);
    // A box with a literal text and the data after it, under the window's title.
    MsgResult TellLiteral(LiteralText text, const QString& data, MsgIcon icon, MsgButtons buttons = MsgButtons::Ok);
    int TypeAt(int slot) const;

    UnitImages images_{};
    std::array<std::array<CertificateChannel, ChannelCount>, SlotCount> channels_{};
    SensorTypeList sensorTypes_{};
    int selectedSlot_ = 0;
    bool loaded_ = false;
    QString title_;
    QString imageFolder_;
};

} // namespace tervo
