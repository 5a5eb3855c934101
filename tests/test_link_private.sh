#!/usr/bin/env bash
# The link's inside is out of the windows' reach by the compiler: a source compiled as a window folder's
# (the flags, definitions and include path of tervo_modules) that names the link's current slot,
# device, type, shared failed mark or status bytes, includes the link state or a transport, turns its
# exchanges to a unit of another device, or sends a frame to an address it computed or wrote as a
# number, does not compile, however it is spelled; the same source written the public way
# (link/LinkFacts.h, the window's own unit, the link's senders of the frames whose address byte is no
# unit's) compiles, so a broken include path or flag fails this test too.
# Usage: test_link_private.sh COMPILER FLAGS...
set -uo pipefail
cxx=$1
shift
flags=("$@")

export LC_ALL=C # the compiler's messages in plain ASCII quotes
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# What a window includes, parsed once (a precompiled header beside it, made with the probes' own flags)
# for all the probes, each of which starts with it.
printf '%s\n' '#include "core/AppContext.h"
#include "link/Commands.h"
#include "link/Exchange.h"
#include "link/LinkFacts.h"
#include "link/ServiceWindow.h"
#include "link/UnitRoute.h"
using namespace tervo;' >"$work/WindowIncludes.h"
if ! output=$("$cxx" "${flags[@]}" -x c++-header "$work/WindowIncludes.h" -o "$work/WindowIncludes.h.gch" 2>&1); then
    echo "FAILED: what a window includes does not compile:"$'\n'"$output"
    exit 1
fi
head='#include "WindowIncludes.h"'

output=""
rc=0
# compile TEXT: the window's includes and TEXT, compiled as a window folder's source.
compile() {
    printf '%s\n%s\n' "$head" "$1" >"$work/Probe.cpp"
    output=$("$cxx" "${flags[@]}" -fsyntax-only -x c++ "$work/Probe.cpp" 2>&1)
    rc=$?
}

# The public way: the link's facts read only, the window's own unit and address, its device's central
# unit, and the frames whose address byte is the display module's sub-command or the analogue-output
# module's argument.
compile 'int f(AppContext& ctx) {
    const LinkFacts& link = LinkFactsOf(ctx);
    const Unit unit = CurrentUnit(ctx);
    const UnitOverride module(ctx, 1);
    const Answer a = SendFrame(ctx, UnitAddress(ctx), 17, FrameData{});
    const auto own = UnitAddress(ctx);
    const Answer b = SendFrame(ctx, own, 17, FrameData{}, {.attempts = 1});
    const Answer c = SendFrame(ctx, CentralUnitAddress(ctx), 9, FrameData{1});
    const Answer d = SendDisplayModuleCommand(ctx, 9, {0, 0, 0, 128}, {.answerLength = 16});
    const Answer e = SendOutputModuleFrame(ctx, OutputModuleCommand::ReadMemory, 1, 8, 0, 0);
    const int frameAddress = UnitAddress(ctx);
    return link.NetworkMode + link.UnitTable[unit.device][unit.slot][0] + link.FrameLogOn + a.ok + b.ok +
           c.ok + d.ok + e.ok + frameAddress + UnitLinkFailed(ctx);
}'
if ((rc != 0)); then
    echo "FAILED: the public way should compile in a window:"$'\n'"$output"
    failures=$((failures + 1))
fi

# The link's state, transports and ports, by any path: one probe each (a header read once defines
# what the next would need).
includes=('#include "link/LinkState.h"' '#include "link/Transport.h"' '#include "link/LinkPorts.h"'
          '#include "link/UnitOverrideAt.h"' '#include "link/UnitContext.h"' '#include "link/../link/LinkState.h"'
          $'#define LINK_HEADER <link/LinkState.h>\n#include LINK_HEADER')
for include in "${includes[@]}"; do
    compile "$include"
    if ((rc == 0)) || [[ $output != *"is private to src/link"* ]]; then
        echo "FAILED: should be refused in a window: $include"$'\n'"the compiler said (exit $rc): $output"
        failures=$((failures + 1))
    fi
done

