// Windows has no fork: a catalogue's songs cannot run in children of this
// process yet, so no child is ever started and the catalogue reports each
// song as failed (a later build runs them as processes of their own).
#include "platform/child_process.h"

#include <algorithm>
#include <thread>

namespace lirabell {

std::unique_ptr<ChildProcess> ChildProcess::Start(const std::function<int()>&) { return nullptr; }

ChildProcess::~ChildProcess() = default;

void ChildProcess::ReadOutput(const std::vector<ChildProcess*>&, int) {}

int ChildProcess::Wait() { return 1; }

void ChildProcess::CloseFd(int& fd) { fd = -1; }

int UsableProcessorCount() { return static_cast<int>(std::max(1u, std::thread::hardware_concurrency())); }

}  // namespace lirabell
