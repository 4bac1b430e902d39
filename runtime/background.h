#pragma once

#include <QWidget>

#include <functional>

namespace salon::runtime {

// Runs `work` on a thread of its own, so that the window keeps painting while
// it runs (a backup, pg_dump): the busy cursor shows and `trigger`, the control
// that started it, is disabled until it ends. Then `done` runs on the window's
// thread inside the handler wrapper, unless `trigger` has gone with its window
// in the meantime. `work` must not throw; it touches no widget.
void runInBackground(QWidget& trigger, std::function<void()> work, std::function<void()> done);

} // namespace salon::runtime
