#include "operation/frmResultsService.h"

#include "core/AppContext.h"
#include "core/AppNotifier.h"
#include "core/Conversions.h"
#include "core/CoreState.h"
#include "core/CsvRecorder.h"
#include "core/OperationScope.h"
#include "core/UnitKinds.h"
#include "core/WindowKit.h"
#include "core/WindowNames.h"
#include "link/Commands.h"
#include "link/Connect.h"
#include "link/Exchange.h"
#include "link/LinkFacts.h"
#include "link/UnitRoute.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tervo {

namespace {

constexpr int RowTop = 700;
constexpr int ResultsServiceRowPitch = 420;
constexpr int BoxWidth = 1300;
const QString NoValue = QStringLiteral("---");

int Word(const Answer& a, int first) {
    return a[static_cast<size_t>(first)] + 256 * a[static_cast<size_t>(first) + 1];
}

int Signal24(const Answer& a, int first) {
    return Word(a, first) + 65536 * a[static_cast<size_t>(first) + 2] - 8388608;
}

} // namespace

uint8_t FindInfraredGasModule(AppContext& ctx, uint8_t subCode) {
    // The modules of the device the window serves: on a network, the analyser the user chose.
    const LinkFacts& ls = LinkFactsOf(ctx);
    const int device = CurrentUnit(ctx).device;
    for (uint8_t slot = 1; slot <= 3; ++slot) {
        const auto& unit = ls.UnitTable[device][slot];
        if (unit[0] >= 16 && unit[0] <= 31 && unit[1] == subCode)
            return slot;
    }
    return 255;
}

QString ServiceSignalText(const Answer& answer) {
    return FormatFixed(Signal24(answer, 1), 0);
}

QString ServiceNormalisedText(const Answer& answer) {
    if (answer[3] == 0 && answer[4] == 0 && answer[5] == 0)
        return NoValue;
    return FormatFixed(Signal24(answer, 3), 0);
}

QString ServiceGasResultText(const Answer& answer) {
    return FormatFixed(Word(answer, 1) - 32768, 0);
}

QString ServiceModuleTemperatureText(const Answer& answer) {
    return FormatFixed((Word(answer, 1) - 32768) / 100.0, 2);
}

QString ServiceAmbientTemperatureText(const Answer& answer) {
    if (answer[2] == 0 && answer[3] == 0)
        return NoValue;
    return FormatFixed((Word(answer, 2) - 32768) / 100.0, 2);
}

QString ServiceRecordingPath(AppContext& ctx) {
    return ctx.get<CoreState>().DataFolder + QStringLiteral("/zapisy/Recording.csv");
}

QStringList ServiceRecordingHeader() {
    // The last gas's temperature column is spelled in lower case, as the format has it.
    const QStringList header{
        "Time",     "CO2 [uV]", "CO2 norm.", "CO2 ref.", "CO2", "Temp", "CH4 [uV]", "CH4 norm.", "CH4 ref.", "CH4",
        "Temp",     "CO [uV]",  "CO norm.",  "CO ref.",  "CO",  "Temp", "NO [uV]",  "NO norm.",  "NO ref.",  "NO",
        "Temp",     "SO2 [uV]", "SO2 norm.", "SO2 ref.", "SO2", "temp", "Tgas",     "Tamb",      "Tint"};
    return {ServiceRecordingLine(header), ServiceRecordingLine({QStringLiteral("----------")})};
}

QString ServiceRecordingLine(const QStringList& fields) {
    CsvRow row;
    for (const QString& f : fields)
        row << CsvField(f);
    return CsvLine(CsvFormat{}, row);
}

