// The temperature module window against the simulated module: what it reads when it opens, the live
// cycle, the references it sends, zeroing with its reports, and closing with the saved position.

#include "AuxModuleFixture.h"

#include "core/IniFiles.h"
#include "core/Lang.h"
#include "core/WindowNames.h"
#include "link/Commands.h"
#include "core/WindowKit.h"
#include "link/LiveReading.h"
#include "modules/frmVyrnTemp.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace tervo;
using namespace tervo::test;

namespace {

// Runs the temperature module's window against a simulated module and checks the frames sent, the
// texts shown and the state left behind. Constructing the window starts its live reading, during
// which changes and closing are blocked, so tests of the opening or of closing build it directly.
// The others use open() and work with the reading stopped. Command4_Click() switches the reading
// on and off, and Timer1().readNow() makes one cycle without waiting for the timer. Module actions
// and shown messages pile up, so tests clear them before each step they count.
class TemperatureModuleTest : public InEachLocale<AuxModuleWindowTest<frmVyrnTemp>> {
protected:
    std::shared_ptr<sim::SimModuleLive> makeModule() override { return sim::TemperatureModule(units, 0, Slot); }
    uint8_t moduleType() const override { return 48; }

    void stopLiveReading(frmVyrnTemp& w) override { w.Command4_Click(); }
};

} // namespace

TEST_P(TemperatureModuleTest, OpeningReadsTheModuleAndStartsReading) {
    window = std::make_unique<frmVyrnTemp>(ctx);
    std::vector<std::string> expected{"9"};
    // The channels form the inner loop: offset 2 is read for all ten of them before offset 12 is
    // begun. With the leading command 9, the ten cells 1400, 1404 to 1436 and the final cell 3,
    // opening takes 1 + 20 + 10 + 1 = 32 frames.
    for (int k : {2, 12})
        for (int i = 0; i < 10; ++i)
            expected.push_back("17:" + std::to_string(ChannelBlockCell(i, k)));
    for (int i = 0; i < 10; ++i)
        expected.push_back("17:" + std::to_string(1400 + 4 * i));
    expected.push_back("17:3");
    EXPECT_EQ(framesSent(), expected);
    EXPECT_TRUE(window->Timer1().running());
    EXPECT_TRUE(ctx.get<CoreState>().OperationBusy);
    EXPECT_FALSE(window->cmdKal[0]->isEnabled()) << "nothing changes the module while it reads";

    const frmVyrnTemp& w = *window;
    EXPECT_EQ(w.lblVersion->text(), QStringLiteral("Module software version: 2.4"));
    EXPECT_EQ(w.RefSig[1]->text(), QStringLiteral("1501")) << "thermocouples in microvolts";
    EXPECT_EQ(w.RefSig[4]->text(), QStringLiteral("102")) << "resistances in tenths of an ohm";
    EXPECT_EQ(w.RefSig[9]->text(), QStringLiteral("1045"));
    EXPECT_EQ(w.txtUsred[3]->text(), QStringLiteral("6"));
    EXPECT_EQ(w.Text3[2]->text(), QStringLiteral("-502"));
    EXPECT_EQ(w.Text13->text(), QStringLiteral("31415926"));
}

// A read without an answer shows as not read, never as the value of the bytes a lost answer leaves.
TEST_P(TemperatureModuleTest, FailedReadsShowAsNotRead) {
    // The module is silenced before open(), because the opening reads are the ones that have to
    // fail.
    module->silent = true;
    sim::Fault f;
    f.kind = sim::FaultKind::Silence;
    f.frames = -1;
    f.slot = Slot;
    sim.addStandingFault(f);
    open();
    const QString notRead = QStringLiteral("---");
    EXPECT_EQ(window->Text3[0]->text(), notRead);
    EXPECT_EQ(window->txtUsred[0]->text(), notRead);
    // The reference box stays empty instead of showing dashes; its text is what a calibration
    // sends.
    EXPECT_TRUE(window->RefSig[0]->text().isEmpty());
    EXPECT_EQ(window->Text13->text(), notRead);
    EXPECT_EQ(window->lblVersion->text(), QStringLiteral("Module software version: ---"));
}

TEST_P(TemperatureModuleTest, ALiveCycleShowsEveryRow) {
    open();
    // Set before the cycle runs: this one channel must show dashes while its neighbours keep their
    // values.
    module->channels[2].valueWordZero = true;
    window->Command4_Click();
    ASSERT_TRUE(window->Timer1().readNow());
    window->Command4_Click();
    const frmVyrnTemp& w = *window;
    EXPECT_EQ(w.txtSygnalWuV[1]->text(), QStringLiteral("10100"));
    EXPECT_EQ(w.Text2[1]->text(), QStringLiteral("301"));
    EXPECT_EQ(w.txtWynik[0]->text(), inLocale("25.0"));
    EXPECT_EQ(w.txtWynik[2]->text(), QStringLiteral("---"));
    EXPECT_EQ(w.txtWynik[9]->text(), inLocale("25.9"));
    EXPECT_EQ(w.txtWynikAux[5]->text(), inLocale("100.5"));
    // Ten reads of each command are exactly one per channel, so starting and stopping the reading
    // must not add a cycle of its own.
    EXPECT_EQ(module->commandOneReads, 10);
    EXPECT_EQ(module->commandTwoReads, 10);
}

