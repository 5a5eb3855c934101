// Scenarios from JSON: what the program's link sees of the shipped scenario files over the
// pseudo-terminal, the reasons given for scenarios that cannot be loaded, and analyser-sim --scenario.
#include "LinkFixture.h"
#include "LoggerImages.h"
#include "SimScenario.h"
#include "link/Exchange.h"

#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace tervo;
using namespace tervo::test;

namespace {

// The folder comes in at build time as a string literal joined to the rest of the path, so the
// shipped files are found whatever working directory the tests run in.
QString ScenarioFile(const char* name) {
    return QStringLiteral(TERVO_SOURCE_DIR "/tests/sim/scenarios/") + QLatin1String(name);
}

// One exchange of a scenario case: the frame, sent with two attempts (repeat times), and what the last
// of them ends with.
struct Step {
    // Device in the high four bits, slot in the low four: 0x20 is the unit at device 2, 0x01 the
    // module in slot 1 of device 0.
    uint8_t address;
    uint8_t command;
    FrameData data;
    // Says how the exchange ended, not whether bytes came: a step can fail and still expect an
    // answer, as the wrong echo of the garbling module does.
    bool linkFailed;
    QByteArray answer; // AnswerBytes: every byte of the last answer taken
    // An exchange answered at the first attempt leaves 1 frame, one that fails both attempts
    // leaves 2. An overrun is the exception: it fails with 1, because no repeat follows it.
    size_t sends = 1;  // frames on the wire for the last exchange
    bool overrun = false;
    // Used to bring the unit to the point where its behaviour changes. Only the outcome of the
    // last round is compared, so the rounds before it could fail unnoticed.
    int repeat = 1;
};

// The steps run in order against one simulator that is loaded once, so a step sees what the
// earlier ones left behind. Moving or removing a step can change the answers expected of those
// after it.
struct ScenarioCase {
    const char* name;
    const char* file;
    std::vector<Step> steps;
};

// The link fixture supplies the simulator, the context and the link state; the parameter adds the
// case. A case is therefore pure data and needs no test body of its own.
class ScenarioFiles : public LinkTest, public ::testing::WithParamInterface<ScenarioCase> {};

// Loads the file once, then plays the steps. Each step is sent as often as it asks for and its end
// is read from the link state and from the frames the simulator recorded. The checks do not stop
// the test, so one wrong step still lets the later ones report.
TEST_P(ScenarioFiles, LinkSeesWhatTheScenarioSays) {
    const ScenarioCase& c = GetParam();
    sim.loadScenario(ScenarioFile(c.file));
    for (size_t i = 0; i < c.steps.size(); ++i) {
        const Step& s = c.steps[i];
        // All steps share the same four checks; without the index a failure would not tell which
        // step it belongs to.
        SCOPED_TRACE(testing::Message() << "step " << i);
        for (int r = 0; r < s.repeat; ++r) {
            // Cleared inside the loop, so that the count checked below covers the last round
            // alone. Cleared before the loop, a step with 40 rounds would count 40 frames instead
            // of 1.
            sim.clearFrames();
            SendFrame(ctx, s.address, s.command, s.data);
        }
        EXPECT_EQ(ls().LinkFailed, s.linkFailed);
        EXPECT_EQ(ls().AnswerOverrun, s.overrun);
        // Compared for failed steps too: this tells a silent unit, which leaves no bytes, from one
        // whose answer came but was not accepted.
        EXPECT_EQ(ls().AnswerBytes, s.answer);
        EXPECT_EQ(sim.frames().size(), s.sends);
    }
}

// A null QByteArray equals an empty one, so this matches an answer without bytes however the link
// came to empty it.
const QByteArray None;

// Answers open with the command, and values follow low byte first. The reading marked 611900 is
// 0x3C 0x56 0x89: without the top bit of the last byte that is 0x09563C, or 611900. The read
// before it, 160 86 137, gives 612000 in the same way, so the two equal requests must stay in this
// order. In the temperature row 0x2E 0x89 gives 0x092E, or 2350 for 23.50 degrees, and 0xCC 0x29
// gives 0x29CC, or 10700. The vanishing unit answers 40 frames; from the next one on neither it
// nor its module replies.
INSTANTIATE_TEST_SUITE_P(
    Shipped, ScenarioFiles,
    ::testing::Values(
        ScenarioCase{"CentralUnitWithInfraredModules",
                     "central-infrared.json",
                     {
                         {0x00, 9, {1}, false, Bytes({9, 224, 16, 0x21, 0, 2, 0, 0})},
                         {0x01, 9, {1}, false, Bytes({9, 17, 2, 3, 5, 0, 0, 0})},
                         {0x02, 9, {0}, false, Bytes({9, 21, 1, 4, 6, 0, 0, 0})},
                         {0x01, 17, {14, 0, 0}, false, Bytes({17, 8, 0, 0, 0, 0, 0, 0})},
                         {0x01, 17, {3, 0, 0}, false, Bytes({17, 0x15, 0xEC, 0x65, 0x01, 0, 0, 0})},
                         {0x02, 17, {24, 0, 2}, false, Bytes({17, 121, 167, 0, 0, 0, 0, 0})},
                         {0x02, 17, {0, 0, 3}, false, Bytes({17, 148, 145, 120, 0, 44, 1, 50})},
                         {0x02, 17, {29, 0, 3}, false, Bytes({17, 106, 127, 200, 128, 0, 2, 0})},
                         {0x01, 1, {0}, false, Bytes({1, 160, 86, 137, 0, 0, 0, 0})},
                         {0x01, 1, {0}, false, Bytes({1, 0x3C, 0x56, 0x89, 0, 0, 0, 0})}, // 611900
                         // The module's temperature: 23.50 degrees from an NTC of 10700 ohm.
                         {0x01, 2, {9}, false, Bytes({2, 0x2E, 0x89, 0xCC, 0x29, 0x00, 0, 0})},
                         // The whole infrared memories: the classic active curve, the quarel factory X2.
                         {0x01, 17, {0x00, 0x03, 0}, false, Bytes({17, 179, 240, 129, 0, 0, 0, 0})},
                         {0x02, 17, {140, 0, 0}, false, Bytes({17, 160, 240, 153, 0, 0, 0, 0})},
                         {0x10, 17, {3, 0, 0}, false, Bytes({17, 0x10, 0x4F, 0x61, 0xBC, 0x00, 0, 0})},
                         {0x13, 9, {1}, true, None, 2},
                     }},
        ScenarioCase{"NetworkUnitsGiveDecimalsOfTheirOwn",
                     "central-modules.json",
                     {
                         // NO2's result read: one decimal (answer byte 6) at device 2, none at device 1.
                         {0x20, 11, {5}, false, Bytes({11, 0x20, 255, 255, 255, 255, 1, 0})},
                         {0x10, 11, {5}, false, Bytes({11, 0x10, 20, 128, 0, 0, 0, 0})},
                     }},
        ScenarioCase{"SensorUnitReadingsChangeFromReadToRead",
                     "standalone-42.json",
                     {
                         // The gas channel's signal and digital word, then the next reading.
                         {0x10, 1, {0}, false, Bytes({1, 0x10, 0xA0, 0x56, 0x89, 0x34, 0x88, 0})},
                         {0x10, 1, {0}, false, Bytes({1, 0x10, 0x30, 0x58, 0x89, 0x36, 0x88, 0})},
                         // Temp: 23.5 degrees and its auxiliary word.
                         {0x10, 2, {1}, false, Bytes({2, 0x10, 0xEB, 0x80, 0x2E, 0x09, 0, 0})},
                         {0x10, 2, {1}, false, Bytes({2, 0x10, 0xEC, 0x80, 0x30, 0x09, 0, 0})},
                     }},
        ScenarioCase{"SilentUnit",
                     "silent.json",
                     {
                         {0x00, 9, {0}, true, None, 2},
                         {0x01, 17, {3, 0, 0}, true, None, 2},
                     }},
        ScenarioCase{"GarblingUnit",
                     "garbling.json",
                     {
                         // The module's wrong echo fails every attempt; its answer is kept.
                         {0x01, 9, {1}, true, Bytes({10, 17, 2, 3, 5, 0, 0, 0}), 2},
                         // The central unit's identification is right, its cell data are not.
                         {0x00, 9, {0}, false, Bytes({9, 224, 16, 0x21, 0, 0, 0, 0})},
                         {0x00, 17, {3, 0, 0}, false, Bytes({17, 0x00, 0x4E, 0x62, 0xBC, 0x00, 0, 0})},
                     }},
        ScenarioCase{"ChatteringUnit",
                     "chattering.json",
                     {
                         // Ten bytes wait for an 8-byte answer: the exchange ends at once.
                         {0x01, 9, {1}, true, None, 1, true},
                         {0x01, 17, {3, 0, 0}, true, None, 1, true},
                     }},
        ScenarioCase{
            "VanishingUnit",
            "vanishing.json",
            {
                {0x00, 17, {3, 0, 0}, false, Bytes({17, 0x00, 0x4E, 0x61, 0xBC, 0x00, 0, 0}), 1, false, 40},
                {0x00, 17, {3, 0, 0}, true, None, 2},
                {0x01, 9, {1}, true, None, 2},
            }}),
    [](const auto& info) { return std::string(info.param.name); });

// A chattering line sends its bytes unasked, whether or not the program sends anything.
TEST_F(LinkTest, ChatterArrivesUnasked) {
    sim.loadScenario(ScenarioFile("chattering.json"));
    SerialTransport& port = Ports(ctx).MSComm1;
    // The program keeps bytes only while an exchange waits for its answer: look as one does.
    ls().ExchangeBusy = true;
    // No frame is sent in this test, so nothing else would open the port. The fatal check ends the
    // test here, as waiting on a closed port could bring no bytes.
    ASSERT_TRUE(port.open(ls().ComPortName, ls().ComPortSettings));
    // Waiting this way keeps the event loop running while the bytes come in. Four bytes are enough
    // to see the pattern twice.
    ASSERT_TRUE(QTest::qWaitFor([&] { return port.inputCount() >= 4; }, 10000));
    // More than four bytes may have arrived by now, so only the start is compared.
    EXPECT_EQ(port.takeInput().left(4), Bytes({85, 170, 85, 170}));
    ls().ExchangeBusy = false;
    // With no frame recorded, the bytes above cannot be an answer to anything.
    EXPECT_TRUE(sim.frames().empty());
}

// A scenario's lost requests: the unit never hears the frames they take, so the write that got no
// answer changed nothing; the frames after them are carried out again.
TEST_F(LinkTest, ALostRequestOfAScenarioChangesNothing) {
    // Two lost frames are just what one exchange sends with its two attempts. The first exchange
    // therefore loses both, and the second gets through with its first frame. With 1 here the
    // repeat would already write the cell; with 3 the second exchange would need its repeat.
    const QJsonDocument doc = QJsonDocument::fromJson(R"({
        "units": [{"device": 0, "cells": {"24": [9, 9, 9, 9]}}],
        "faults": [{"kind": "lost", "command": 19, "frames": 2}]
    })");
    sim.loadScenario(doc.object());
    // Leaves only the frames of the exchange below in the count.
    sim.clearFrames();
    SendFrame(ctx, 0x00, 19, {24, 0, 1, 2, 3, 4});
    EXPECT_TRUE(ls().LinkFailed);
    // The simulator records a lost frame although the unit does not hear it, so the count shows
    // what went over the wire and not what was carried out.
    EXPECT_EQ(sim.frames().size(), 2u) << "the frame and its repeat were sent";
    // The stored bytes differ from the written ones in every place, so even a partly done write
    // would show.
    EXPECT_EQ(sim.cell(0, 0, 24), (sim::Cell{9, 9, 9, 9}));
    // The same frame as before, so the different outcome can only come from the fault being used
    // up. The first byte names cell 24, the last four are its new content.
    SendFrame(ctx, 0x00, 19, {24, 0, 1, 2, 3, 4});
    EXPECT_FALSE(ls().LinkFailed);
    EXPECT_EQ(sim.cell(0, 0, 24), (sim::Cell{1, 2, 3, 4}));
}