frmResultsService::frmResultsService(AppContext& ctx, QWidget* parent)
    : ServiceWindow(ctx, parent, OnClose::EndServiceWindow), recording_(ctx) {
    linkFailedAtOpen_ = UnitLinkFailed(ctx_);
    DesignWindow(this, WindowName::frmResultsService, 9840, 4640, "frmQYRA_001");
    Place(Frame2, this, "Frame2", {120, 120, 9600, 2900}, "frmQYRA_016");
    const std::array<int, 5> columnLeft{900, 2700, 4100, 5500, 7400};
    const std::array<const char*, 5> columnKeys{"frmQYRA_002", "frmQYRA_003", "frmQYRA_004", "frmQYRA_005", "frmQYRA_015"};
    for (int c = 0; c < 5; ++c)
        Place(lblColumn, c, Frame2, "lblColumn", {columnLeft[static_cast<size_t>(c)], 300, BoxWidth, 300},
              columnKeys[static_cast<size_t>(c)]);
    for (int r = 0; r < ServiceGasRows; ++r) {
        const int top = RowTop + r * ResultsServiceRowPitch;
        Place(lblGas, r, Frame2, "lblGas", {120, top, 700, 300},
              Caption::Literal(ServiceGasNames[static_cast<size_t>(r)]));
        Place(Text1, r, Frame2, "Text1", {900, top, BoxWidth, 315});
        Place(Labe2, r, Frame2, "Labe2", {2230, top, 400, 300});
        Place(Text3, r, Frame2, "Text3", {2700, top, BoxWidth, 315});
        Place(Text30, r, Frame2, "Text30", {4100, top, BoxWidth, 315});
        Place(Text10, r, Frame2, "Text10", {5500, top, BoxWidth, 315});
        Place(Label6, r, Frame2, "Label6", {6830, top, 500, 300}, Caption::Literal("ppm"));
        Place(TxtTemp, r, Frame2, "TxtTemp", {7400, top, BoxWidth, 315});
        Place(LabelTemp, r, Frame2, "LabelTemp", {8730, top, 400, 300}, Caption::Literal("°C"));
    }
    Place(Frame1, this, "Frame1", {120, 3140, 9600, 800}, "frmQYRA_006");
    const std::array<const char*, 3> temperatures{"Tgas", "Tamb", "Tint"};
    for (int i = 0; i < 3; ++i) {
        const int left = 240 + i * 3100;
        Place(lblTemp, i, Frame1, "lblTemp", {left, 380, 700, 300}, Caption::Literal(temperatures[static_cast<size_t>(i)]));
        Place(Text2, i, Frame1, "Text2", {left + 750, 360, 1200, 315});
        Place(lblTempUnit, i, Frame1, "lblTempUnit", {left + 2000, 380, 400, 300}, Caption::Literal("°C"));
    }
    Place(Check1, this, "Check1", {120, 4120, 3600, 300}, "frmQYRA_010");
    Place(Command2, this, "Command2", {6600, 4080, 1500, 375});
    Place(Command1, this, "Command1", {8220, 4080, 1500, 375}, "Txt_Close");
    Timer1 = new LiveReading(ctx_, this, 1000, [this] { Timer1_Timer(); }, LiveReading::BusyFlag::Leave);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // Stopping and closing while a tick waits for the unit act right after the tick.
    Timer1->clickAfterTick(Command1, [this] { Command1_Click(); });
    Timer1->clickAfterTick(Command2, [this] { Command2_Click(); });
    for (QLineEdit* box : Text2)
        box->setReadOnly(true);

    LocaliseServiceResults();

    emit ctx_.notifier().UpdateMainMenus();
    UstalAktywnoscWFormie();
    for (int r = 0; r < ServiceGasRows; ++r)
        for (QLineEdit* box : {Text1[static_cast<size_t>(r)], Text3[static_cast<size_t>(r)],
                               Text30[static_cast<size_t>(r)], Text10[static_cast<size_t>(r)],
                               TxtTemp[static_cast<size_t>(r)]})
            box->setText(NoValue);
    Text2[1]->setText(NoValue);
    {
        const OperationScope operation(ctx_, this);
        UstalTabUnitDP();
    }
    // The readings start at opening when there is a link at all.
    if (!linkFailedAtOpen_)
        Command2_Click();
}

frmResultsService::~frmResultsService() = default;

void frmResultsService::LocaliseServiceResults() {
    LocaliseWindow(ctx_, this);
    // The signal unit: the texts of the micro sign and of the volt.
    const QString microvolt = ctx_.text(QStringLiteral("TxtCpu_022")) + ctx_.text(QStringLiteral("frmRel_019"));
    for (QLabel* label : Labe2)
        label->setText(microvolt);
}

