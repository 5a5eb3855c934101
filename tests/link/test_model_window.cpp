// The model window of the service-window kit, against the simulated analyser: what src/README.md
// promises of a window written that way holds.
#include "LinkFixture.h"
#include "ModelWindow.h"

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
        // The write reaches the unit but its answer is lost: the save failed, so the window stays.
        {MsgResult::Yes, false, false, 30},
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