// ---- Scenarios that cannot be loaded ----

struct BadCase {
    const char* name;
    // Has to be well-formed JSON, since the test stops at a parse error; only the content may be
    // wrong. Broken text is covered by the file tests further down.
    const char* json;
    const char* reason; // the error message
};

// Stands apart from the link fixture because loading alone is tested: no port is opened and no
// frame sent.
class BadScenario : public ::testing::TestWithParam<BadCase> {};

// Loads a wrong document into a fresh simulator, compares the whole message of the exception, then
// looks whether anything was placed. Several documents give a valid device 0 before the wrong
// entry, such as the one with device 16 second. A loader that placed units while still reading
// would leave that first unit behind and fail the last check.
TEST_P(BadScenario, IsRefusedWithItsReasonAndChangesNothing) {
    const BadCase& c = GetParam();
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(c.json, &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << c.json;
    sim::AnalyserSim sim;
    try {
        sim.loadScenario(document.object());
        // Reached only when nothing was thrown; without it a document that loads could pass
        // unnoticed.
        ADD_FAILURE() << "loaded";
    } catch (const sim::ScenarioError& e) {
        // The full text is compared, so a new known key or a changed wording has to be carried
        // over into the cases below.
        EXPECT_EQ(QString::fromUtf8(e.what()), QString::fromUtf8(c.reason));
    }
    EXPECT_FALSE(sim.inspect([](sim::SimModel& m) { return m.unit(0, 0).present; }));
}

// A reason starts with the path to the wrong place, list positions counted from 0 and free keys in
// quotes: units[1].device is the second unit. Faults that no single value carries name the entry,
// as the missing type does, or the whole list, as the module without its unit does. Many values
// lie just past a limit: 16 for a device up to 15, 256 for a byte, five bytes for a cell of four,
// 64 for a write pointer up to 63. The keys known to a fault depend on its kind, so delayMs is
// refused for a silent one.
INSTANTIATE_TEST_SUITE_P(
    Loader, BadScenario,
    ::testing::Values(
        BadCase{"UnknownTopKey", R"({"unit": []})",
                "unit: unknown key (known here: description, fill, units, modbus, displayModule, faults)"},
        BadCase{
            "UnknownUnitKey", R"({"units": [{"device": 0, "colour": 1}]})",
            "units[0].colour: unknown key (known here: device, slot, kind, type, version, subCode, extended, "
            "serial, hearsAt, cells, memories, byteMemories, blockMemory, logger, channels, status, infrared, preset, "
            "results, decimals, outputTest)"},
        BadCase{"InfraredMemoryOnACentralUnit", R"({"units": [{"device": 0, "infrared": true}]})",
                "units[0].infrared: only a module of an infrared type (16 to 22) has an infrared memory"},
        BadCase{"InfraredMemoryOfAnotherModule",
                R"({"units": [{"device": 0}, {"device": 0, "slot": 1, "type": 32, "infrared": true}]})",
                "units[1].infrared: only a module of an infrared type (16 to 22) has an infrared memory"},
        BadCase{"DeviceOutOfRange", R"({"units": [{"device": 0}, {"device": 16}]})",
                "units[1].device: expected a whole number 0 to 15"},
        BadCase{"DeviceAsText", R"({"units": [{"device": "0"}]})",
                "units[0].device: expected a whole number 0 to 15"},
        BadCase{"CellTooLong", R"({"units": [{"device": 0, "cells": {"14": [1, 2, 3, 4, 5]}}]})",
                "units[0].cells.\"14\": expected a list of 1 to 4 bytes (numbers 0 to 255) or a number 0 to "
                "4294967295"},
        BadCase{"CellByteTooBig", R"({"units": [{"device": 0, "cells": {"14": [256]}}]})",
                "units[0].cells.\"14\": expected a list of 1 to 4 bytes (numbers 0 to 255) or a number 0 to "
                "4294967295"},
        BadCase{"CellNumberNotANumber", R"({"units": [{"device": 0, "cells": {"x": 1}}]})",
                "units[0].cells.\"x\": expected a key that is a whole number 0 to 65535"},
        BadCase{"ModuleWithoutType", R"({"units": [{"device": 0}, {"device": 0, "slot": 1}]})",
                "units[1]: a standalone unit or a module needs \"type\""},
        BadCase{"ModuleWithoutItsUnit", R"({"units": [{"device": 0}, {"device": 3, "slot": 1, "type": 17}]})",
                "units: the module at device 3 slot 1 needs a unit at slot 0"},
        BadCase{"PlaceGivenTwice", R"({"units": [{"device": 0}, {"device": 0}]})",
                "units[1]: device 0 slot 0 is given twice"},
        BadCase{"ByteMemoryOverCells",
                R"({"units": [{"device": 0, "memories": {"3": {}}, "byteMemories": {"3": {}}}]})",
                "units[0].byteMemories.\"3\": memory type 3 holds cells; it cannot be addressed by byte"},
        BadCase{"ChannelValueOutOfRange",
                R"({"units": [{"device": 0, "channels": {"0": {"value": [1, 40000]}}}]})",
                "units[0].channels.\"0\".value[1]: expected a whole number -32768 to 32767"},
        BadCase{"UnknownFaultKind", R"({"faults": [{"kind": "silence"}]})",
                "faults[0].kind: expected one of chatter, badCrc, garble, late, lost, noise, powerCycle, "
                "silent, split, surplus, unplug"},
        BadCase{"KeyTheFaultDoesNotUse", R"({"faults": [{"kind": "silent", "delayMs": 5}]})",
                "faults[0].delayMs: unknown key (known here: kind, device, slot, command, after, frames)"},
        BadCase{"ChatterWithoutInterval", R"({"faults": [{"kind": "chatter"}]})",
                "faults[0]: chatter needs \"intervalMs\""},
        BadCase{"FaultsNotAList", R"({"faults": {"kind": "silent"}})", "faults: expected a list [...]"},
        BadCase{"LoggerAndBlockMemory",
                R"({"units": [{"device": 0, "blockMemory": {"size": 8192}, "logger": {}}]})",
                "units[0].logger: a unit holds a logger or a block memory, not both"},
        BadCase{"LoggerStartNotATime", R"({"units": [{"device": 0, "logger": {"firstStart": "today"}}]})",
                "units[0].logger.firstStart: expected a time such as \"2024-03-05T10:00:00\" in 2000 to 2099"},
        BadCase{"LoggerWritePointerOutOfRange", R"({"units": [{"device": 0, "logger": {"writePointer": 64}}]})",
                "units[0].logger.writePointer: expected a whole number 0 to 63"}),
    [](const auto& info) { return std::string(info.param.name); });

// A logger of a scenario is the unit's block memory, written as the logger images of the tests are.
TEST(ScenarioLogger, IsTheUnitsBlockMemory) {
    // Twenty used blocks from pointer 50 on run past the last block, 63, so this logger also
    // covers the wrap to the start of the memory.
    const QJsonDocument document = QJsonDocument::fromJson(R"({"units": [{"device": 2, "kind": "standalone",
        "type": 40, "logger": {"seed": 7, "firstStart": "2025-06-01T08:30:00", "interval": 10,
        "usedBlocks": 20, "writePointer": 50, "blocksPerRun": 5}}]})");
    ASSERT_TRUE(document.isObject());
    sim::AnalyserSim sim;
    sim.loadScenario(document.object());
    // Repeats the values of the JSON above by hand; the two must be changed together. The images
    // can be compared byte by byte only because the seed is the same.
    sim::LoggerImageOptions o;
    o.seed = 7;
    // The time in the scenario names no zone. Taking it as UTC here keeps the expected image the
    // same on machines set to different zones.
    o.firstStart = QDateTime(QDate(2025, 6, 1), QTime(8, 30), Qt::UTC);
    o.interval = 10;
    o.usedBlocks = 20;
    o.writePointer = 50;
    o.blocksPerRun = 5;
    // The lambda returns the memory by value, so it can be used after inspect has ended.
    const QByteArray memory = sim.inspect([](sim::SimModel& m) { return m.unit(2, 0).blockMemory; });
    EXPECT_EQ(memory.size(), sim::LoggerImageBytes);
    EXPECT_EQ(memory, sim::GenerateLoggerImage(o));
    // The oldest block at the write pointer, the newest over the end of the memory.
    EXPECT_NE(memory.mid(50 * sim::LoggerBlockBytes, 6), QByteArray(6, '\xFF'));
    // The newest block is 50 + 20 - 1 = 69, which is 5 after the wrap at 64. Blocks 50 to 63 hold
    // 14 of the twenty and blocks 0 to 5 the other six.
    EXPECT_NE(memory.mid(5 * sim::LoggerBlockBytes, 6), QByteArray(6, '\xFF'));
    // Block 6 is the first one behind the newest and was not used, so it still reads 0xFF
    // throughout.
    EXPECT_EQ(memory.mid(6 * sim::LoggerBlockBytes, sim::LoggerBlockBytes), QByteArray(sim::LoggerBlockBytes, '\xFF'));
}

