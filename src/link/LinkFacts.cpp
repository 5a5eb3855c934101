/*
 * Gives windows narrow access to the link: each function fetches LinkState or the ports from the
 * context and returns or changes one piece. LinkFactsOf returns the live state as its read-only
 * base, so a kept reference shows later changes.
 */
#include "link/LinkFacts.h"

#include "core/AppContext.h"
#include "link/LinkPorts.h"
#include "link/LinkState.h"

namespace tervo {

const LinkFacts& LinkFactsOf(AppContext& ctx) {
    return ctx.get<LinkState>();
}

void MoveUnitTableDevice(AppContext& ctx, int from, int to) {
    // Equal addresses must leave here: the loop would copy the row onto itself, then wipe it to
    // 255.
    if (from == to || from < 0 || from >= LinkState::DeviceCount || to < 0 || to >= LinkState::DeviceCount)
        return;
    LinkState& ls = ctx.get<LinkState>();
    for (int slot = 0; slot < LinkState::SlotCount; ++slot) {
        ls.UnitTable[to][slot] = ls.UnitTable[from][slot];
        ls.UnitTable[from][slot].fill(255);
    }
}

void SetSerialLabelForm(AppContext& ctx, QObject* window) {
    ctx.get<LinkState>().SerialLabelForm = window;
}

QObject* SerialLabelForm(AppContext& ctx) {
    return ctx.get<LinkState>().SerialLabelForm;
}

bool SerialPortOpen(AppContext& ctx) {
    return Ports(ctx).MSComm1.isOpen();
}

QHostAddress TcpLocalAddress(AppContext& ctx) {
    return Ports(ctx).Winsock1.socket().localAddress();
}

} // namespace tervo
