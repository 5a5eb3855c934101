#pragma once

#include "TestSupport.h"
#include "core/AppContext.h"
#include "core/Ui.h"
#include "ir_module/CalibrationTables.h"
#include "ir_module/IrModuleState.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <initializer_list>

namespace tervo::test {

// Numbers shown as text follow the user's locale; the tests read them in English unless a fixture
// runs them in each locale (InEachLocale).
class EnglishLocale : public ScopedLocale {
public:
    EnglishLocale() : ScopedLocale("en_US") {}
};

// A program context with scripted message boxes and the calibration texts keyed by themselves, so
// a test reads which messages were shown.
class IrTest : public ::testing::Test {
protected:
    void SetUp() override { ctx.ui().setScripted(true); }

    IrModuleState& state() { return ctx.get<IrModuleState>(); }
    CalibrationTables& tables() { return ctx.get<CalibrationTables>(); }

    EnglishLocale locale;
    AppContext ctx;
};

// One grid row as a test writes it: ticked or not, concentration, X1 and X2.
struct RowText {
    bool ticked;
    const char* concentration;
    const char* x1;
    const char* x2;
};

// A grid whose first rows are given and whose other rows are unticked and empty.
inline CalibrationGrid GridOf(std::initializer_list<RowText> rows, const char* rangeName = "1000ppm") {
    CalibrationGrid grid;
    grid.Text5 = QString::fromLatin1(rangeName);
    int p = 1;
    for (const RowText& r : rows) {
        grid.row(p++) = {r.ticked, QString::fromUtf8(r.concentration), QString::fromUtf8(r.x1),
                         QString::fromUtf8(r.x2)};
    }
    return grid;
}

} // namespace tervo::test
