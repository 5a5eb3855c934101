#!/usr/bin/env bash
# The layer check (scripts/check-layers) on a small tree of its own, with the real layer table: each
# way of writing an include that a layer may not make is caught, the includes a layer may make pass,
# a link answer buffer named in bench/ is caught as in src/, and the link's current address named
# outside src/link is caught, and so are the link's failed flag and device number, its current slot and
# type and status bytes named in a window, a frame sent to an address written as a number, and a window
# folder that opens the link's inside (the macro or the target that defines it). The includes are
# the ones the compiler makes: a comment or a line splice inside a directive, a digraph, an absolute
# path, a file of another name included by a source, and a link that leads out of the folder are all
# read as the compiler reads them.
# Usage: test_check_layers.sh CHECK_LAYERS SRC_README
set -uo pipefail
check=$1
readme=$2

tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree"/src/{app,core,link,modules,spinner} "$tree"/tests "$tree"/bench "$tree"/fuzz
cp "$readme" "$tree/src/README.md"
printf '#pragma once\n' >"$tree"/src/spinner/ControlInterface.h
touch "$tree"/src/app/MDIGlowne.h "$tree"/src/modules/frmVyrnElch.h "$tree"/src/core/AppContext.h \
    "$tree"/src/link/Own.h "$tree"/tests/Helper.h

failures=0
# Files of the next case besides its own (removed after it): beside FILE TEXT writes a file,
# linked NAME TARGET makes a link.
extras=()
beside() {
    printf '%s\n' "$2" >"$tree/$1"
    extras+=("$tree/$1")
}
linked() {
    ln -s "$2" "$tree/$1"
    extras+=("$tree/$1")
}
# expect PASS|FAIL FILE TEXT [WHERE]: FILE (inside the tree) holds only TEXT; the check passes or
# fails, and a failure names WHERE (by default FILE's first line).
expect() {
    local want=$1 file=$2 text=$3 where=${4:-"$2:1:"} output rc
    printf '%s\n' "$text" >"$tree/$file"
    output=$("$check" "$tree" 2>&1)
    rc=$?
    rm -f "$tree/$file" "${extras[@]}"
    extras=()
    if [[ $want == PASS && $rc -ne 0 ]]; then
        echo "FAILED: $file: '$text' should pass, the check said: $output"
        failures=$((failures + 1))
    elif [[ $want == FAIL && ($rc -eq 0 || $output != *"$where"*) ]]; then
        echo "FAILED: $file: '$text' should be refused at $where, the check said (exit $rc): $output"
        failures=$((failures + 1))
    fi
}

# The link may include core and its own folder, nothing above.
expect FAIL src/link/Probe.cpp '#include "../app/MDIGlowne.h"'
expect FAIL src/link/Probe.cpp '#include <app/MDIGlowne.h>'
expect FAIL src/link/Probe.cpp '#  include "modules/frmVyrnElch.h"'
expect FAIL src/link/Probe.cpp $'  #\tinclude\t<modules/frmVyrnElch.h>'
expect FAIL src/link/Probe.cpp '#include "core/../app/MDIGlowne.h"'
expect FAIL src/link/Probe.cpp '#include "..//app/./MDIGlowne.h"'
expect FAIL src/link/Probe.h '#include "app/Missing.h"'
expect FAIL src/link/Probe.cpp '#include "../../tests/Helper.h"'
expect FAIL src/link/Probe.cpp '#include LAYER_HEADER'
expect PASS src/link/Probe.cpp '#include "core/AppContext.h"'
expect PASS src/link/Probe.cpp '#include <core/AppContext.h>'
expect PASS src/link/Probe.cpp '#include "../core/AppContext.h"'
expect PASS src/link/Probe.cpp '#include "Own.h"'
expect PASS src/link/Probe.cpp '#include <QString>'
expect PASS src/link/Probe.cpp '// #include "app/MDIGlowne.h" was here'
expect PASS src/link/Probe.cpp $'#if 0\n#include "app/MDIGlowne.h"\n#endif'
expect PASS src/link/Probe.cpp $'#define OWN 1\n#if OWN\n#include "core/AppContext.h"\n#endif'
# An include under a condition on a macro the build may define (as CMake defines QT_CORE_LIB) is one
# the check cannot read as the build does.
expect FAIL src/link/Probe.cpp $'#ifdef QT_CORE_LIB\n#include "app/MDIGlowne.h"\n#endif' src/link/Probe.cpp:
# Spellings the compiler reads as an include of the same header.
expect FAIL src/link/Probe.cpp '#/**/include "app/MDIGlowne.h"'
expect FAIL src/link/Probe.cpp '%:include "app/MDIGlowne.h"'
expect FAIL src/link/Probe.cpp $'#\\\ninclude "app/MDIGlowne.h"' src/link/Probe.cpp:
expect FAIL src/link/Probe.cpp $'#inc\\\nlude "app/MDIGlowne.h"' src/link/Probe.cpp:
expect FAIL src/link/Probe.cpp "#include \"$tree/src/app/MDIGlowne.h\""
expect FAIL src/link/Probe.cpp $'#define LAYER_HEADER "app/MDIGlowne.h"\n#include LAYER_HEADER' src/link/Probe.cpp:2:
# A file of another name included by a source is read as well, and its includes are its folder's.
beside src/link/Probe.inc '#include "../app/MDIGlowne.h"'
expect FAIL src/link/Probe.cpp '#include "Probe.inc"' src/link/Probe.inc:1:
# A link in the folder is judged by the file it leads to.
linked src/link/Mirror.h ../app/MDIGlowne.h
expect FAIL src/link/Probe.cpp '#include "Mirror.h"'
linked src/link/up ../app
expect FAIL src/link/Probe.cpp '#include "up/MDIGlowne.h"'
# A header that an allowed header has read before is not read again, yet including it is still the
# including file's own include: core may include the spinner's interface, the link may not.
beside src/core/Kit.h $'#pragma once\n#include "spinner/ControlInterface.h"'
expect FAIL src/link/Probe.cpp $'#include "core/Kit.h"\n#include "spinner/ControlInterface.h"' src/link/Probe.cpp:2:
# A #line directive cannot move the lines after it into the program's folder.
expect FAIL src/link/Probe.cpp $'#line 1 "src/app/Other.cpp"\n#include "app/MDIGlowne.h"' src/link/Probe.cpp:
# The program itself may include every folder.
expect PASS src/app/Probe.cpp '#include "../modules/frmVyrnElch.h"'

