// The windows that keep their size, place or column widths in the settings, opened and closed with no
// edit, leave them as they were. On the usual screen (one pixel a pixel): the program's window tests
// on the half-pixel screen would see each size in whole pixels of that screen.
#include "WindowUnits.h"
#include "WindowWorld.h"
#include "core/IniFiles.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace tervo;
using namespace tervo::test;

namespace {

// The settings keep twips, the window whole pixels (15 twips to one), so a figure that is no multiple
// of 15 shows whether the window stores back what it read or what its pixels come to.
TEST(CloseWithoutEditSettings, StoredSizesPlacesAndColumnWidthsStayAsTheyWere) {
    using Figures = std::vector<std::pair<const char*, const char*>>;
    const struct {
        const char* window;
        test::UnitKind kind;
        const char* section;
        Figures figures;
    } cases[] = {
        {"frmHelp", Central, "Help", {{"form_width", "6500"}, {"form_height", "6500"}}},
        {"frmHelp", Central, "Help", {{"form_width", "7000"}, {"form_height", "5000"}}},
        {"frmDataLogger",
         Drupa,
         "data_logger",
         {{"form_left", "1234"},
          {"form_top", "607"},
          {"form_width", "12007"},
          {"form_height", "8003"},
          {"col_width_session1", "2507"},
          {"col_width_record2", "1999"}}},
        {"frmFlashCardReports",
         Central,
         "FlashCard",
         {{"form_left", "1234"}, {"form_top", "607"}, {"form_width", "12007"}, {"form_height", "8003"}, {"col_width_3", "2507"}}},
        {"frmResultsTab", Central, "Results", {{"ColWidth1", "2507"}, {"ColWidth2", "1999"}}},
        {"frmVyrnTemp", Temperature, "StartUpPosition", {{"frmVyrnTempLeft", "1234"}, {"frmVyrnTempTop", "607"}}},
        {"frmVyrnElch", ElchOld, "StartUpPosition", {{"frmVyrnElchLeft", "1234"}, {"frmVyrnElchTop", "607"}}},
        {"frmVyrnIR2ch_quarel",
         IrQuarel,
         "StartUpPosition",
         {{"frmVyrnIR2ch_quarelLeft", "1234"}, {"frmVyrnIR2ch_quarelTop", "607"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window);
        WindowWorld world;
        ASSERT_TRUE(world.start(c.kind, 1));
        const QString section = QString::fromLatin1(c.section);
        for (const auto& [key, value] : c.figures)
            ASSERT_TRUE(SaveIni(world.ctx, section, QString::fromLatin1(key), QString::fromLatin1(value)));
        QPointer<QWidget> w = world.open(QString::fromLatin1(c.window));
        ASSERT_FALSE(w.isNull());
        world.close(w);
        for (const auto& [key, value] : c.figures)
            EXPECT_EQ(ReadIni(world.ctx, section, QString::fromLatin1(key), QString()), QString::fromLatin1(value))
                << key;
    }
}

} // namespace
