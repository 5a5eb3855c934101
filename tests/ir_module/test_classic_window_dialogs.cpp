// The zero-shift and divider dialogs opened from the classic infrared window itself: the dialogs are
// registered under the names the window opens, and they fill the window's own boxes (a box the
// window lacks would fail the test).
#include "IrModuleSim.h"
#include "core/WindowNames.h"
#include "ir_module/DividerDialogs.h"
#include "ir_module/ModuleDialogs.h"
#include "ir_module/ZeroShiftDialogs.h"
#include "ir_module/frmVyrnIR2ch.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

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
        ctx.get<ServiceWindowState>().ModuleVersion = QStringLiteral("2.3.0");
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

} // namespace

INSTANTIATE_TEST_SUITE_P(Locales, ClassicWindowDialogs, ::testing::ValuesIn(TestLocales), LocaleName);
