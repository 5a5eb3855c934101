// The sensors on the central unit's sub-bus and the sensor list "Sensors.tab".
#include "ConnectFixture.h"
#include "TestRoots.h"
#include "link/Scan.h"
#include "link/SubBus.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <optional>

using namespace tervo;
using namespace tervo::test;

namespace {

// Keys 0 to 3; the gap at 4 ends the list, so key 5 is never read.
const char* const SensorList = "[Sensors]\n"
                               "0=---, 0, -, ---, -, False, ---\n"
                               "1=Isobutylene, 12, x, 0.55, x, False, PID\n"
                               "2=Hydrogen, 40, H2, 1.00, -, True, TCD\n"
                               "3=User gas, 250, -, ---, -, False, ---\n"
                               "5=Never read, 99, -, 2, -, False, PID\n";

class SubBusTest : public ConnectTest {
protected:
    void SetUp() override {
        ConnectTest::SetUp();
        ASSERT_TRUE(folder.isValid());
        QFile file(folder.filePath("Sensors.tab"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(SensorList);
        file.close();
        installed.emplace(folder.path());
    }

    SubBusState& sb() { return ctx.get<SubBusState>(); }
    VocPanelModel& panel() { return sb().VocPanel; }
    QStringList listTexts(int i) {
        QStringList t;
        for (const GasListItem& item : panel().GasLists[i])
            t << item.text;
        return t;
    }
    int indexOfGas(int list, int code) {
        const auto& items = panel().GasLists[list];
        for (int j = 0; j < items.size(); ++j)
            if (items[j].data == code)
                return j;
        return -1;
    }
    sim::SimSubSensor sensor(uint8_t address) {
        return units.with([&](sim::SimModel&, sim::SimUnitParts& p) { return p.devices[0].subBus[address]; });
    }

    QTemporaryDir folder;
    std::optional<ProgramFolderAt> installed; // the sensor list beside the program
};

TEST_F(SubBusTest, SensorListFillsBothGasListsByKind) {
    LoadSensorGasLists(ctx);

    EXPECT_EQ(listTexts(0), (QStringList{"---", "Isobutylene F: 0.55", "User gas"}));
    EXPECT_EQ(panel().GasLists[0][1].data, 12);
    // No unit known yet: only the gases of every kind.
    EXPECT_EQ(listTexts(1), (QStringList{"---", "User gas"}));
    EXPECT_EQ(sb().ResponseFactors, (QList<double>{0, 0.55, 1.0, 0}));
    EXPECT_EQ(panel().UserFactorText[0], "1");

    // With a TCD unit current, the second list holds its gases.
    ls().DeviceTypeCode = 44;
    LoadSensorGasLists(ctx);
    EXPECT_EQ(listTexts(1), (QStringList{"---", "Hydrogen F: 1", "User gas"}));
    EXPECT_TRUE(sb().SensorGasRecords[2].calibrationGas);

    installed.emplace(folder.filePath("nowhere"));
    LoadSensorGasLists(ctx);
    EXPECT_TRUE(panel().GasLists[0].isEmpty());
}

TEST_F(SubBusTest, PanelShowsTheSensorsGasesAndTheActiveSensor) {
    LoadSensorGasLists(ctx);
    sb().VocSubSensors[0].gasCode = 12;
    sb().VocSubSensors[1].gasCode = 0; // a code above 250 was read as 0
    sb().ActiveVocSensor = SubBusSensor::Voc2;
    int changes = 0;
    panel().Changed = [&] { ++changes; };

    ShowActiveSubSensor(ctx);
    EXPECT_EQ(panel().Selected[0], 1);
    EXPECT_EQ(panel().Selected[1], 0);
    EXPECT_EQ(panel().ActivePanel, 1);
    EXPECT_FALSE(panel().ActiveLabelRed[1]);
    EXPECT_GT(changes, 0);

    // Choosing the user gas in list 0 marks the list and shows the factor box.
    ChooseVocGas(ctx, 0, indexOfGas(0, UserGasCode));
    EXPECT_TRUE(panel().ListTextRed[0]);
    EXPECT_FALSE(panel().ListTextRed[1]);
    EXPECT_TRUE(panel().UserFactorVisible[0]);
    // Panel 0 chosen while the unit measures with sensor 2: its label turns red.
    ChooseVocPanel(ctx, 0);
    EXPECT_EQ(panel().ActivePanel, 0);
    EXPECT_TRUE(panel().ActiveLabelRed[0]);
}

// A gas change on the simulated central unit at address 0.
struct GasChangeCase {
    const char* name;
    int panel;
    int gasCode;
    QString userFactor;
    bool sensorStores;
    GasChangeResult result;
    std::vector<std::pair<uint8_t, uint8_t>> writes; // to the sensor, oldest first
};

class GasChange : public SubBusTest, public ::testing::WithParamInterface<GasChangeCase> {};

TEST_P(GasChange, WritesTheGasAndFactorAndReportsTheReadBack) {
    const GasChangeCase& c = GetParam();
    ctx.dict().insert("TxtVoc_FactorRange", "factor out of range");
    units.centralUnit(0);
    const uint8_t address = c.panel == 0 ? SubBusSensor::Voc1 : SubBusSensor::Voc2;
    units.with([&](sim::SimModel&, sim::SimUnitParts& p) {
        p.devices[0].subBus[address].storesWrites = c.sensorStores;
    });
    ls().LinkFailed = false;
    LoadSensorGasLists(ctx);
    ChooseVocGas(ctx, c.panel, indexOfGas(c.panel, c.gasCode));
    panel().UserFactorText[c.panel] = c.userFactor;
    sim.clearFrames();

    EXPECT_EQ(ChangeVocGas(ctx, c.panel), c.result);

    if (c.result == GasChangeResult::Refused) {
        EXPECT_TRUE(sim.frameBytes().empty());
        EXPECT_EQ(shownKeys(), QStringList{"TxtVoc_FactorRange"});
        return;
    }
    EXPECT_EQ(sensor(address).writes, c.writes);
    EXPECT_EQ(sim.cell(0, 0, VocSensorCell)[3], address);
    EXPECT_EQ(sb().ActiveVocSensor, address);
    EXPECT_EQ(framesStartingWith({15, 0x0F, address, 3, 3, 3, 3, 3}).size(), 1u);
    EXPECT_EQ(calls.checkBlock, 1);
    EXPECT_TRUE(panel().ChangeEnabled);
    ASSERT_EQ(ctx.ui().shown().size(), 1);
    const ShownMessage& box = ctx.ui().shown()[0];
    if (c.result == GasChangeResult::Done) {
        EXPECT_EQ(box.text, "Zmiana typu gazu zakończona powodzeniem");
        EXPECT_EQ(sb().VocSubSensors[c.panel].gasCode, c.gasCode);
    } else {
        EXPECT_EQ(box.text, "Zmiana typu gazu nie powiodła się");
        EXPECT_EQ(box.icon, MsgIcon::Critical);
    }
}

INSTANTIATE_TEST_SUITE_P(
    SubBus, GasChange,
    ::testing::Values(
        // Factor 0.55 of the list: 550 = 0x0226.
        GasChangeCase{"ListGas",
                      0,
                      12,
                      "1",
                      true,
                      GasChangeResult::Done,
                      {{28, 12}, {29, 0}, {10, 0x26}, {11, 0x02}, {12, 0}, {13, 0}}},
        // The user gas takes the user's factor: 1.5 gives 1500 = 0x05DC.
        GasChangeCase{"UserGas",
                      1,
                      250,
                      "1.5",
                      true,
                      GasChangeResult::Done,
                      {{28, 250}, {29, 0}, {10, 220}, {11, 5}, {12, 0}, {13, 0}}},
        // 16777.216 x 1000 needs the fourth register, which always gets 0.
        GasChangeCase{"UserFactorTooLarge", 1, 250, "16777.216", true, GasChangeResult::Refused, {}},
        // A sensor that does not keep the new gas: the read-back decides.
        GasChangeCase{"SensorKeepsItsGas",
                      0,
                      250,
                      "2",
                      false,
                      GasChangeResult::Failed,
                      {{28, 250}, {29, 0}, {10, 0xD0}, {11, 0x07}, {12, 0}, {13, 0}}}),
    [](const auto& info) { return std::string(info.param.name); });

// A VOC sensor that does not answer: its figures are no data, so its range shows "---" whatever
// the failed reads left; the sensor that answers shows its own.
TEST_F(SubBusTest, SensorThatDoesNotAnswerShowsNoRange) {
    units.centralUnit(0);
    units.with([](sim::SimModel&, sim::SimUnitParts& p) { return p.devices[0].subBus.erase(SubBusSensor::Voc2); });
    ls().LinkFailed = false;

    ReadVocSubSensors(ctx, 0);

    EXPECT_FALSE(sb().VocSubSensors[0].readFailed);
    EXPECT_NE(sb().VocSubSensors[0].rangeText, "---");
    EXPECT_TRUE(sb().VocSubSensors[1].readFailed);
    EXPECT_EQ(sb().VocSubSensors[1].rangeText, "---");
}

// The sensor list is read once, whole, however long it is: every key up to the first gap counts.
TEST_F(SubBusTest, LongSensorListIsReadWhole) {
    QByteArray text = "[Sensors]\n";
    constexpr int Count = 20000;
    for (int k = 0; k < Count; ++k)
        text += QByteArray::number(k) + "=Gas " + QByteArray::number(k) + ", 12, -, 1.5, -, False, PID\n";
    QFile file(folder.filePath("Sensors.tab"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
    file.close();

    LoadSensorGasLists(ctx);

    ASSERT_EQ(sb().SensorGasRecords.size(), Count);
    EXPECT_EQ(sb().SensorGasRecords.last().name, QStringLiteral("Gas %1").arg(Count - 1));
    EXPECT_EQ(panel().GasLists[0].size(), Count);
}

// The program installed with its files beside it: the sensor list is the one beside the executable,
// wherever the program was started from.
TEST_F(SubBusTest, SensorListIsFoundBesideTheExecutable) {
    installed.reset();
    const QString started = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder.path())); // a "Sensors.tab" here must not be the one read
    LoadSensorGasLists(ctx);
    QDir::setCurrent(started);

    QStringList names;
    for (const SensorGasRecord& r : sb().SensorGasRecords)
        names << r.name;
    // Benzene is in the program's own list only, not in the one of the working folder.
    EXPECT_TRUE(names.contains(QStringLiteral("Benzene"))) << names.join(u',').toStdString();
}

TEST_F(SubBusTest, Ch4CorrectionIsWrittenAndReadBack) {
    units.centralUnit(0);
    ls().LinkFailed = false;

    WriteTcdCh4Correction(ctx, 300);

    const auto tcd = sensor(SubBusSensor::Tcd);
    EXPECT_EQ(tcd.writes, (std::vector<std::pair<uint8_t, uint8_t>>{{62, 44}, {63, 1}}));
    EXPECT_EQ(sb().Ch4Correction[0], 300);
    EXPECT_EQ(framesStartingWith({17, 0, TcdReadyCell}).size(), 1u);
}

} // namespace
