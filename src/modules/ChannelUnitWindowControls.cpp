// The channel-unit window's controls: placed for the central unit or the sensor units, and connected.

#include "modules/ChannelUnitWindow.h"
#include "modules/ChannelUnitWindowInternal.h"

#include "core/AppContext.h"
#include "core/WindowKit.h"
#include "core/WindowNames.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>

#include <algorithm>
#include <tuple>

namespace tervo {

namespace {

// Rows stand 400 apart (see Row), so a control 330 high leaves a gap of 70 to the next one. A
// height of 400 or more would make neighbouring rows touch or overlap.
constexpr int ChannelUnitWindowRowH = 330;
constexpr int ButtonH = 330;
// Top of row i inside a frame: Row(0) = 560 lies just below the headings, which start at 220 and
// are 285 high (down to 505), and Row(3) = 560 + 1200 = 1760. Frame heights are worked out from
// the same formula, so a new start or spacing moves both.
constexpr int Row(int i) {
    return 560 + 400 * i;
}
// The calibration row on which a channel's zero controls stand in the central unit's window.
constexpr int ZeroRowOfChannel(int ch) {
    // Rows 8 and 9 hold second reference points and have no zero of their own, so the channels
    // after 7 skip them: channel 7 stays on row 7, channel 8 goes to row 10 and channel 9 to row
    // 11.
    return ch <= 7 ? ch : (ch == 8 ? 10 : 11);
}

// Indexed by the place in the profile's list of toxic channels, not by channel number, so the
// central unit's profile needs three entries to go with these captions.
const char* const ToxCaptions[] = {"Tox0:", "Tox1:", "Tox2:"};
// The sensor units' channels 0 to 3, and the electrochemical cut's fifth row.
struct RowCaption {
    const char* name;   // Label7
    const char* number; // Label3
    int position;       // row of the readings frame
};
// The index is the channel, while position is where it stands on screen: channel 1 (Temp) is on
// row 2 and channel 2 (Pflow) on row 1. The first four positions fill rows 0 to 3 and the fifth
// entry adds row 4, so a frame sized for four or five channels has no empty row.
constexpr RowCaption SensorRowCaptions[] = {
    {"Gas", "0.", 0}, {"Temp", "2.", 2}, {"Pflow", "1.", 1}, {"Pabs", "3.", 3}, {"Tox2", "4.", 4}};

} // namespace

// Builds the window from fixed coordinates. Each frame is placed before its controls, because it
// is their parent and their coordinates count from its corner. ConnectControls relies on every
// control placed here, so one that is dropped needs its connection dropped or tested for null.
void ChannelUnitWindow::PlaceCentralControls() {
    DesignWindow(this, profile_.name, 15300, 9500, "TxtCpu_001");
    using central::Channel;

    // Readings.
    Place(Frame3, this, "Frame3", {120, 120, 7500, 4600}, "TxtCpu_002");
    Place(Label12_1, Frame3, "Label12", {1150, 220, 1150, 285}, Caption::Literal("uV"));
    // The member is a single pointer, but its object name is that of element 1 of an array. It is
    // set after Place, which was given only the base name.
    Label12_1->setObjectName(ArrayName("Label12", 1));
    Place(Label2, Frame3, "Label2", {2350, 220, 750, 285}, Caption::Literal("dig"));
    Place(Label4, Frame3, "Label4", {3150, 220, 1450, 285}, "TxtCpu_006");
    Place(Label22_1, Frame3, "Label22", {6350, 220, 1050, 285}, "TxtCpu_024");
    Label22_1->setObjectName(ArrayName("Label22", 1));
    for (int ch = 0; ch < MaxChannels; ++ch) {
        // The row comes from the channel's position, while the control arrays are indexed by the
        // channel itself. Moving a channel on screen therefore changes only its position; the
        // click handlers still get the right channel number.
        const int y = Row(Channel(ch).position);
        Place(Label3, ch, Frame3, "Label3", {120, y, 300, ChannelUnitWindowRowH},
              Caption::Literal(Channel(ch).rowNumber));
        Place(Label7, ch, Frame3, "Label7", {450, y, 650, ChannelUnitWindowRowH},
              Caption::Literal(Channel(ch).name));
        Place(txtSygnalWuV, ch, Frame3, "txtSygnalWuV", {1150, y, 1150, ChannelUnitWindowRowH});
        Place(Text2, ch, Frame3, "Text2", {2350, y, 750, ChannelUnitWindowRowH});
        Place(txtWynik, ch, Frame3, "txtWynik", {3150, y, 900, ChannelUnitWindowRowH});
        Place(lblTypKanalu, ch, Frame3, "lblTypKanalu", {4100, y, 500, ChannelUnitWindowRowH},
              Caption::Literal(Channel(ch).unit));
        Place(txtWynikAux, ch, Frame3, "txtWynikAux", {4650, y, 1000, ChannelUnitWindowRowH});
        Place(btnAVR, ch, Frame3, "btnAVR", {6350, y - 15, 650, ButtonH});
        Place(lblSeconds, ch, Frame3, "lblSeconds", {7050, y, 250, ChannelUnitWindowRowH},
              Caption::Literal("s"));
    }
    // Each entry gives the label's index, the channel whose row it stands on, and the text. Index
    // 3 is missing here because the Tcomp row below takes it.
    for (const auto& [index, ch, text] : {std::tuple{0, 0, "ohm"}, {1, 1, "uV"}, {7, 7, "ohm"}, {6, 6, "ohm"}}) {
        Place(Label5, index, Frame3, "Label5", {5700, Row(Channel(ch).position), 600, ChannelUnitWindowRowH},
              Caption::Literal(text));
    }
    // The Tcomp row, under the readings frame.
    const int tcompY = 4820;
    Place(Label7, 10, this, "Label7", {570, tcompY, 650, ChannelUnitWindowRowH}, Caption::Literal("Tcomp"));
    Place(txtSygnalWuV, 10, this, "txtSygnalWuV", {1270, tcompY, 900, ChannelUnitWindowRowH});
    // Tcomp has two signal boxes, at indexes 10 and 11. They are 900 wide instead of 1150 so that
    // both fit before the result column: the first ends at 2170, the second runs from 2220 to
    // 3120, and the result starts at 3270.
    Place(txtSygnalWuV, 11, this, "txtSygnalWuV", {2220, tcompY, 900, ChannelUnitWindowRowH});
    Place(txtWynik, 10, this, "txtWynik", {3270, tcompY, 900, ChannelUnitWindowRowH});
    Place(lblTypKanalu, 10, this, "lblTypKanalu", {4220, tcompY, 500, ChannelUnitWindowRowH},
          Caption::Literal("\u00B0C"));
    Place(txtWynikAux, 10, this, "txtWynikAux", {4770, tcompY, 1000, ChannelUnitWindowRowH});
    Place(Label5, 3, this, "Label5", {5820, tcompY, 600, ChannelUnitWindowRowH}, Caption::Literal("ohm"));

    // Calibration.
    Place(Frame1, this, "Frame1", {7740, 120, 7440, 5800}, "TxtCpu_003");
    Place(Label15, Frame1, "Label15", {120, 220, 1000, 285}, Caption::Literal("Ref"));
    Place(Label23_100, Frame1, "Label23", {1700, 220, 1900, 285}, Caption::Literal("Signal uV"));
    Label23_100->setObjectName(ArrayName("Label23", 100));
    Place(Label16, Frame1, "Label16", {4500, 220, 1200, 285}, Caption::Literal("Zero uV"));
    for (int row = 0; row < Rows; ++row) {
        const int y = Row(row);
        Place(RefSig, row, Frame1, "RefSig", {120, y, 1000, ChannelUnitWindowRowH});
        // The reference and signal boxes start with "---", so a row that has not been filled does
        // not look like a reading of zero.
        RefSig[row]->setText(QStringLiteral("---"));
        Place(Text8, row, Frame1, "Text8", {1700, y, 1150, ChannelUnitWindowRowH});
        Text8[row]->setText(QStringLiteral("---"));
        Place(cmdKal, row, Frame1, "cmdKal", {2900, y - 15, 1450, ButtonH}, "TxtMult_005");
    }
    // Every row's unit beside it: label i on row RowOfUnitLabel[i]. Rows 8 and 9 are the second points
    // of Pabs and Tamb, in the units of their first points; rows 10 and 11 are PdifX and Tox2.
    const char* const unitCaptions[] = {"uV", "ohm", "ppm", "ppm", "%", "hPa", "m/s", "ohm", "hPa", "hPa", "ppm", "ohm"};
    // Label index and row part ways from 9 on: label 9 ("hPa") stands on row 10, label 10 ("ppm")
    // on row 11 and label 11 ("ohm") on row 9, at y = 560 + 3600 = 4160. Code that changes a
    // unit's text must go through this order. Both tables need an entry for each of the Rows
    // labels.
    constexpr int RowOfUnitLabel[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 9};
    for (int i = 0; i < Rows; ++i)
        Place(lblJednostka, i, Frame1, "lblJednostka",
              {1150, Row(RowOfUnitLabel[i]), 500, ChannelUnitWindowRowH}, Caption::Literal(unitCaptions[i]));
    for (int ch = 0; ch < MaxChannels; ++ch) {
        // The zero controls are indexed by channel but stand beside a calibration row, so channel
        // 8's are at Row(10) = 4560.
        const int y = Row(ZeroRowOfChannel(ch));
        Place(Text3, ch, Frame1, "Text3", {4500, y, 1150, ChannelUnitWindowRowH});
        Place(cmdZeruj, ch, Frame1, "cmdZeruj", {5700, y - 15, 800, ButtonH}, "Txt_Zero");
        Place(cmdUsun, ch, Frame1, "cmdUsun", {6550, y - 15, 800, ButtonH}, "Txt_Del");
    }
    // Command3 and Command8 only fill in reference boxes; nothing reaches the unit until the row's
    // own calibration button is clicked. This one writes 20.95 into a box picked by the device
    // type.
    Place(Command3, Frame1, "Command3", {120, 5380, 1100, ButtonH}, Caption::Literal("20,95%"));
    // Takes the reference in row 5 and writes it plus 15 into row 8, the second point of the same
    // quantity: 1000 in row 5 gives 1015 in row 8. An entry that is not a number leaves row 8 as
    // it was.
    Place(Command8, Frame1, "Command8", {1300, 5380, 1100, ButtonH}, Caption::Literal("+15hPa"));
    Place(btnToxCross, Frame1, "btnToxCross", {2500, 5380, 2600, ButtonH}, "TxtCpu_033");

    // Channels.
    Place(Frame7, this, "Frame7", {120, 5300, 3700, 2500}, "TxtCpu_012");
    Place(Label13, Frame7, "Label13", {120, 260, 1200, ChannelUnitWindowRowH}, "TxtCpu_011");
    Place(shpError, Frame7, "shpError", {3350, 300, 180, 180});
    shpError->setStyleSheet(QStringLiteral("background-color: rgb(255, 0, 0);"));
    for (int ch = 0; ch < MaxChannels; ++ch) {
        // The boxes run down two columns of five: channel 4 ends the first, and channel 7 stands
        // in the second at y = 600 + 360 * 2 = 1320.
        const int x = ch < 5 ? 120 : 1900;
        const int y = 600 + 360 * (ch % 5);
        Place(Check1, ch, Frame7, "Check1", {x, y, 1050, ChannelUnitWindowRowH},
              Caption::Literal(Channel(ch).name));
    }
    // Only these channels get a type button, so the other entries of btnChnType stay unplaced and
    // must be tested before use. The button's x is 30 past the right edge of the channel's box:
    // 120 + 1050 + 30 = 1200 in the first column.
    for (int ch : {0, 1, 5, 8}) {
        const int x = ch < 5 ? 1200 : 2980;
        Place(btnChnType, ch, Frame7, "btnChnType", {x, 600 + 360 * (ch % 5) - 15, 650, ButtonH},
              ch == 5 ? Caption::Literal("Set") : Caption("TxtCpu_030"));
    }

    // Toxic gases.
    Place(Frame5, this, "Frame5", {3940, 5300, 3680, 2000}, "TxtCpu_004");
    for (int i = 0; i < 3; ++i) {
        // i picks the row and the caption, ch the index in the control arrays. ConnectControls
        // walks the same list, so each button placed here gets its handler.
        const int ch = profile_.toxChannels[static_cast<size_t>(i)];
        const int y = 300 + 400 * i;
        Place(lblTox, ch, Frame5, "lblTox", {120, y, 600, ChannelUnitWindowRowH},
              Caption::Literal(ToxCaptions[i]));
        Place(Text1, ch, Frame5, "Text1", {750, y, 1500, ChannelUnitWindowRowH});
        Place(CmdTypGazu, ch, Frame5, "CmdTypGazu", {2330, y - 15, 1200, ButtonH}, "Txt_Change");
    }
    Place(btnSetXYZBlocks, Frame5, "btnSetXYZBlocks", {120, 1500, 1800, ButtonH}, "TxtCpu_028");

    // Thermocouple, O2.
    Place(Frame8, this, "Frame8", {7740, 6050, 3650, 750}, "TxtCpu_031");
    Place(txtThermoCouple, Frame8, "txtThermoCouple", {120, 280, 2000, ChannelUnitWindowRowH});
    Place(btnThermoCouple, Frame8, "btnThermoCouple", {2200, 265, 1300, ButtonH}, "Txt_Change");
    Place(Frame6, this, "Frame6", {7740, 6900, 3650, 750}, "TxtCpu_020");
    Place(cmbSensorO2, Frame6, "cmbSensorO2", {120, 280, 1500, ChannelUnitWindowRowH});
    Place(Command4, Frame6, "Command4", {2200, 265, 1300, ButtonH}, "Txt_Save");
    Place(Frame2, this, "Frame2", {7740, 7750, 3650, 750}, "TxtCpu_019");
    const char* const ranges[] = {"20,95%", "25%", "50%", "100%"};
    // The four buttons share Frame2 as parent, and Qt keeps radio buttons with one parent
    // exclusive, so no button group is needed. The index i is what Option70_MouseUp receives, so
    // the order of the ranges matters beyond the screen.
    for (int i = 0; i < 4; ++i)
        Place(Option70, i, Frame2, "Option70", {120 + 870 * i, 300, 850, ChannelUnitWindowRowH},
              Caption::Literal(ranges[i]));

    // General settings.
    Place(Frame4, this, "Frame4", {11500, 6050, 3680, 2450}, "TxtCpu_005");
    Place(chbUseVOCSensor, Frame4, "chbUseVOCSensor", {120, 280, 3400, ChannelUnitWindowRowH}, "TxtCpu_032");
    Place(chbUseTCDSensor, Frame4, "chbUseTCDSensor", {120, 620, 3400, ChannelUnitWindowRowH}, "TxtCpu_035");
    Place(Label17, Frame4, "Label17", {120, 960, 1100, ChannelUnitWindowRowH}, "TxtCpu_025");
    Place(Check3, Frame4, "Check3", {1300, 960, 2200, ChannelUnitWindowRowH}, "TxtCpu_026");
    Place(Check2, Frame4, "Check2", {1300, 1300, 2200, ChannelUnitWindowRowH}, "TxtCpu_027");
    Place(Label11, Frame4, "Label11", {120, 1750, 1100, ChannelUnitWindowRowH});
    Place(lblSerial, Frame4, "lblSerial", {1250, 1750, 1100, ChannelUnitWindowRowH}, Caption::Literal("---"));
    Place(Command16, Frame4, "Command16", {2400, 1735, 1150, ButtonH}, "Txt_Change");

    // The window's own rows.
    Place(lblVersion, this, "lblVersion", {120, 7950, 3600, ChannelUnitWindowRowH}, Caption::Literal("---"));
    Place(lblID, this, "lblID", {120, 8350, 7500, ChannelUnitWindowRowH}, Caption::Literal("---"));
    Place(chkCSV, this, "chkCSV", {120, 8850, 2800, ChannelUnitWindowRowH}, "TxtCpu_034");
    Place(ProgressBar1, this, "ProgressBar1", {3000, 8850, 3000, ChannelUnitWindowRowH});
    Place(cmdOdczyt, this, "cmdOdczyt", {7740, 8800, 1600, ButtonH + 45});
    Place(Command7, this, "Command7", {9440, 8800, 1600, ButtonH + 45}, "Txt_Refresh");
    Place(Command1, this, "Command1", {13580, 8800, 1600, ButtonH + 45}, "Txt_Close");
    // The bar counts channels, not percent.
    ProgressBar1->setMaximum(MaxChannels);
    ProgressBar1->setValue(0);
}

// Unlike the central window, this one is sized from the number of channels and calibration rows.
// With four channels, four reference rows and at most four zero channels, readH is 2260, calH
// 2660, top2 2900, bottom 5910 and the window 6510 high. Channels() must not exceed the five
// entries of SensorRowCaptions.
void ChannelUnitWindow::PlaceSensorUnitControls() {
    const bool variant = config_ == ChannelUnitConfig::ElchSensorUnit;
    const int channels = Channels();
    const int refRows = static_cast<int>(ReferenceRows().size());
    // Reference rows and zero channels stand side by side, so the longer list sets the height.
    const int calRows = std::max(refRows, ZeroChannels()) + 1; // and the row of Command2
    const int readH = Row(channels) + 100;
    const int calH = Row(calRows) + 100;
    // The lower half starts under the taller of the two upper frames, with the same margin of 120
    // as above them.
    const int top2 = 120 + std::max(readH, calH) + 120;
    // The button row must clear the lowest frame above it. That is the O2 range frame in the
    // electrochemical window, which ends at top2 + 1270 + 870 + 750 = top2 + 2890.
    const int bottom = top2 + 3010;
    DesignWindow(this, profile_.name, 14400, bottom + 600, "TxtCpu_001");

    // Readings.
    Place(Frame3, this, "Frame3", {120, 120, 7000, readH}, "TxtCpu_002");
    Place(Label12_1, Frame3, "Label12", {1150, 220, 1150, 285});
    Label12_1->setObjectName(ArrayName("Label12", 1));
    // The "dig" column and the auxiliary results exist only in the electrochemical window. The
    // other columns keep their places without them, and code serving both sensor units cannot
    // count on Text2 or txtWynikAux.
    if (variant)
        Place(Label2, Frame3, "Label2", {2350, 220, 750, 285}, Caption::Literal("dig"));
    Place(Label4, Frame3, "Label4", {3150, 220, 1450, 285}, "TxtCpu_006");
    Place(Label22_1, Frame3, "Label22", {5700, 220, 1100, 285}, "TxtCpu_024");
    Label22_1->setObjectName(ArrayName("Label22", 1));
    for (int ch = 0; ch < channels; ++ch) {
        const RowCaption& c = SensorRowCaptions[ch];
        const int y = Row(c.position);
        Place(Label3, ch, Frame3, "Label3", {120, y, 300, ChannelUnitWindowRowH}, Caption::Literal(c.number));
        Place(Label7, ch, Frame3, "Label7", {450, y, 650, ChannelUnitWindowRowH}, Caption::Literal(c.name));
        Place(txtSygnalWuV, ch, Frame3, "txtSygnalWuV", {1150, y, 1150, ChannelUnitWindowRowH});
        if (variant)
            Place(Text2, ch, Frame3, "Text2", {2350, y, 750, ChannelUnitWindowRowH});
        Place(txtWynik, ch, Frame3, "txtWynik", {3150, y, 900, ChannelUnitWindowRowH});
        Place(lblTypKanalu, ch, Frame3, "lblTypKanalu", {4100, y, 500, ChannelUnitWindowRowH});
        if (variant)
            Place(txtWynikAux, ch, Frame3, "txtWynikAux", {4650, y, 1000, ChannelUnitWindowRowH});
        Place(btnAVR, ch, Frame3, "btnAVR", {5700, y - 15, 650, ButtonH});
        Place(lblSeconds, ch, Frame3, "lblSeconds", {6400, y, 250, ChannelUnitWindowRowH},
              Caption::Literal("s"));
    }

    // Calibration.
    Place(Frame1, this, "Frame1", {7240, 120, 7040, calH}, "TxtCpu_003");
    Place(Label15, Frame1, "Label15", {120, 220, 1000, 285}, "TxtCpu_023");
    Place(Label23_100, Frame1, "Label23", {1700, 220, 2300, 285});
    Label23_100->setObjectName(ArrayName("Label23", 100));
    Place(Label16, Frame1, "Label16", {4100, 220, 1200, 285}, "TxtCpu_021");
    for (int i = 0; i < refRows; ++i) {
        // i is the place on screen and row the index in the arrays, so the shown rows close up
        // without gaps. If the list were 0 and 4, row 4 would stand at Row(1) = 960, and its
        // button would still calibrate row 4.
        const int row = ReferenceRows()[static_cast<size_t>(i)];
        const int y = Row(i);
        Place(RefSig, row, Frame1, "RefSig", {120, y, 1000, ChannelUnitWindowRowH});
        Place(lblJednostka, row, Frame1, "lblJednostka", {1150, y, 500, ChannelUnitWindowRowH});
        Place(Text8, row, Frame1, "Text8", {1700, y, 1150, ChannelUnitWindowRowH});
        Place(cmdKal, row, Frame1, "cmdKal", {2900, y - 15, 1100, ButtonH}, "TxtMult_005");
    }
    for (int ch = 0; ch < ZeroChannels(); ++ch) {
        // Zero controls follow the channel number, not the reading's position: channel 1's are at
        // Row(1) = 960, while its reading is at Row(2) = 1360.
        const int y = Row(ch);
        Place(Text3, ch, Frame1, "Text3", {4100, y, 1150, ChannelUnitWindowRowH});
        Place(cmdZeruj, ch, Frame1, "cmdZeruj", {5300, y - 15, 800, ButtonH}, "Txt_Zero");
        Place(cmdUsun, ch, Frame1, "cmdUsun", {6150, y - 15, 800, ButtonH}, "Txt_Del");
    }
    // The last calibration row, below both lists. What a click does depends on the unit: the plain
    // sensor unit resets channel 1's calibration, while the electrochemical one sends the
    // reference typed in RefSig[1], so its ReferenceRows() must include row 1.
    Place(Command2, Frame1, "Command2", {120, Row(calRows - 1) - 15, 1100, ButtonH}, Caption::Literal("Usuń"));

    // Channels' activity.
    Place(Frame7, this, "Frame7", {120, top2, 2400, Row(channels) + 100}, "TxtCpu_012");
    Place(Label13, Frame7, "Label13", {120, 220, 1200, 285}, "TxtCpu_011");
    for (int ch = 0; ch < channels; ++ch)
        Place(Check1, ch, Frame7, "Check1", {120, Row(ch), 2100, ChannelUnitWindowRowH},
              Caption::Literal(SensorRowCaptions[ch].name));
    if (variant) {
        Place(shpError, Frame7, "shpError", {2050, 250, 180, 180});
        shpError->setStyleSheet(QStringLiteral("background-color: rgb(255, 0, 0);"));
        shpError->hide();
    }

    // Toxic gas, O2 sensor and range.
    const int tox = profile_.toxChannels.front();
    Place(Frame5, this, "Frame5", {2640, top2, 4480, variant ? 1150 : 750},
          variant ? Caption("TxtCpu_004") : Caption::Literal("Nastawy kanałów Tox"));
    Place(lblTox, tox, Frame5, "lblTox", {120, 300, 600, ChannelUnitWindowRowH}, Caption::Literal("Tox0:"));
    Place(Text1, tox, Frame5, "Text1", {750, 300, 1500, ChannelUnitWindowRowH});
    Place(CmdTypGazu, tox, Frame5, "CmdTypGazu", {2330, 285, 1200, ButtonH}, "Txt_Change");
    Text1[tox]->setReadOnly(true);
    if (variant)
        Place(btnSetXYZBlocks, Frame5, "btnSetXYZBlocks", {120, 700, 2400, ButtonH}, "TxtCpu_028");
    // The frame above is 1150 or 750 high, depending on whether it holds the blocks button; adding
    // the margin of 120 gives 1270 or 870.
    const int o2Top = top2 + (variant ? 1270 : 870);
    Place(Frame6, this, "Frame6", {2640, o2Top, 4480, 750}, "TxtCpu_020");
    Place(cmbSensorO2, Frame6, "cmbSensorO2", {120, 280, 1500, ChannelUnitWindowRowH});
    Place(Command4, Frame6, "Command4", {2200, 265, 1300, ButtonH}, "Txt_Save");
    Place(Frame2, this, "Frame2", {2640, o2Top + 870, 4480, 750}, "TxtCpu_019");
    const char* const ranges[] = {"20,95%", "25%", "50%", "100%", "30%"};
    // The fifth range, 30%, is offered only by the plain sensor unit. It comes last and not
    // between 25% and 50%, so the indexes of the other four are the same in all windows.
    for (int i = 0; i < (variant ? 4 : O2RangeOptions); ++i)
        Place(Option70, i, Frame2, "Option70", {120 + 850 * i, 300, 830, ChannelUnitWindowRowH},
              Caption::Literal(ranges[i]));

    // Serial number.
    Place(Frame4, this, "Frame4", {7240, top2, 7040, 800}, "TxtCpu_005");
    Place(Label11, Frame4, "Label11", {120, 300, 1300, ChannelUnitWindowRowH});
    Place(lblSerial, Frame4, "lblSerial", {1500, 300, 1300, ChannelUnitWindowRowH}, Caption::Literal("---"));
    Place(Command16, Frame4, "Command16", {2900, 285, 1150, ButtonH}, "Txt_Change");
    if (!variant) {
        for (int i = 0; i < 4; ++i) {
            Place(lblAdrCz, i, Frame4, "lblAdrCz", {4200 + 650 * i, 300, 600, ChannelUnitWindowRowH});
            // The four labels start hidden; their place beside the serial number is kept for them.
            lblAdrCz[i]->hide();
        }
    }

    // The window's own rows.
    Place(lblVersion, this, "lblVersion", {7240, top2 + 950, 7040, ChannelUnitWindowRowH},
          Caption::Literal("---"));
    // The two kinds of unit show the identification in different controls at the same place, and
    // only one of them is created.
    if (variant)
        Place(lblID, this, "lblID", {7240, top2 + 1350, 7040, ChannelUnitWindowRowH},
              Caption::Literal("---"));
    else
        Place(txtID, this, "txtID", {7240, top2 + 1350, 7040, ChannelUnitWindowRowH});
    // The electrochemical window has no txtID, hence the test. Read-only still lets the user
    // select and copy the text.
    if (txtID)
        txtID->setReadOnly(true);
    Place(chkCSV, this, "chkCSV", {7240, top2 + 1800, 3400, ChannelUnitWindowRowH}, "TxtCpu_034");
    Place(ProgressBar1, this, "ProgressBar1", {10800, top2 + 1800, 3480, ChannelUnitWindowRowH});
    Place(cmdOdczyt, this, "cmdOdczyt", {7240, bottom, 1600, ButtonH + 45});
    Place(Command7, this, "Command7", {8940, bottom, 1600, ButtonH + 45}, "Txt_Refresh");
    Place(Command10, this, "Command10", {10640, bottom, 1600, ButtonH + 45}, "Txt_Factory");
    Place(Command1, this, "Command1", {12680, bottom, 1600, ButtonH + 45}, "Txt_Close");
}

// Must run after the controls are placed. The loops take their bounds and indexes from the same
// lists as the placing code, so the indexed controls exist; those that only some windows have are
// tested for null or connected by configuration. Loop variables are captured by value, because the
// handlers run long after the loop has ended.
void ChannelUnitWindow::ConnectControls() {
    // Escape clicks the read button while the reading runs (it stops it) and the close button otherwise;
    // a disabled button ignores the click.
    cancel_ = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // ReadingRuns is looked at when the key is pressed, not when the connection is made, so one
    // shortcut serves both states.
    connect(cancel_, &QShortcut::activated, this, [this] {
        (ReadingRuns ? cmdOdczyt : Command1)->click();
    });
    connect(Command1, &QPushButton::clicked, this, [this] { close(); });
    connect(Command7, &QPushButton::clicked, this, [this] { Reload(); });
    connect(cmdOdczyt, &QPushButton::clicked, this, &ChannelUnitWindow::cmdOdczyt_Click);
    for (int ch = 0; ch < Channels(); ++ch) {
        // Qt emits clicked for the user's clicks but not for setChecked, so showing the unit's
        // state in the boxes does not write it back. The box has already changed when the handler
        // runs: ChannelTypeClick reads it as the wanted state and reads the unit again when
        // nothing was written.
        connect(Check1[ch], &QCheckBox::clicked, this, [this, ch] { Check1_MouseUp(ch); });
        // Every row's button opens the same dialog; the channel is not passed on.
        connect(btnAVR[ch], &QPushButton::clicked, this, [this] { OpenCallerDialog(WindowName::diaAVRTime); });
        if (btnChnType[ch])
            connect(btnChnType[ch], &QPushButton::clicked, this, [this, ch] { btnChnType_Click(ch); });
    }
    for (int ch = 0; ch < ZeroChannels(); ++ch) {
        // Both buttons end in ZeroAction, which sends the command and then reads the zero signals
        // again, whether or not the command succeeded.
        connect(cmdZeruj[ch], &QPushButton::clicked, this, [this, ch] { cmdZeruj_Click(ch); });
        connect(cmdUsun[ch], &QPushButton::clicked, this, [this, ch] { cmdUsun_Click(ch); });
    }
    for (int ch : profile_.toxChannels)
        connect(CmdTypGazu[ch], &QPushButton::clicked, this, [this, ch] { CmdTypGazu_Click(ch); });
    // The handler gets the array index of the row, not its place on screen.
    for (int row : ReferenceRows())
        connect(cmdKal[row], &QPushButton::clicked, this, [this, row] { cmdKal_Click(row); });
    for (int i = 0; i < O2RangeOptions; ++i) {
        // The loop covers the largest set of ranges, so the fifth button is null in the windows
        // that offer four.
        if (Option70[i] != nullptr)
            connect(Option70[i], &QRadioButton::clicked, this, [this, i] { Option70_MouseUp(i); });
    }
    // activated fires only when the user picks an entry, even the current one. ChannelTypeClick
    // can therefore select entry 0 from code without starting this handler, and calls
    // Command4_Click itself.
    connect(cmbSensorO2, qOverload<int>(&QComboBox::activated), this, [this] { cmbSensorO2_Click(); });
    connect(Command4, &QPushButton::clicked, this, &ChannelUnitWindow::Command4_Click);
    connect(Command16, &QPushButton::clicked, this, &ChannelUnitWindow::Command16_Click);
    // The plain sensor unit has no such button.
    if (btnSetXYZBlocks)
        connect(btnSetXYZBlocks, &QPushButton::clicked, this, [this] { OpenCallerDialog(WindowName::diaXYZBlocks); });
    if (config_ == ChannelUnitConfig::Central) {
        connect(btnThermoCouple, &QPushButton::clicked, this, &ChannelUnitWindow::btnThermoCouple_Click);
        // The numbers run against the names: Check3 goes with 1 and Check2 with 2.
        connect(Check3, &QCheckBox::clicked, this, [this] { GeneralFlag_Click(Check3, 1); });
        connect(Check2, &QCheckBox::clicked, this, [this] { GeneralFlag_Click(Check2, 2); });
        connect(chbUseVOCSensor, &QCheckBox::clicked, this, [this] { SubSensor_Click(chbUseVOCSensor, 32, false); });
        connect(chbUseTCDSensor, &QCheckBox::clicked, this, [this] { SubSensor_Click(chbUseTCDSensor, 50, true); });
        connect(btnToxCross, &QPushButton::clicked, this, &ChannelUnitWindow::btnToxCross_Click);
        connect(Command3, &QPushButton::clicked, this, &ChannelUnitWindow::Command3_Click);
        connect(Command8, &QPushButton::clicked, this, &ChannelUnitWindow::Command8_Click);
    } else {
        // Command2 and Command10 are placed only in the sensor units' windows, as the controls of
        // the branch above are only in the central one.
        connect(Command2, &QPushButton::clicked, this, &ChannelUnitWindow::Command2_Click);
        connect(Command10, &QPushButton::clicked, this, &ChannelUnitWindow::Command10_Click);
    }
}

} // namespace tervo