# Only the link and its tests name the answer buffers.
expect FAIL bench/bench_probe.cpp 'int a = ls.AnswerBuffer[0];'
expect FAIL fuzz/fuzz_probe.cpp 'int a = ls.DataBuffer[1];'
expect FAIL src/core/Probe.cpp 'int a = ls.AnswerBuffer[0];'
expect PASS src/link/Probe.cpp 'int a = ls.AnswerBuffer[0];'

# Only the link names its current address; a window asks where it talks to.
expect FAIL src/modules/Probe.cpp 'SendFrame(ctx, ls.CurrentAddress, 17, {});'
expect PASS src/link/Probe.cpp 'SendFrame(ctx, ls.CurrentAddress, 17, {});'
expect PASS src/modules/Probe.cpp 'SendFrame(ctx, UnitAddress(ctx), 17, {});'
expect FAIL src/modules/Probe.cpp 'if (ctx.get<LinkState>().LinkFailed) return;'
expect FAIL src/app/Probe.cpp 'const int d = ls.DeviceNumber;'
expect PASS src/link/Probe.cpp 'if (ls.LinkFailed || ls.DeviceNumber == 0) return;'
expect PASS src/modules/Probe.cpp 'if (!SendStoreSettings(ctx)) return;'

# The link's current unit and shared state are the link's and the main window's; a window asks after
# its own unit.
expect FAIL src/modules/Probe.cpp 'const int slot = ls.CurrentSlot;'
expect FAIL src/modules/Probe.cpp 'if (ls.DeviceTypeCode == 40) return;'
expect FAIL src/modules/Probe.cpp 'const int bits = ls.StatusReplyByte4;'
expect FAIL src/modules/Probe.cpp 'const auto v = ctx.get<ServiceWindowState>().ModuleVersion;'
expect FAIL src/modules/Probe.cpp 'if (LinkMarkedFailed(ctx)) return;'
expect FAIL src/modules/Probe.cpp 'if (ls.markedFailed() || ls.chosenDevice() == 1) ls.chooseDevice(2);'
expect PASS src/app/Probe.cpp 'if (link.markedFailed() || link.CurrentSlot == 0) link.chooseDevice(2);'
expect PASS src/modules/Probe.cpp 'if (UnitLinkFailed(ctx) || UnitTypeCode(ctx) == 40) return;'

# A frame goes to the window's own unit: an address written as a number is refused outside the link.
expect FAIL src/modules/Probe.cpp 'const Answer a = SendFrame(ctx, 0, CommandCode::Identify, FrameData{0});'
expect FAIL src/modules/Probe.cpp 'static_cast<void>(SendFrame(ctx_, 0x10, 17, {}));'
expect FAIL src/modules/Probe.cpp 'const Answer a = SendFrame(window.context(), 33u, 17, {});'
expect PASS src/link/Probe.cpp 'const Answer a = SendFrame(ctx, 0, CommandCode::Identify, FrameData{});'
expect PASS src/modules/Probe.cpp 'const Answer a = SendFrame(ctx, UnitAddress(ctx), CommandCode::Identify, FrameData{0});'

# The compiler keeps the link's inside (link/LinkState.h, Transport.h, LinkPorts.h) from the windows:
# no window folder defines the macro that opens it or links the target that defines it.
expect FAIL src/modules/Probe.cpp $'#define TERVO_LINK_INSIDE
#include "link/Own.h"'
expect FAIL src/modules/CMakeLists.txt 'target_link_libraries(tervo_modules PRIVATE tervo_link_inside)'
expect FAIL src/modules/CMakeLists.txt 'target_compile_definitions(tervo_modules PRIVATE TERVO_LINK_INSIDE)'
expect PASS src/app/CMakeLists.txt 'target_link_libraries(tervo_app PRIVATE tervo_link_inside)'

if ((failures > 0)); then
    echo "$failures case(s) failed"
    exit 1
fi
echo "all cases passed"