// Errors met while loading from a path carry that path in front, whether the text does not parse,
// the content is wrong or the file cannot be read.
TEST(ScenarioFileErrors, NameTheFileAndWhereTheTextIsWrong) {
    QTemporaryDir dir;
    // The file is closed when the lambda returns, so the text is on disk before a loader opens it.
    // The check on opening is not a fatal one, because those cannot be used in a function that
    // returns a value.
    const auto write = [&](const char* name, const QByteArray& text) {
        const QString path = dir.filePath(QLatin1String(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return path;
    };
    // Starts with a new simulator on each call. A file that loads gives a text that matches none
    // of the expected reasons, so it shows as a failure.
    const auto reason = [](const QString& path) -> QString {
        sim::AnalyserSim sim;
        try {
            sim.loadScenario(path);
        } catch (const sim::ScenarioError& e) {
            return QString::fromUtf8(e.what());
        }
        return QStringLiteral("loaded");
    };
    // In the third line the brace after the surplus comma stands in column 18, and the position
    // reported is the one past it, 19. The words after the position are those of Qt's parser.
    const QString broken = write("broken.json", "{\n  \"units\": [\n    {\"device\": 0,}\n  ]\n}\n");
    EXPECT_EQ(reason(broken),
              broken + ": not valid JSON at line 3, column 19: object is missing after a comma");
    // Valid JSON, but a list, so it gets past the parser and is refused for its shape.
    const QString list = write("list.json", "[]");
    EXPECT_EQ(reason(list), list + ": expected an object {...} at the top");
    const QString unknown = write("unknown.json", R"({"units": [{"device": 0, "slots": 1}]})");
    // Only the start is compared; the list of known keys that follows is checked in full by the
    // cases above.
    EXPECT_TRUE(reason(unknown).startsWith(unknown + ": units[0].slots: unknown key"));
    const QString missing = dir.filePath("missing.json");
    // What follows is the reason for the failed read, whose wording the test leaves open.
    EXPECT_TRUE(reason(missing).startsWith(missing + ": cannot read: ")) << reason(missing).toStdString();
}

// ---- analyser-sim --scenario ----

TEST(AnalyserSimProgram, RefusesABadScenarioWithItsReason) {
    QTemporaryDir dir;
    const QString path = dir.filePath("bad.json");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"({"units": [{"device": 0, "cells": {"14": "four"}}]})");
    // Closed here because the file object lives to the end of the test, while another process has
    // to read the text before that.
    f.close();

    // One file with wrong content and one that does not exist: both must end the program in the
    // same way.
    for (const QString& file : {path, dir.filePath("missing.json")}) {
        QProcess program;
        program.start(QStringLiteral(ANALYSER_SIM_PROGRAM), {"--pty", "--scenario", file});
        // A program that went on to serve the scenario would not end by itself and would fail here
        // after a minute.
        ASSERT_TRUE(program.waitForFinished(60000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 2);
        const QString err = QString::fromUtf8(program.readAllStandardError());
        EXPECT_TRUE(err.startsWith("analyser-sim: " + file + ": ")) << err.toStdString();
        // The port is announced on standard output, so an empty one shows that no port was offered
        // for a refused scenario.
        EXPECT_TRUE(program.readAllStandardOutput().isEmpty());
    }
}

// Runs the real program: waits for it to announce its port, makes one exchange over that port,
// then asks it to stop and expects an orderly end.
TEST(AnalyserSimProgram, ServesAScenarioOnItsPseudoTerminal) {
    QProcess program;
    program.start(QStringLiteral(ANALYSER_SIM_PROGRAM),
                  {"--pty", "--scenario", ScenarioFile("central-infrared.json")});
    QString port;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Takes whole lines only, so a port name that has arrived in part is not mistaken for
            // the full one.
            while (program.canReadLine()) {
                const QString line = QString::fromUtf8(program.readLine()).trimmed();
                // The prefix is 13 characters long with its closing space, which is the number cut
                // off below.
                if (line.startsWith("serial port: "))
                    port = line.mid(13);
            }
            // Also ends the wait when the program has stopped, so a failed start is reported at
            // once with its error output and not after a minute.
            return !port.isEmpty() || program.state() == QProcess::NotRunning;
        },
        60000));
    ASSERT_FALSE(port.isEmpty()) << program.readAllStandardError().toStdString();

    {
        // Lives in a block of its own, so the context is gone before the program is told to stop.
        AppContext ctx;
        ctx.ui().setScripted(true);
        LinkState& ls = ctx.get<LinkState>();
        ls.ComPortName = port;
        // The same request and answer as in the first case of the shipped files, this time across
        // two processes.
        SendFrame(ctx, 0x02, 17, {0, 0, 3});
        EXPECT_FALSE(ls.LinkFailed);
        EXPECT_EQ(ls.AnswerBytes, Bytes({17, 148, 145, 120, 0, 44, 1, 50}));
    }
    // On Unix this sends SIGTERM. The exit checked below is normal only if the program handles the
    // signal and returns 0; being ended by the signal would count as a crash.
    program.terminate();
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
}

} // namespace