// Row 0 is sent as typed, while rows 4, 7 and 8 are sent in tenths: 110.5 goes out as 1105, -20 as
// -200 and 3 as 30.
TEST_P(TemperatureModuleTest, CalibrationSendsTheReferenceInTheRowsUnit) {
    struct Case {
        int row;
        const char* text;
        int sent;
    };
    const Case cases[] = {{0, "1500", 1500}, {4, "110.5", 1105}, {7, "-20", -200}, {8, "3", 30}};
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        // Cleared in each pass, so that the count of one covers this row's click alone.
        clearModuleActions();
        window->RefSig[c.row]->setText(QString::fromLatin1(c.text));
        window->cmdKal[c.row]->click();
        const std::vector<QByteArray> actions = moduleActions();
        ASSERT_EQ(actions.size(), 1u) << "one calibration command, no store";
        EXPECT_EQ(ChannelCommandOf(actions[0]), (std::array<int, 3>{6, c.row, c.sent}));
    }
    clearModuleActions();
    window->RefSig[1]->setText(QStringLiteral("abc"));
    window->cmdKal[1]->click();
    EXPECT_TRUE(moduleActions().empty()) << "a reference that is no number is not sent";
    EXPECT_EQ(ctx.ui().shownKeys().last(), QStringLiteral("TxtKolva_001"));

    // A calibration the module did not answer is told after the refresh.
    ctx.ui().clearShown();
    window->RefSig[1]->setText(QStringLiteral("1500"));
    loseNext(6);
    window->cmdKal[1]->click();
    EXPECT_EQ(ctx.ui().shownKeys(), QStringList{QStringLiteral("TxtMsg_132")});
    // The lost command never reached the module, so its list is still empty since the last
    // clearing.
    EXPECT_TRUE(moduleActions().empty());
}

TEST_P(TemperatureModuleTest, ZeroAndRemoveReportWhatHappened) {
    struct Case {
        const char* name;
        bool remove;
        bool fail;
        // The first byte is the channel, followed by a word, low byte first: 0x8000, the shifted
        // zero, for zeroing and 0 for removing. The length 4 has to be given, since QByteArray
        // would otherwise end the text at its first zero byte.
        QByteArray frame; // bytes 2 to 5
        const char* key;
    };
    const Case cases[] = {
        {"zero", false, false, QByteArray("\x03\x00\x80\x00", 4), "TxtMsg_026"},
        {"remove", true, false, QByteArray("\x03\x00\x00\x00", 4), "TxtMsg_046"},
        {"failed zero", false, true, {}, "TxtMsg_132"},
        {"failed remove", true, true, {}, "TxtMsg_132"},
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearModuleActions();
        ctx.ui().clearShown();
        if (c.fail)
            failNext(c.remove ? 20 : 5);
        (c.remove ? window->cmdUsun : window->cmdZeruj)[3]->click();
        // Exactly one message per click; the assertion also protects the call of first() below.
        ASSERT_EQ(ctx.ui().shown().size(), 1);
        const ShownMessage& box = ctx.ui().shown().first();
        EXPECT_EQ(box.textKey, QString::fromLatin1(c.key));
        EXPECT_TRUE(box.title.endsWith(ctx.text(QStringLiteral("TxtTypElch_001")) + QStringLiteral("3)")));
        if (!c.fail) {
            const std::vector<QByteArray> actions = moduleActions();
            ASSERT_EQ(actions.size(), 1u) << "no store command";
            EXPECT_EQ(actions[0].mid(2, 4), c.frame);
        }
        // Checked for the failing rows too: a lost command must not leave the window busy or its
        // button disabled.
        EXPECT_FALSE(ctx.get<CoreState>().OperationBusy);
        EXPECT_TRUE(window->Command1->isEnabled());
    }
}

TEST_P(TemperatureModuleTest, ClosesOnlyWhenStoppedAndKeepsItsPosition) {
    window = std::make_unique<frmVyrnTemp>(ctx);
    window->show();
    EXPECT_FALSE(window->close()) << "the reading runs";
    EXPECT_TRUE(window->isVisible());
    window->Command4_Click();
    EXPECT_TRUE(window->Command1->isEnabled());
    window->move(300, 210);
    EXPECT_TRUE(window->close());
    // The position is stored at 15 units per pixel: 300 * 15 = 4500 and 210 * 15 = 3150. The new
    // window below must turn this back into 300, 210.
    EXPECT_EQ(ReadIni(ctx, QStringLiteral("StartUpPosition"), QStringLiteral("frmVyrnTempLeft"), QStringLiteral("0")),
              QStringLiteral("4500"));
    EXPECT_EQ(ReadIni(ctx, QStringLiteral("StartUpPosition"), QStringLiteral("frmVyrnTempTop"), QStringLiteral("0")),
              QStringLiteral("3150"));
    // The old window is destroyed first; assigning the new one directly would construct it while
    // the old one still existed.
    window.reset();
    window = std::make_unique<frmVyrnTemp>(ctx);
    EXPECT_EQ(window->pos(), QPoint(300, 210));
}

// The layout holds with the shipped texts; the window's picture is saved in the build folder.
TEST_P(TemperatureModuleTest, LayoutHolds) {
    // The texts are loaded before open(), so the window is built with them and the layout is
    // measured on their real lengths.
    ctx.get<clsLang>().strMarker = QStringLiteral("xx");
    ctx.get<clsLang>().LanguageLoad(ctx);
    open();
    window->Command4_Click();
    // One live cycle fills the value boxes, so that the layout is checked with readings in them.
    ASSERT_TRUE(window->Timer1().readNow());
    window->show();
    // Every fault is reported on its own, so one run lists them all.
    for (const LayoutFault& f : CheckLayout(window.get()))
        ADD_FAILURE() << f.control.toStdString() << ": " << f.what.toStdString();
    // The name is the same for each locale, so a later run replaces the picture of an earlier one.
    EXPECT_TRUE(window->grab().save(QStringLiteral(TERVO_PROGRAM_DIR "/tervo-frmVyrnTemp.png")));
}

INSTANTIATE_TEST_SUITE_P(Locales, TemperatureModuleTest, ::testing::ValuesIn(TestLocales), LocaleName);
