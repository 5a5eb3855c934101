/*
 * Offers the standard fuels in a list and copies the figures of the chosen one into the window
 * that opened the dialog. A list entry and its row in TablesState::FuelTable share one index, so
 * the selection alone finds the row. The opening window is known only as CoreState::CallerForm,
 * and its controls are reached by their names, so renaming one there breaks the link without a
 * compile error.
 */
#include "variables/diaFuel.h"

#include "core/AppContext.h"
#include "core/CallerProtocol.h"
#include "core/CoreState.h"
#include "core/TablesState.h"
#include "core/WindowKit.h"
#include "core/WindowNames.h"
#include "variables/MainSettingsModel.h"

#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>

namespace tervo {

diaFuel::diaFuel(AppContext& ctx, QWidget* parent) : ServiceDialog(ctx, parent) {
    DesignWindow(this, WindowName::diaFuel, 5400, 1800, "Txt_Fuel_000");
    Place(Frame1, this, "Frame1", {120, 120, 5160, 900}, "Txt_Fuel_023");
    Place(Combo1, Frame1, "Combo1", {120, 360, 4920, 315});
    Place(Command2, this, "Command2", {2280, 1200, 1400, 375}, "Txt_OK");
    Place(Command1, this, "Command1", {3840, 1200, 1400, 375}, "Txt_Cancel");
    // The list must be filled before the caller's fuel name is looked up in it.
    LocaliseFuelDialog();
    // The caller's fuel name selects its entry when it matches one exactly.
    const QVariant name = ReadCallerControl(ctx_.get<CoreState>().CallerForm.data(), QStringLiteral("txtFuelName"));
    // With no such control in the caller, or no matching name, nothing is selected.
    Combo1->setCurrentIndex(name.isValid() ? Combo1->findText(name.toString(), Qt::MatchExactly | Qt::MatchCaseSensitive)
                                           : -1);
    connect(Command2, &QPushButton::clicked, this, [this] { Ok(); });
    connect(Command1, &QPushButton::clicked, this, &QDialog::reject);
}

void diaFuel::LocaliseFuelDialog() {
    // Rows 0 to 21 of the fuel table; the row of an entry is its index.
    Combo1->clear();
    const std::vector<FuelTableRow>& fuels = ctx_.get<TablesState>().FuelTable;
    // The list stops at 22 entries: a table of 30 rows shows rows 0 to 21, a shorter one all it
    // has.
    for (size_t r = 0; r < fuels.size() && r < 22; ++r)
        Combo1->addItem(fuels[r].Name);
    LocaliseWindow(ctx_, this);
}

void diaFuel::Ok() {
    const int r = Combo1->currentIndex();
    const std::vector<FuelTableRow>& fuels = ctx_.get<TablesState>().FuelTable;
    // With nothing selected the index is -1; the caller's boxes then stay as they are and the
    // dialog still closes.
    if (r >= 0 && r < static_cast<int>(fuels.size())) {
        const FuelTableRow& f = fuels[static_cast<size_t>(r)];
        QObject* caller = ctx_.get<CoreState>().CallerForm.data();
        // In the order of FuelParameter; each box shows the value as the main settings store it.
        const std::array<std::pair<const char*, double>, FuelParameterCount> values{{{"txtCO2Max", f.CO2max},
                                                                   {"txtHV", f.HV},
                                                                   {"txtACoeff", f.A},
                                                                   {"txtBCoeff", f.B},
                                                                   {"txtALPHA", f.Alpha},
                                                                   {"txtO2rel", f.O2ref},
                                                                   {"txtVss", f.Vss},
                                                                   {"txtVair", f.Vair},
                                                                   {"txtTd", f.Td}}};
        WriteCallerControl(caller, QStringLiteral("txtFuelName"), f.Name);
        // The position in values doubles as the FuelParameter that decides how the number is
        // turned into text. Swapping two rows would write a value in the other one's form.
        for (int p = 0; p < FuelParameterCount; ++p) {
            const auto& [box, value] = values[static_cast<size_t>(p)];
            WriteCallerControl(caller, QString::fromLatin1(box),
                               MainSettingsModel::FuelParameterStoredText(FuelParameter(p), value));
        }
        // The box is cleared only for the exact text "kg"; any other basis ticks it.
        WriteCallerControl(caller, QStringLiteral("chkFuelType"), f.Basis != QLatin1String("kg"), "checked");
    }
    accept();
}

} // namespace tervo
