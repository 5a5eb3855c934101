#pragma once

namespace tervo::WindowName {

// The name of every window the program opens, as the window registry knows it and as the window
// carries it as its object name. Every name the menus, the toolbar, the dispatcher and the windows
// themselves open is here, built or not; a name that is not registered opens the "not implemented"
// box (tests/app/test_window_names.cpp lists the windows not built yet).

// The main window (never opened by name; it carries the name as its object name).
inline constexpr char MDIGlowne[] = "MDIGlowne";

// Link: connection settings, address changes, network scan, frame monitor and sender.
inline constexpr char frmSettings[] = "frmSettings";
inline constexpr char diaChangeAddress[] = "diaChangeAddress";
inline constexpr char diaChangeAddressM[] = "diaChangeAddressM";
inline constexpr char frmProtocols[] = "frmProtocols";
inline constexpr char frmDebugRX[] = "frmDebugRX";
inline constexpr char frmDebugTX[] = "frmDebugTX";

// Shell windows and the access dialog.
inline constexpr char frmAbout[] = "frmAbout";
inline constexpr char frmAboutBirna[] = "frmAboutBirna";
inline constexpr char frmHelp[] = "frmHelp";
inline constexpr char frmDirSelect[] = "frmDirSelect";
inline constexpr char frmSplashScreen[] = "frmSplashScreen";
inline constexpr char frmPassword[] = "frmPassword";

// The user menus.
inline constexpr char frmMainSettings[] = "frmMainSettings";
inline constexpr char diaFuel[] = "diaFuel";
inline constexpr char frmResults[] = "frmResults";
inline constexpr char frmResultsTab[] = "frmResultsTab";
inline constexpr char frmDataLogger[] = "frmDataLogger";
inline constexpr char frmFlashCardReports[] = "frmFlashCardReports";
inline constexpr char frmFlashCardSettings[] = "frmFlashCardSettings";
inline constexpr char frmDisplays[] = "frmDisplays";
inline constexpr char frmDisplayXDP[] = "frmDisplayXDP";
inline constexpr char frmCycleTime[] = "frmCycleTime";
inline constexpr char frmCycleTimeS[] = "frmCycleTimeS";
inline constexpr char frmAnaOutUser[] = "frmAnaOutUser";
inline constexpr char frmAnaOutUserD[] = "frmAnaOutUserD";
inline constexpr char frmAnaOutIonlyUser[] = "frmAnaOutIonlyUser";
inline constexpr char frmExtIn[] = "frmExtIn";
inline constexpr char frmRelays[] = "frmRelays";
inline constexpr char frmRelaysD[] = "frmRelaysD";

// The measured-variable dialogs: the variable picker, the X/Y/Z gases, a channel's unit and decimals.
inline constexpr char frmBlock[] = "frmBlock";
inline constexpr char diaXYZBlocks[] = "diaXYZBlocks";
inline constexpr char diaUnitDP[] = "diaUnitDP";

// Calibration.
inline constexpr char frm1PointCalibration[] = "frm1PointCalibration";
inline constexpr char frm1PointCalibration_CPU[] = "frm1PointCalibration_CPU";
inline constexpr char frm2PointCalibration[] = "frm2PointCalibration";

// The service menus.
inline constexpr char frmFlashEE[] = "frmFlashEE";
inline constexpr char frmServiceAnaOut[] = "frmServiceAnaOut";
inline constexpr char frmServiceAnaOutIonly[] = "frmServiceAnaOutIonly";
inline constexpr char frmResultsService[] = "frmResultsService";
inline constexpr char frmServiceStatus[] = "frmServiceStatus";
inline constexpr char frmCertificate[] = "frmCertificate";
inline constexpr char frmModulXDP[] = "frmModulXDP";
inline constexpr char frmRaportROM[] = "frmRaportROM";

// The service windows of the dispatcher, by the unit or module in the slot.
inline constexpr char frmVyrnIR2ch[] = "frmVyrnIR2ch";
inline constexpr char frmVyrnIR2ch_quarel[] = "frmVyrnIR2ch_quarel";
inline constexpr char frmVyrnElch[] = "frmVyrnElch";
inline constexpr char frmVyrnElch1[] = "frmVyrnElch1";
inline constexpr char frmDrupa[] = "frmDrupa";
inline constexpr char frmFOLKA_O2[] = "frmFOLKA_O2";
inline constexpr char frmTCD[] = "frmTCD";
inline constexpr char frmVorido[] = "frmVorido";
inline constexpr char frmVyrnTemp[] = "frmVyrnTemp";
inline constexpr char frmAnaInUser[] = "frmAnaInUser";
inline constexpr char frmVyrnMulti[] = "frmVyrnMulti";
inline constexpr char frmKolvaCPU_4[] = "frmKolvaCPU_4";

// The module dialogs: range, gas type, averaging times, serial number.
inline constexpr char diaZakresIR[] = "diaZakresIR";
inline constexpr char frmZakresIR[] = "frmZakresIR";
inline constexpr char frmZakresIR1[] = "frmZakresIR1";
inline constexpr char diaTypIR[] = "diaTypIR";
inline constexpr char frmTypIR[] = "frmTypIR";
inline constexpr char diaAVRTime[] = "diaAVRTime";
inline constexpr char frmAVRTimeIR[] = "frmAVRTimeIR";
inline constexpr char frmSerialIR[] = "frmSerialIR";

// The other infrared module dialogs and the curve report, opened by the infrared service windows.
inline constexpr char diaSerial[] = "diaSerial";
inline constexpr char diaDividerIR[] = "diaDividerIR";
inline constexpr char diaZeroShiftIR[] = "diaZeroShiftIR";
inline constexpr char diaVyrnIRNTCCalib[] = "diaVyrnIRNTCCalib";
inline constexpr char diaDryftTermiczny[] = "diaDryftTermiczny";
inline constexpr char frmRaport[] = "frmRaport";

// The dialogs of the quarel infrared window: pressure compensation, and the second-generation zero
// shift, divider, NTC calibration and temperature compensation dialogs it opens.
inline constexpr char frmPressAtm[] = "frmPressAtm";
inline constexpr char frmZeroShift[] = "frmZeroShift";
inline constexpr char FrmDividerIR[] = "FrmDividerIR";
inline constexpr char frmVyrnIRNTCCalib[] = "frmVyrnIRNTCCalib";
inline constexpr char frmDryftTermiczny[] = "frmDryftTermiczny";
// The stand-alone analysers' dialogs, and the dialogs of the sensor units their windows open.
inline constexpr char diaTypFig[] = "diaTypFig";
inline constexpr char diaTypVOC[] = "diaTypVOC";
inline constexpr char diaZakresTCD_VOC[] = "diaZakresTCD_VOC";
inline constexpr char diaSerialFolka[] = "diaSerialFolka";
inline constexpr char frmPressCal[] = "frmPressCal";
// The central unit's channel dialogs and the sensor-type dialogs of the pressure, flow and
// temperature channels.
inline constexpr char diaTypElchCPU[] = "diaTypElchCPU";
inline constexpr char frmTypTermopary[] = "frmTypTermopary";
inline constexpr char frmCPUToxCross[] = "frmCPUToxCross";
inline constexpr char diaSensorPress[] = "diaSensorPress";
inline constexpr char diaSensorPressAbs[] = "diaSensorPressAbs";
inline constexpr char diaSensorTemp[] = "diaSensorTemp";
// The multi-channel module's toxic-channel settings dialog.
inline constexpr char diaTypMulti[] = "diaTypMulti";
// The sensor units' variant window with channels 0 to 4, opened by name only.
inline constexpr char frmFOLKA_Elch[] = "frmFOLKA_Elch";

// The memory-card report grid, opened by the report list with the report it has read.
inline constexpr char frmFlashCardGrid[] = "frmFlashCardGrid";

// The gas-type dialogs of the electrochemical module windows (diaTypElch is the older one).
inline constexpr char frmTypElch[] = "frmTypElch";
inline constexpr char diaTypElch[] = "diaTypElch";

} // namespace tervo::WindowName
