#pragma once

// The infrared service windows against the simulated module, for round trips: each module afresh,
// a window opened as a user opens it, and a module dialog opened through the window's own button.
#include "IrModuleSim.h"
#include "RoundTrip.h"
#include "core/Ui.h"
#include "core/WindowRegistry.h"
#include "ir_module/IrToolWindows.h"
#include "ir_module/ModuleDialogs.h"
#include "ir_module/ZeroShiftDialogs.h"
#include "ir_module/frmVyrnIR2ch.h"
#include "ir_module/frmVyrnIR2ch_quarel.h"
#include "link/ServiceWindow.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>

#include <functional>
#include <optional>
#include <type_traits>

namespace tervo::test {

class IrRoundTripTest : public IrModuleSimTest {
protected:
    void SetUp() override {
        IrModuleSimTest::SetUp();
        ctx.get<CoreState>().ServiceMode = true;
        RegisterModuleDialogs(ctx);
        RegisterIrToolWindows(ctx);
    }
    void TearDown() override {
        ctx.ui().setModalHandler({});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        IrModuleSimTest::TearDown();
    }

    // The classic module afresh, with the decimal-point code and the firmware given.
    void classicModule(uint8_t decimals, int major, int minor) {
        sim.configure([](sim::SimModel& m) { m.unit(0, ClassicSlot) = sim::SimUnit{}; });
        sim::SimInfraredMemory memory = sim::ClassicInfraredMemory();
        memory.decimals = decimals;
        units.infraredModule(0, ClassicSlot, 17, major, minor, memory);
        ls().UnitVersionNumbers[0][ClassicSlot] = {uint16_t(major), uint16_t(minor), 0};
        selectSlot(ClassicSlot);
        ctx.ui().clearShown();
    }
    // The quarel module afresh, with the memory and firmware given.
    void quarelModule(const sim::SimInfraredMemory& memory = sim::QuarelInfraredMemory(), int major = 2, int minor = 1) {
        sim.configure([](sim::SimModel& m) { m.unit(0, QuarelSlot) = sim::SimUnit{}; });
        units.infraredModule(0, QuarelSlot, 21, major, minor, memory);
        ls().UnitVersionNumbers[0][QuarelSlot] = {uint16_t(major), uint16_t(minor), 0};
        selectSlot(QuarelSlot);
        ctx.ui().clearShown();
    }

    // Opened, with its live reading stopped, as a user does before changing settings.
    // Closing a service window hands the address back; the dispatcher addresses the module again.
    template <class Window> Window* open() {
        const int slot = std::is_same_v<Window, frmVyrnIR2ch> ? ClassicSlot : QuarelSlot;
        ls().DeviceNumber = 0;
        ls().CurrentSlot = static_cast<uint8_t>(slot);
        ls().CurrentAddress = static_cast<uint8_t>(slot);
        ls().DeviceTypeCode = ls().UnitTable[0][slot][0];
        ReadUnitSerial(ctx, UnitAt(0, slot));
        auto* w = new Window(ctx);
        w->Command7_Click();
        ctx.ui().clearShown();
        return w;
    }
    template <class Window> static void close(Window* w) {
        w->CloseByProgram();
        delete w;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The user presses a window's button that opens a module dialog and does what pick does in it.
    template <class Dialog, class Window>
    std::function<void(Window&)> inDialog(QPushButton* Window::*button, std::function<void(Dialog&)> pick) {
        return [this, button, pick](Window& w) {
            bool shown = false;
            ctx.ui().setModalHandler([&](QWidget* d) {
                auto* dialog = qobject_cast<Dialog*>(d);
                ASSERT_NE(dialog, nullptr) << d->objectName().toStdString();
                shown = true;
                pick(*dialog);
                if (dialog->isVisible())
                    dialog->close();
            });
            (w.*button)->click();
            ctx.ui().setModalHandler({});
            EXPECT_TRUE(shown);
        };
    }
    // The user answers a correction's prompt.
    static std::function<void(frmVyrnIR2ch&)> correction(void (frmVyrnIR2ch::*click)(), const char* answer) {
        return [click, answer](frmVyrnIR2ch& w) {
            w.InputBox = [answer](const QString&, const QString&, const QString&) {
                return std::optional<QString>(QString::fromLatin1(answer));
            };
            (w.*click)();
        };
    }
    static std::function<void(diaZeroShiftIR&)> zero(QString shift, QString gas) {
        return [shift, gas](diaZeroShiftIR& d) {
            d.Text1->setText(shift);
            d.Text2->setText(gas);
            d.OKButton_Click();
        };
    }

    RoundTripWindow<frmVyrnIR2ch> classicWindow(uint8_t decimals, int major, int minor) {
        return {.setUpUnit = [this, decimals, major, minor] { classicModule(decimals, major, minor); },
                .open = [this] { return open<frmVyrnIR2ch>(); },
                .save = [](frmVyrnIR2ch&) {},
                .close = &IrRoundTripTest::close<frmVyrnIR2ch>};
    }
};

} // namespace tervo::test
