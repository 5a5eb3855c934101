// What the absolute-pressure calibration leaves in the unit: a point calibrated through the window,
// the unit switched off and on, the window opened again. The unit here takes a point command as the
// analysers do: the reference into the point's reference cell and its present signal into the
// point's signal cell, in its working memory, kept once stored. The failure table takes away one
// exchange of a calibration at a time, its answer or its request.

#include "ModulesFixture.h"
#include "RoundTrip.h"

#include "modules/frmPressCal.h"

#include <QLineEdit>
#include <QPushButton>

#include <memory>

using namespace tervo;
using namespace tervo::test;

namespace {

struct PointsCase {
    const char* name;
    uint8_t type;
    int block; // the first cell of the channel block that keeps the points
};

// The signal the unit measures while point 1 (command 7) or point 2 (command 8) is calibrated.
int32_t SignalAt(int command) {
    return command == 7 ? 412345 : 587654;
}

class PressureRoundTrip : public RowInEachLocale<CentralUnitTest, PointsCase> {
protected:
    uint8_t unitType() const override { return row().type; }

    // The unit afresh: stored points 1000.0 and 1100.0 hPa at 400000 and 600000 uV.
    void setUpUnit() {
        const int block = row().block;
        units.with([block](sim::SimModel& m, sim::SimUnitParts&) {
            m.setCell(0, 0, block + 3, sim::S16(10000));
            m.setCell(0, 0, block + 4, sim::S16(11000));
            m.setCell(0, 0, block + 6, sim::S24(400000));
            m.setCell(0, 0, block + 7, sim::S24(600000));
            for (uint8_t command : {uint8_t(7), uint8_t(8)}) {
                m.setHandler(command, [command](sim::SimModel& model, const QByteArray& frame, const QString& line) {
                    const auto at = [&frame](int i) { return static_cast<uint8_t>(frame.at(i)); };
                    const int cells = 256 + 16 * at(2);
                    const int point = command == 7 ? 0 : 1;
                    model.changeCell(0, 0, cells + 3 + point, {at(3), at(4), 0, 0});
                    model.changeCell(0, 0, cells + 6 + point, sim::S24(SignalAt(command)));
                    return model.answerBuiltIn(frame, line);
                });
            }
        });
        ctx.ui().clearShown();
    }
    frmPressCal* open() {
        auto* w = new frmPressCal(ctx);
        w->Command3->click(); // the reading stopped, as before a calibration
        return w;
    }
    static void close(frmPressCal* w) { delete w; }
    RoundTripWindow<frmPressCal> window() {
        return {.setUpUnit = [this] { setUpUnit(); },
                .open = [this] { return open(); },
                .save = [](frmPressCal&) {},
                .close = &PressureRoundTrip::close};
    }
    std::function<void(frmPressCal&)> calibrate(int point, const char* typed) {
        return [point, typed](frmPressCal& w) {
            (point == 1 ? w.RefSig1 : w.RefSig2)->setText(inLocale(typed));
            (point == 1 ? w.Command4 : w.Command5)->click();
        };
    }
};

TEST_P(PressureRoundTrip, ACalibratedPointIsKept) {
    using Row = RoundTripRow<frmPressCal>;
    const int block = row().block;
    RunRoundTrips<frmPressCal>(
        sim, 0, window(),
        {
            Row{"point 1 at 1013.25 hPa", calibrate(1, "1013.25"),
                {{0, block + 3, {0x94, 0xA7, 0, 0}}, {0, block + 6, {0xB9, 0x4A, 0x86, 0}}, {0, block + 4, {0xF8, 0xAA, 0, 0}}},
                [](frmPressCal& w) {
                    EXPECT_EQ(w.RefSig1->text(), inLocale("1013.2"));
                    EXPECT_EQ(w.txtSygnalWuV1->text(), "412345");
                    EXPECT_EQ(w.RefSig2->text(), inLocale("1100.0"));
                }},
            Row{"point 2 at -20 hPa", calibrate(2, "-20"),
                {{0, block + 4, {0x38, 0x7F, 0, 0}}, {0, block + 7, {0x86, 0xF7, 0x88, 0}}},
                [](frmPressCal& w) {
                    EXPECT_EQ(w.RefSig2->text(), inLocale("-20.0"));
                    EXPECT_EQ(w.txtSygnalWuV2->text(), "587654");
                }},
        });
    EXPECT_TRUE(ctx.ui().shownKeys().isEmpty()) << ctx.ui().shownKeys().join(u',').toStdString();
}

// A calibration losing one exchange at a time, its answer or its request: the window says so, or the
// unit keeps the new point after a power cycle; the reference cell holds the old or the new point,
// never other.
TEST_P(PressureRoundTrip, ACalibrationThatLosesAnExchangeSaysSo) {
    FailEachSaveExchange(sim, ctx.ui(),
                         {.what = "point 1",
                          .run =
                              [&](const std::function<void()>& armed) {
                                  setUpUnit();
                                  frmPressCal* w = open();
                                  armed();
                                  calibrate(1, "1013.25")(*w);
                                  close(w);
                              },
                          .cells = {{0, row().block + 3, {0x94, 0xA7, 0, 0}}},
                          .failure = {"TxtMsg_006"},
                          .success = {}});
}

// The window reads both stored points when it opens; a read without an answer is told with the point
// it belongs to, and the point boxes and buttons stay disabled: no point is sent over stored points
// the engineer was not shown.
TEST_P(PressureRoundTrip, AWindowWhoseOpeningReadFailedCalibratesNothing) {
    FailEachOpeningRead(
        sim, ctx.ui(),
        {row().name,
         [this](const std::function<void()>& armed, const std::function<void(QWidget&)>& body) {
             setUpUnit();
             armed();
             const std::unique_ptr<frmPressCal> w(open());
             body(*w);
             sim.clearFrames();
             w->CalibratePoint(1);
             if (!w->Command4->isEnabled()) {
                 for (const QByteArray& f : sim.frameBytes())
                     EXPECT_NE(uint8_t(f.at(0)), 7) << "no point is sent";
             }
         },
         [](QWidget& w) -> std::vector<QWidget*> {
             auto& p = static_cast<frmPressCal&>(w);
             return {p.RefSig1, p.RefSig2, p.Command4, p.Command5};
         },
         {},
         QStringLiteral("TxtPressCal_NotRead")});
}

INSTANTIATE_TEST_SUITE_P(Types, PressureRoundTrip,
                         ::testing::Combine(::testing::Values(PointsCase{"Small28", 28, 352}, PointsCase{"Analyser40", 40, 304},
                                                              PointsCase{"SensorUnit41", 41, 256}),
                                            ::testing::ValuesIn(TestLocales)),
                         RowAndLocaleName<PointsCase>);

} // namespace
