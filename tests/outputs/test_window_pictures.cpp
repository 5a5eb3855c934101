// Each output and relay window opened on a unit with the program's own texts: the layout holds with
// the values filled in, and a picture of it lands in the build folder's "screenshots" to look at.
#include "OutputFixture.h"
#include "core/Lang.h"
#include "core/WindowKit.h"
#include "link/LiveReading.h"
#include "outputs/frmAnaOutUser.h"
#include "outputs/frmRelays.h"

#include <QCoreApplication>
#include <QDir>

#include <memory>

namespace tervo::test {
namespace {

class WindowPictureTest : public OutputTest {
protected:
    void SetUp() override {
        OutputTest::SetUp();
        ctx.dict().clear();
        ctx.get<clsLang>().strMarker = QStringLiteral("xx");
        ctx.get<clsLang>().LanguageLoad(ctx);
        QDir().mkpath(QStringLiteral(TERVO_PROGRAM_DIR "/screenshots"));
    }

    void check(QWidget* w, const QString& name) {
        w->show();
        QCoreApplication::processEvents();
        for (const LayoutFault& f : CheckLayout(w))
            ADD_FAILURE() << name.toStdString() << " " << f.control.toStdString() << ": " << f.what.toStdString();
        w->grab().save(QStringLiteral(TERVO_PROGRAM_DIR "/screenshots/") + name + QStringLiteral("_texts.png"));
    }
};

TEST_F(WindowPictureTest, CentralUnitWindows) {
    know(scenario.centralUnitWithTwoModules());
    outputCells(230);
    check(std::make_unique<frmAnaOutUser>(ctx, nullptr).get(), QStringLiteral("frmAnaOutUser"));
    check(std::make_unique<frmAnaOutIonlyUser>(ctx, nullptr).get(), QStringLiteral("frmAnaOutIonlyUser"));
    auto relays = std::make_unique<frmRelays>(ctx, nullptr);
    relays->Timer1_Timer();
    check(relays.get(), QStringLiteral("frmRelays"));
}

TEST_F(WindowPictureTest, StandaloneWindows) {
    know(scenario.standaloneInfraredAnalyser());
    outputCells(41);
    standaloneRelays();
    check(std::make_unique<frmAnaOutUserD>(ctx, nullptr).get(), QStringLiteral("frmAnaOutUserD"));
    auto relays = std::make_unique<frmRelaysD>(ctx, nullptr);
    relays->Timer1_Timer();
    check(relays.get(), QStringLiteral("frmRelaysD"));
}

} // namespace
} // namespace tervo::test
