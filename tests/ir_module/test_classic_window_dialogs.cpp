// The zero-shift and divider dialogs opened from the classic infrared window itself: the dialogs are
// registered under the names the window opens, and they fill the window's own boxes (a box the
// window lacks would fail the test).
#include "IrModuleSim.h"
#include "core/WindowNames.h"
#include "ir_module/DividerDialogs.h"
#include "ir_module/ModuleDialogs.h"
#include "ir_module/ZeroShiftDialogs.h"
#include "ir_module/frmVyrnIR2ch.h"
#include "ir_module/frmVyrnIR2ch_quarel.h"
#include "RoundTrip.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <map>
#include <memory>

using namespace tervo;
using namespace tervo::test;

namespace {

class ClassicWindowDialogs : public InEachLocale<IrModuleSimTest> {
protected:
    void SetUp() override {
        classicMemory.decimals = 1;
        IrModuleSimTest::SetUp();
        selectSlot(ClassicSlot);
        ctx.get<CoreState>().ServiceMode = true;
        RegisterModuleDialogs(ctx);
    }
    void TearDown() override {
        if (window)
            window->CloseByProgram();
        window.reset();
        IrModuleSimTest::TearDown();
    }

    std::unique_ptr<frmVyrnIR2ch> window;
};

TEST_P(ClassicWindowDialogs, ZeroShiftAndDividerFillTheWindowsBoxes) {
    window = std::make_unique<frmVyrnIR2ch>(ctx);
    frmVyrnIR2ch& w = *window;
    w.Command7_Click(); // the live reading stops, the settings buttons are at hand
    ctx.ui().setModalHandler([](QWidget* dialog) {
        if (auto* zero = qobject_cast<diaZeroShiftIR*>(dialog)) {
            zero->Text1->setText("100");
            zero->Text2->setText("2.5");
            zero->OKButton_Click();
        } else if (auto* divider = qobject_cast<diaDividerIR*>(dialog)) {
            divider->Option5[1]->setChecked(true); // %
            divider->OKButton_Click();
        }
        dialog->close();
    });

    w.Command17->click();
    EXPECT_EQ(w.txtZeroShift->text(), QLatin1String("100"));
    EXPECT_EQ(w.txtZeroGas->text(), inLocale("2.5"));  // older firmware: 25 stored with one decimal
    EXPECT_EQ(w.Label16->text(), inLocale("(7.4ppm)")); // 100 x 8 / 108
    EXPECT_EQ(sim.cell(0, ClassicSlot, 264)[0], 25);

    w.txtStezenie[2]->setText("5000");
    w.Command10->click();
    EXPECT_EQ(w.Text15->text(), QLatin1String("%"));
    EXPECT_EQ(w.lblJedn[1]->text(), QLatin1String("%"));
    EXPECT_EQ(w.txtStezenie[2]->text(), inLocale("0.5"));
    EXPECT_EQ(sim.cell(0, ClassicSlot, 256)[2], 1);
    EXPECT_TRUE(ctx.ui().shown().isEmpty());
    EXPECT_EQ(ctx.windows().requested(), QStringList({WindowName::diaZeroShiftIR, WindowName::diaDividerIR}));
}

// The classic window beside a window on another unit, opened after it: the quarel window of the module
// in slot 2 (its reads come later), or a window on a small analyser at device 2, whose type the link
// then names (a type that keeps its range, divider and rounders in other cells). Every module dialog the
// classic window opens, saved with no edit, leaves the classic module as it was.
TEST_P(ClassicWindowDialogs, BesideAnotherUnitsWindowItsDialogsSaveOnlyWhatItsModuleHeld) {
    const char* const others[] = {"the quarel window", "a small analyser's window"};
    for (const char* other : others) {
        SCOPED_TRACE(other);
        selectSlot(ClassicSlot);
        window = std::make_unique<frmVyrnIR2ch>(ctx);
        window->Command7_Click();
        std::unique_ptr<frmVyrnIR2ch_quarel> quarel;
        if (other == others[0]) {
            selectSlot(QuarelSlot);
            quarel = std::make_unique<frmVyrnIR2ch_quarel>(ctx);
            quarel->Command7_Click();
        } else {
            // As the dispatcher leaves the link for a window on the analyser of type 40 at device 2.
            units.standaloneUnit(2, 40, {40, 1, 0});
            ls().UnitTable[2][0][0] = 40;
            ls().DeviceNumber = 2;
            ls().CurrentSlot = 0;
            ls().CurrentAddress = 0x20;
            ls().DeviceTypeCode = 40;
        }
        std::map<int, sim::Cell> before;
        for (int c = 0; c < 512; ++c)
            before[c] = sim.cell(0, ClassicSlot, c);
        QStringList opened;
        ctx.ui().setModalHandler([&opened](QWidget* dialog) {
            opened << dialog->objectName();
            for (const char* save : {"OKButton", "Command1"})
                if (auto* button = dialog->findChild<QPushButton*>(QString::fromLatin1(save));
                    button != nullptr && button->isEnabled()) {
                    button->click();
                    break;
                }
            dialog->close();
        });
        for (QPushButton* button : {window->Command12, window->Command9, window->Command10, window->Command17,
                                    window->Command6})
            button->click();
        ctx.ui().setModalHandler({});
        EXPECT_EQ(opened, QStringList({WindowName::diaAVRTime, WindowName::diaTypIR, WindowName::diaDividerIR,
                                       WindowName::diaZeroShiftIR, WindowName::diaZakresIR}));
        if (quarel) {
            quarel->CloseByProgram();
            quarel.reset();
        }
        window->CloseByProgram();
        window.reset();
        sim.powerCycle(0);
        for (const auto& [cell, bytes] : before)
            EXPECT_EQ(CellText(sim.cell(0, ClassicSlot, cell)), CellText(bytes)) << "cell " << cell;
    }
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Locales, ClassicWindowDialogs, ::testing::ValuesIn(TestLocales), LocaleName);
