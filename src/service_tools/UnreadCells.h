#pragma once

// What a window may write to its unit. The link refuses a write of a settings cell whose last read in
// the running window failed, and the store of the operation in which it refused one (link/UnitRoute.h).
// An action that writes several cells asks here before its first write, so that it never stops
// half-way on a refusal it could have known.

#include <QList>

namespace tervo {

class AppContext;

// The cells among these whose last read failed in the window running now, at the unit it talks to;
// in order, each once. None outside a window that keeps such a record.
QList<int> UnreadCellsAmong(AppContext& ctx, const QList<int>& cells);

} // namespace tervo
