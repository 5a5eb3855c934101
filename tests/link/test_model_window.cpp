// The model window of the service-window kit, against the simulated analyser: what src/README.md
// promises of a window written that way holds.
#include "LinkFixture.h"
#include "ModelWindow.h"
#include "link/UnitRoute.h"

#include <QTest>

using namespace tervo;
using namespace tervo::test;

namespace {

class ModelWindowTest : public LinkTest {
protected:
    void SetUp() override {
        LinkTest::SetUp();
        sim.configure([](sim::SimModel& m) {
            m.addUnit(0, 0);
            m.setCell(0, 0, frmExample::Cell, {12, 0, 0, 0});
        });
        sim.setChannel(0, 0, 0, {.signal = {1234}});
        for (const auto& [key, text] : {std::pair{"Example_001", "Example"}, {"Example_002", "Channel 1"},
                                        {"Example_003", "Averaging time [s]:"}, {"Txt_Save", "Save"},
                                        {"Txt_Close", "Close"}, {"TxtMsg_006", "Operation failed"}})
            ctx.dict().insert(QString::fromLatin1(key), QString::fromLatin1(text));
        // Who the unit is, read as a menu item reads it before it opens a window for the unit.
        ReadUnitSerial(ctx, UnitAt(0, 0));
        sim.clearFrames();
    }
};

TEST_F(ModelWindowTest, ReadsShowsMarksSavesAndReadsLive) {
    frmExample w(ctx);
    w.show();
    EXPECT_TRUE(CheckLayout(&w).isEmpty());
    EXPECT_EQ(w.txtTime->text(), "12");
    EXPECT_FALSE(IsMarkedChanged(w.lblTime));

    QTest::keyClicks(w.txtTime, "0"); // "120"
    EXPECT_TRUE(IsMarkedChanged(w.lblTime));
    QTest::mouseClick(w.cmdSave, Qt::LeftButton);
    EXPECT_EQ(sim.cell(0, 0, frmExample::Cell)[0], 120);
    EXPECT_FALSE(IsMarkedChanged(w.lblTime));
    EXPECT_TRUE(w.live.running()) << "the save's pause restores the live reading";

    ASSERT_TRUE(w.live.readNow());
    EXPECT_EQ(w.lblSignal->text(), "1234");
    w.live.stop();
}

// A value the unit did not give shows as not read: the setting whose opening read went unanswered,
// and the live signal whose read did.
TEST_F(ModelWindowTest, AValueTheUnitDidNotGiveShowsAsNotRead) {
    sim.addStandingFault({.kind = sim::FaultKind::Silence, .frames = -1, .command = 17});
    frmExample w(ctx);
    w.live.stop();
    sim.clearFaults();
    EXPECT_EQ(w.txtTime->text(), "---");

    sim.addStandingFault({.kind = sim::FaultKind::Silence, .frames = -1, .command = 1});
    static_cast<void>(w.live.readNow());
    sim.clearFaults();
    EXPECT_EQ(w.lblSignal->text(), "---");
}

// The close question with unsaved changes: (answer, unit answers?) -> (window closes?, cell value).
TEST_F(ModelWindowTest, CloseWithUnsavedChangesAsksAndKeepsTheWindowWhenTheSaveFails) {
    struct Case {
        MsgResult answer;
        bool unitAnswers;
        bool closes;
        uint8_t cell;
    };
    const Case cases[] = {
        {MsgResult::Cancel, true, false, 12},
        {MsgResult::No, true, true, 12},
        {MsgResult::Yes, true, true, 30},
        // The write reaches the unit but its answer is lost: the save failed, so the window stays, and
        // the link writes the old byte back (that write too reaches the unit unanswered).
        {MsgResult::Yes, false, false, 12},
    };
    for (const Case& c : cases) {
        sim.setCell(0, 0, frmExample::Cell, {12, 0, 0, 0});
        auto* w = new frmExample(ctx);
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->live.stop();
        w->show();
        QTest::keyClicks(w->txtTime, "\b\b30");
        if (!c.unitAnswers)
            sim.addStandingFault({sim::FaultKind::Silence, -1, 16});
        ctx.ui().queueAnswer(c.answer);
        EXPECT_EQ(w->close(), c.closes) << static_cast<int>(c.answer);
        EXPECT_EQ(sim.cell(0, 0, frmExample::Cell)[0], c.cell);
        EXPECT_EQ(ctx.ui().shownKeys().contains("TxtMsg_006"), !c.unitAnswers);
        ctx.ui().clearShown();
        sim.clearFaults();
        delete w;
    }
}

} // namespace