# Everything else in one probe, one case a line: the main window's accessors and the link's shared
# state are no members of what a window reads, the link's state is an incomplete type there, and the
# facts are read only. Each line must draw its own message.
refused=(
    "has no member named 'markedFailed'|return LinkFactsOf(ctx).markedFailed();"
    "has no member named 'chosenDevice'|return LinkFactsOf(ctx).chosenDevice();"
    "has no member named 'chooseDevice'|const_cast<LinkFacts&>(LinkFactsOf(ctx)).chooseDevice(2); return 0;"
    "has no member named 'CurrentSlot'|const_cast<LinkFacts&>(LinkFactsOf(ctx)).CurrentSlot = 2; return 0;"
    "has no member named 'DeviceNumber'|return LinkFactsOf(ctx).DeviceNumber;"
    "has no member named 'DeviceTypeCode'|return LinkFactsOf(ctx).DeviceTypeCode;"
    "has no member named 'StatusReplyByte4'|return LinkFactsOf(ctx).StatusReplyByte4;"
    "has no member named 'LinkFailed'|return LinkFactsOf(ctx).JOIN(Link, Failed);"
    "has no member named 'ModuleVersion'|return ctx.get<ServiceWindowState>().ModuleVersion.size();"
    "has no member named 'UnitOptionBits'|return ctx.get<ServiceWindowState>().UnitOptionBits[0];"
    "incomplete type|return ctx.get<LinkState>().CurrentSlot;"
    "invalid 'static_cast' from type 'const tervo::LinkFacts' to type 'const tervo::LinkState&'|return static_cast<const LinkState&>(LinkFactsOf(ctx)).CurrentSlot;"
    "in read-only object|LinkFactsOf(ctx).NetworkMode = true; return 0;"
    "no matching function for call to|const UnitOverride other(ctx, UnitAt(2, 0)); return 0;"
    "is protected within this context|const UnitOverride other(ctx, UnitAt(2, 0), std::nullopt); return 0;"
    "'UnitContext' was not declared|UnitContext other(ctx, UnitAt(2, 1)); return WriteCellByte(other, 7, 0, 1);"
    "from 'int' to 'tervo::UnitFrameAddress'|return SendFrame(ctx, UnitAddress(ctx) + 1, 19, FrameData{7}).ok;"
    "could not convert '33' from 'int' to 'tervo::UnitFrameAddress'|return SendFrame(ctx, 0x21, 19, FrameData{7}).ok;"
    "could not convert 'Other'|constexpr uint8_t Other = 33; return SendFrame(ctx, Other, 19, FrameData{7}).ok;"
    "address()' from 'uint8_t'|return SendFrame(ctx, CurrentUnit(ctx).address(), 19, FrameData{7}).ok;"
    "is private within this context|return SendFrame(ctx, UnitFrameAddress(33), 19, FrameData{7}).ok;"
    "is private within this context|return SendFrame(ctx, static_cast<UnitFrameAddress>(UnitAddress(ctx) + 1), 19, FrameData{7}).ok;"
    "cannot convert 'int' to 'tervo::OutputModuleCommand'|return SendOutputModuleFrame(ctx, 19, 0x21, 7, 0, 0).ok;"
)
text='#define JOIN(a, b) a##b'
for i in "${!refused[@]}"; do
    text+=$'\n'"int f$i(AppContext& ctx) { ${refused[i]#*|} }"
done
compile "$text"
first=$(($(wc -l <<<"$head") + 2))
for i in "${!refused[@]}"; do
    why=${refused[i]%%|*}
    line=$((first + i))
    if ((rc == 0)) || [[ $output != *"$why"* ]] || ! grep -qE "Probe\.cpp:$line:[0-9]+: +(error|required from here)" <<<"$output"; then
        echo "FAILED: should be refused in a window ('$why'): ${refused[i]#*|}"
        failures=$((failures + 1))
    fi
done
((failures > 0)) && echo "the compiler said (exit $rc): $output"

if ((failures > 0)); then
    echo "$failures case(s) failed"
    exit 1
fi
echo "all cases passed"
