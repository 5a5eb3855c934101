#!/usr/bin/env bash
# The layer check (scripts/check-layers) on a small tree of its own, with the real layer table: each
# way of writing an include that a layer may not make is caught, the includes a layer may make pass,
# a link answer buffer named in bench/ is caught as in src/, and the link's current address named
# outside src/link is caught, and so are the link's failed flag and device number.
# Usage: test_check_layers.sh CHECK_LAYERS SRC_README
set -uo pipefail
check=$1
readme=$2

tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree"/src/{app,core,link,modules} "$tree"/tests "$tree"/bench "$tree"/fuzz
cp "$readme" "$tree/src/README.md"
touch "$tree"/src/app/MDIGlowne.h "$tree"/src/modules/frmVyrnElch.h "$tree"/src/core/AppContext.h \
    "$tree"/src/link/Own.h "$tree"/tests/Helper.h

failures=0
# expect PASS|FAIL FILE TEXT: FILE (inside the tree) holds only TEXT; the check passes or fails, and
# a failure names FILE's line.
expect() {
    local want=$1 file=$2 text=$3 output rc
    printf '%s\n' "$text" >"$tree/$file"
    output=$("$check" "$tree" 2>&1)
    rc=$?
    rm -f "$tree/$file"
    if [[ $want == PASS && $rc -ne 0 ]]; then
        echo "FAILED: $file: '$text' should pass, the check said: $output"
        failures=$((failures + 1))
    elif [[ $want == FAIL && ($rc -eq 0 || $output != *"$file:1:"*) ]]; then
        echo "FAILED: $file: '$text' should be refused at $file:1, the check said (exit $rc): $output"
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

if ((failures > 0)); then
    echo "$failures case(s) failed"
    exit 1
fi
echo "all cases passed"