uint8_t frmResultsService::OwnAnswerLayout() const {
    // The window reads the modules and the central unit of its device at their own addresses, but takes
    // every answer in the layout of its own unit (the central unit it was opened for, slot 0), as the
    // service results always have: the frame address changes from row to row, the current slot does
    // not. Its texts take the bytes of each answer by their position (a module's signal from byte 1,
    // the central unit's temperature from byte 2), so this layout only places the data of the cell
    // read at opening, which nothing shows.
    return unit().slot;
}

uint8_t frmResultsService::UstalKanalCO2() { return FindInfraredGasModule(ctx_, ServiceGasSubCodes[0]); }
uint8_t frmResultsService::UstalKanalCH4() { return FindInfraredGasModule(ctx_, ServiceGasSubCodes[1]); }
uint8_t frmResultsService::UstalKanalCO() { return FindInfraredGasModule(ctx_, ServiceGasSubCodes[2]); }
uint8_t frmResultsService::UstalKanalNO() { return FindInfraredGasModule(ctx_, ServiceGasSubCodes[3]); }
uint8_t frmResultsService::UstalKanalSO2() { return FindInfraredGasModule(ctx_, ServiceGasSubCodes[4]); }

uint8_t frmResultsService::rowSlot(int row) {
    return FindInfraredGasModule(ctx_, ServiceGasSubCodes.at(static_cast<size_t>(row)));
}

void frmResultsService::UstalTabUnitDP() {
    for (int r = 0; r < ServiceGasRows; ++r)
        UstalPozycjeTabUnitDP(rowSlot(r), r);
}

void frmResultsService::UstalPozycjeTabUnitDP(uint8_t slot, int /*row*/) {
    // Reads the first channel descriptor of the row's module; nothing shows it.
    if (slot == 255)
        return;
    const UnitOverride module(ctx_, slot, OwnAnswerLayout());
    // The window keeps nothing of this read, so its outcome changes nothing either.
    static_cast<void>(ReadCellData(ctx_, 256));
}

uint8_t frmResultsService::UstalKanalMulti() {
    const LinkFacts& ls = LinkFactsOf(ctx_);
    for (uint8_t slot = 0; slot <= 3; ++slot) {
        const uint8_t type = ls.UnitTable[CurrentUnit(ctx_).device][slot][0];
        if (IsMultiChannelModule(type))
            return slot;
    }
    return 255;
}

QString frmResultsService::DPFormat(double value, int decimals) {
    switch (decimals) {
    case 1:
        return FormatFixed(value, 1);
    case 2:
    case 3:
        return FormatFixed(value, 2);
    case 255:
        return FormatFixed(value * 10, 0);
    default:
        return FormatFixed(value, 0);
    }
}

void frmResultsService::OdczytajTemp(uint8_t slot, uint8_t channel, int box) {
    QLineEdit* target = Text2.at(static_cast<size_t>(box));
    if (slot == 255) {
        target->setText(NoValue);
        return;
    }
    // The answer's bytes are read as they come (bytes 1 and 2), whatever the slot's layout.
    const UnitOverride module(ctx_, slot);
    const Answer a = SendFrame(ctx_, UnitAddress(ctx_), CommandCode::ReadValue, FrameData{channel});
    if (!a.ok)
        return;
    if (a[1] == 0 && a[2] == 0) {
        target->setText(NoValue);
        return;
    }
    const int raw = Word(a, 1) - 32768;
    const QString text = channel == 9 ? FormatFixed(raw / 100.0, 2) : FormatFixed(raw / 10.0, 1);
    target->setText(QString(text).replace(u',', u'.'));
}

void frmResultsService::UstalAktywnoscWFormie() {
    const bool running = Timer1->running();
    for (int r = 0; r < ServiceGasRows; ++r)
        for (QLineEdit* box : {Text1[static_cast<size_t>(r)], Text3[static_cast<size_t>(r)],
                               Text30[static_cast<size_t>(r)], Text10[static_cast<size_t>(r)],
                               TxtTemp[static_cast<size_t>(r)]})
            box->setEnabled(!running);
    Command1->setEnabled(!running);
    Command2->setText(ctx_.text(running ? QStringLiteral("Txt_Stop") : QStringLiteral("frmQYRA_014")));
    for (int i : {0, 2}) {
        Text2[static_cast<size_t>(i)]->setEnabled(false);
        Text2[static_cast<size_t>(i)]->setText(NoValue);
    }
}