// ---- A window writes only what it read ----

// The model window with a second cell it may write: declared among the cells it writes without
// reading, or not.
class frmExampleWithCell200 : public frmExample {
public:
    static constexpr int Other = 200;

    frmExampleWithCell200(AppContext& ctx, bool declared) : frmExample(ctx) {
        live.stop();
        if (declared)
            WritesUnread({{Other, Other + 3}});
    }
    bool read(int cell) { return ReadCell(ctx_, cell).ok; }
    // Writes 77 into byte 0 of the cell with store and read back, in an operation of the window.
    bool save(int cell) {
        const OperationScope operation(ctx_, this);
        return WriteVerified(ctx_, CellWrite::Byte(cell, 0, 77)) == WriteStep::None;
    }
};

// A dialog of the window for its unit: it shares the window's unit and record of reads, and declares
// nothing itself.
class diaExample : public ServiceDialog {
public:
    explicit diaExample(frmExample* caller) : ServiceDialog(caller->context(), caller) {}
    bool save(int cell) {
        const OperationScope operation(ctx_, this);
        return WriteVerified(ctx_, CellWrite::Byte(cell, 0, 77)) == WriteStep::None;
    }
};

TEST_F(ModelWindowTest, ASettingsCellIsWrittenOnlyWhenTheWindowReadItOrDeclaredIt) {
    struct Case {
        const char* what;
        int cell;
        bool declared;
        std::vector<bool> reads; // the reads of the cell before the save, answered or not
        bool byDialog;
        bool written;
    };
    const Case cases[] = {
        {"the cell read at the opening", frmExample::Cell, false, {}, false, true},
        {"a cell never read", frmExampleWithCell200::Other, false, {}, false, false},
        {"a cell never read, declared", frmExampleWithCell200::Other, true, {}, false, true},
        {"a cell read first", frmExampleWithCell200::Other, false, {true}, false, true},
        {"a cell read, then not answered", frmExampleWithCell200::Other, false, {true, false}, false, false},
        {"a declared cell whose read was not answered", frmExampleWithCell200::Other, true, {false}, false, false},
        {"by a dialog, a cell its caller read", frmExampleWithCell200::Other, false, {true}, true, true},
        {"by a dialog, a cell its caller declared", frmExampleWithCell200::Other, true, {}, true, false},
    };
    for (const Case& c : cases) {
        sim.setCell(0, 0, c.cell, {12, 0, 0, 0});
        sim.powerCycle(0);
        frmExampleWithCell200 w(ctx, c.declared);
        for (const bool answered : c.reads) {
            if (!answered)
                sim.addStandingFault({.kind = sim::FaultKind::Silence, .frames = -1, .command = 17});
            EXPECT_EQ(w.read(c.cell), answered) << c.what;
            sim.clearFaults();
        }
        ctx.ui().clearShown();
        diaExample dialog(&w);
        EXPECT_EQ(c.byDialog ? dialog.save(c.cell) : w.save(c.cell), c.written) << c.what;
        sim.powerCycle(0);
        EXPECT_EQ(sim.cell(0, 0, c.cell)[0], c.written ? 77 : 12) << c.what;
        // A refused write says which cell was not read, and its store does not go out either.
        const auto& shown = ctx.ui().shown();
        EXPECT_EQ(shown.size(), c.written ? 0 : 1) << c.what;
        if (!c.written && !shown.empty()) {
            EXPECT_TRUE(shown.front().textKey == "TxtLink_NotRead" && shown.front().text.endsWith(QString::number(c.cell)))
                << c.what << ": " << shown.front().text.toStdString();
        }
    }
}
