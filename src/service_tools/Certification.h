#pragma once

// What the certification window needs besides its controls: the sensor-type list, the kinds of
// units, the day count of the sensor records, the sensor records the central unit keeps for its own
// sensors, a multi-channel module and infrared modules, the reads of every unit's FlashEE image, and
// the names of the image files.

#include "service_tools/FlashImage.h"

#include <QDate>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace tervo {

class AppContext;

// ---- Sensor types ----

struct CertificateSensorType {
    uint16_t code = 255;
    bool active = false;
    QString name; // an empty name ends the list
    uint16_t warranty = 2;
    QString description;
};
inline constexpr int SensorTypeCount = 33;
using SensorTypeList = std::array<CertificateSensorType, SensorTypeCount>;

SensorTypeList BuildSensorTypeList();
// The text of the sensor-info panel: a header line, a rule and one line per entry up to the first
// entry without a name.
QString SensorTypeListText(const SensorTypeList& list);

// ---- Units ----

enum UnitKindCode : int {
    KindCentralUnit = 0,
    KindMultiChannel = 1,
    KindInfrared = 2,
    KindElectrochemical = 3,
    KindOther = 4,
};
// The kind of a unit by its type code.
int UnitKind(int typeCode);

// The first slot 0..3 whose kind is `kind` (and which is `slot` when slot is not 255); 255 when none.
int FindSlotOfKind(const std::array<int, 4>& kinds, int kind, int slot = 255);

// ---- Day counts ----

// Sensor records count days since 1 January 1900 (day 0) in 16 bits; 65535 stands for "none".
inline constexpr int NoDate = 65535;
inline constexpr uint32_t NoSerial = 4294967295U;
// The day count of a date; 0 when it does not fit 16 bits.
int TodayDayCount(const QDate& today);
// "yyyy-MM-dd", or "---" for 65535.
QString DayCountToText(int dayCount);
// Byte n (1..4, 1 the lowest) of a value.
uint8_t ByteOfValue(uint32_t value, int n);

// ---- Sensor records ----

// One byte of a settings cell: the cell and its byte offset 0..3.
struct CellByte {
    int cell = 0;
    int offset = 0;
};

// Where one channel of a sensor record keeps its sensor type, installation date (low byte first)
// and sensor serial (low byte first).
struct SensorChannelLayout {
    QString name;
    int number = 0;
    CellByte type;
    std::array<CellByte, 2> date;
    std::array<CellByte, 4> serial;
};

// A sensor record of the central unit's settings memory: read as 11 cells from its first cell, at
// slot 0 of the device.
struct SensorRecordLayout {
    int kind = KindCentralUnit;
    int firstCell = 0;
    std::vector<SensorChannelLayout> channels;
};
inline constexpr int SensorRecordCells = 11;

// The record of the central unit's own sensors, of a multi-channel module, of the infrared module in
// slot 1..3. Byte 3 of cell 776 belongs to two records: the third serial byte of the central unit's
// Tox2 channel and the type byte of the multi-channel module's O2 channel; the unit's layout has it so.
SensorRecordLayout CentralSensorRecord();
SensorRecordLayout MultiChannelSensorRecord();
SensorRecordLayout InfraredSensorRecord(int slot);
// The record of a unit kind in a slot; nothing for the kinds without one.
std::optional<SensorRecordLayout> SensorRecordOfKind(int kind, int slot);

// What one channel of a record holds.
struct SensorChannelValues {
    int type = 255;
    int date = NoDate;
    uint32_t serial = NoSerial;
};

// The values of every channel of a record, from a reader of the record's cells.
std::vector<SensorChannelValues> DecodeSensorRecord(const SensorRecordLayout& layout,
                                                    const std::function<PageBytes(int cell)>& readCell);

// One write-byte frame of a sensor record.
struct CellByteWrite {
    int cell = 0;
    int offset = 0;
    uint8_t value = 0;
    bool operator==(const CellByteWrite&) const = default;
};
// The writes that store the channels' values, channel by channel in row order: type, date low and
// high, serial bytes low first.
std::vector<CellByteWrite> SensorRecordWrites(const SensorRecordLayout& layout,
                                              const std::vector<SensorChannelValues>& values);

// A sensor serial as typed: a whole number 0 ... 4294967295 (rounded); nothing for another text.
std::optional<uint32_t> SensorSerialOfText(const QString& text);

// ---- Images and files ----

using UnitImages = std::array<FlashImageData, 4>;

// Reads pages 1 to lastPage of every slot that has a unit (present[slot]) into its image; every
// image is first filled with 255, and page 0 is not read. The slot is selected for its read and
// slot 0 again at the end. onPage is told the slot and page about to be read. The slot that failed,
// or nothing when every unit was read.
std::optional<int> ReadAllFlashImages(AppContext& ctx, UnitImages& images, const std::array<bool, 4>& present,
                                      int lastPage, const std::function<void(int slot, int page)>& onPage = {});

// The image file of a unit in the folder: "FlashEE_" + serial label + "_" + type name + ".bin", every
// blank, and every character that could lead out of the folder or trouble a file system, made "_".
QString CertificateFilePath(const QString& folder, const QString& serialLabel, const QString& typeName);

} // namespace tervo