void frmResultsService::Command2_Click() {
    if (Timer1->running()) {
        Timer1->stop();
        // A failed pass may have marked the program busy; the readings have ended.
        OperationScope::hold(ctx_, this, false);
    } else {
        Timer1->start();
    }
    UstalAktywnoscWFormie();
}

void frmResultsService::Command1_Click() {
    Timer1->stop();
    emit ctx_.notifier().UpdateMainMenus();
    close();
}

bool frmResultsService::Unload(bool byProgram) {
    // The readings must be stopped first; the program itself may close the window at any time.
    if (Timer1->running() && !byProgram)
        return false;
    Timer1->stop();
    OperationScope::hold(ctx_, this, false);
    // A pass that failed may have failed on a module only. After it the window's own unit (the central
    // unit) is asked once, so that the status bar and the menus show the link as it is, not as the
    // module answered; what this read gives is the link's own business, the window closes either way.
    if (lastPassFailed_ && !linkFailedAtOpen_ && !LinkFactsOf(ctx_).ExchangeBusy)
        static_cast<void>(ReadCellData(ctx_, 0));
    return true;
}

bool frmResultsService::OdczytajKanal(uint8_t s, int row) {
    const auto r = static_cast<size_t>(row);
    const bool found = s != 255;
    for (QLineEdit* box : {Text1[r], Text3[r], Text10[r], TxtTemp[r]})
        box->setEnabled(found);
    if (!found) {
        for (QLineEdit* box : {Text1[r], Text3[r], Text10[r], Text30[r]})
            box->setText(NoValue);
        return true;
    }
    const UnitOverride module(ctx_, s, OwnAnswerLayout());
    const Answer signal = ReadChannelSignal(ctx_, 0);
    if (!signal.ok)
        return false;
    Text1[r]->setText(ServiceSignalText(signal));
    const Answer value = ReadChannelValue(ctx_, 0);
    if (!value.ok)
        return false;
    Text3[r]->setText(ServiceNormalisedText(value));
    Text10[r]->setText(ServiceGasResultText(value));
    const Answer reference = ReadChannelSignal(ctx_, 1);
    if (!reference.ok)
        return false;
    Text30[r]->setText(ServiceSignalText(reference));
    const Answer temperature = ReadChannelValue(ctx_, 9);
    if (!temperature.ok)
        return false;
    TxtTemp[r]->setText(ServiceModuleTemperatureText(temperature));
    return true;
}

void frmResultsService::Timer1_Timer() {
    ReadServiceResults();
}

void frmResultsService::ReadServiceResults() {
    // A row its module did not answer marks the program busy until the readings stop.
    lastPassFailed_ = false;
    for (int r = 0; r < ServiceGasRows; ++r) {
        if (!OdczytajKanal(rowSlot(r), r)) {
            lastPassFailed_ = true;
            OperationScope::hold(ctx_, this, true);
            UstalAktywnoscWFormie();
            emit ctx_.notifier().UpdateMainMenus();
        }
    }
    const UnitOverride central(ctx_, 0, OwnAnswerLayout());
    const Answer ambient = ReadChannelValue(ctx_, 3);
    if (!ambient.ok) {
        lastPassFailed_ = true;
        return; // nothing is recorded for this pass
    }
    Text2[1]->setText(ServiceAmbientTemperatureText(ambient));
    if (Check1->isChecked())
        AppendServiceRecording();
}

void frmResultsService::AppendServiceRecording() {
    QStringList fields{QTime::currentTime().toString(QStringLiteral("HH:mm:ss"))};
    for (int r = 0; r < ServiceGasRows; ++r) {
        const auto i = static_cast<size_t>(r);
        fields << Text1[i]->text() << Text3[i]->text() << Text30[i]->text() << Text10[i]->text() << TxtTemp[i]->text();
    }
    for (QLineEdit* box : Text2)
        fields << box->text();
    recording_.AppendTextLine(ServiceRecordingPath(ctx_), {ServiceRecordingLine(fields)}, ServiceRecordingHeader());
}

} // namespace tervo
