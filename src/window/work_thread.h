// Long work of the window (a conversion, a song's planning) on a thread of
// its own, so that the window keeps repainting and answering meanwhile.
#pragma once

#include <functional>

#include "platform/messages.h"

namespace lirabell {

// Runs `work` on a new thread and returns when it has ended. Until then this
// thread's events go on in a local event loop, as under a modal dialog:
// windows repaint, timers fire, buttons answer (the caller keeps its window
// from starting other work meanwhile). What the work shows goes to
// `messages` on its thread when given; otherwise each message is taken to
// this thread and shown there (ShowMessage: the program's sink), the work
// waiting for it as it would for a message box, so the messages keep their
// order. A work that throws ends the program, as on this thread.
void RunWhileEventsGoOn(const std::function<void()>& work, MessageSink* messages = nullptr);

}  // namespace lirabell
