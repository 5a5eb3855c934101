#pragma once

#include "core/SaveSequence.h"
#include "variables/VariableState.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace tervo {

class AppContext;

// The central unit's two external analogue inputs: two channels of the voltage/current input module
// in slot 3 that the central unit turns into the measured variables 47 and 48.

// What the user entered for one input in the window, in the units shown.
struct ExtInputEdit {
    double InputMin = 0; // volts or milliamperes
    double InputMax = 0;
    double OutputMin = 0; // in the output unit, with the output decimals
    double OutputMax = 0;
    QString Nick;
    int ErrorPercent = 0;
    int SourceChannel = 0;     // position in the source list, 0..7
    int UnitCode = 0;          // position in the unit list
    int DecimalsOption = 0;    // -1, 0, 1, 2, 3
    bool CurrentInput = false; // the "I" option

    // The fields the user left as the window showed them are written back with what the unit held, so
    // that a value the window has no choice for (an error above 100 %, a channel beyond the eight, an
    // unknown decimals code) is kept. A field with no value here is written as entered above.
    struct AsRead {
        std::optional<int> InputMin, InputMax, OutputMin, OutputMax; // stored words
        std::optional<std::array<uint8_t, 4>> Nick;
        std::optional<uint8_t> ErrorPercent, SourceChannel, UnitCode, Decimals;
        // Neither the source channel nor the voltage/current option changed: the module is not written.
        bool ModuleFlag = false;
    } Kept;
};

// What the window shows of one input as read.
struct ExtInputView {
    QString AnaMin, AnaMax, OutMin, OutMax;
    QString Nick;
    QString ErrorPercent;
    int SourceIndex = 0; // 0..7, or 8 for a channel the list does not hold
    QString SourceText;  // the entry of such a channel: "??? (n)", else empty
    int UnitIndex = 0;   // 0..19, or 20 "?" for any other code
    QString UnitText;
    std::optional<int> DecimalsOption; // -1, 0, 1, 2, 3; none for a code no option stands for
    bool CurrentInput = false;
};

// Reads input n (0 or 1) into ExtInputSettings(n): the four cells of the central unit, then the
// descriptor of the source channel on the module in slot 3. False when the central unit's cells
// could not be read; the settings then keep their former values. The current slot is kept. When
// moduleRead is given, it tells whether the source channel's descriptor was read (when it was not, the
// voltage/current flag kept is not the module's).
bool ReadExtInput(AppContext& ctx, int n, bool* moduleRead = nullptr);
// Writes input n to the central unit (command 19, no store command), then the voltage/current flag of
// both inputs into their chosen source channels on the module, each with its unit code (offsets 1 and 2,
// one command 18); an input whose channel and option were kept leaves the module as it is. A value
// that does not fit its cell (or a source channel the module does not have) is found before the first
// write: nothing is sent and the save names that cell. A chosen channel's descriptor the window has not
// read is read before the first write; unanswered, nothing is written and the save names the write of
// that channel. Otherwise it stops at the first write the unit did not answer and names it ("cell
// 159", "slot 3, cell 256"). The current slot is kept.
[[nodiscard]] SaveResult SaveExtInput(AppContext& ctx, int n, const std::array<ExtInputEdit, 2>& inputs);
// The cell of input n's save whose value the unit cannot hold, as SaveExtInput names it; nothing when
// the save may write all its cells.
std::optional<QString> ExtInputRefusal(int n, const std::array<ExtInputEdit, 2>& inputs);

// Unit texts of the output unit list: the unit codes 0..19, then "?" (20).
QString ExtUnitText(AppContext& ctx, int code);
// The texts and choices the window shows for input n as last read: the values as the unit holds them,
// including those the lists and options have no entry for.
ExtInputView ExtInputViewOf(AppContext& ctx, int n);
// Unit of an input range: "mA" for a current input, else "V".
QString RangeUnitLabel(bool currentInput);

// Checks while typing: the text that stays in the field.
// Input maximum: a number up to 10 (V) or 20 (mA) stays, anything else becomes "0".
QString CheckAnalogueMax(const QString& text, const QString& unitLabel);
// Error percentage: a number up to 100 stays, anything else becomes "0".
QString CheckErrorPercent(const QString& text);
// Characters a nick may hold (codes up to 126).
bool NickCharAllowed(QChar c);
// A nick of three characters or fewer padded with spaces to four.
QString PadNick(const QString& nick);

} // namespace tervo
