#include "platform/memory.h"

#include <new>
#include <stdexcept>

#include "platform/messages.h"

namespace lirabell {

void ReportOutOfMemory() { ShowCodedMessage(msg::kOutOfMemory); }

bool AllocZeroed(std::vector<std::uint8_t>& out, std::size_t count) {
  out.clear();
  try {
    out.assign(count, 0);
  } catch (const std::bad_alloc&) {
    out = {};
    ReportOutOfMemory();
    return false;
  } catch (const std::length_error&) {
    out = {};
    ReportOutOfMemory();
    return false;
  }
  return true;
}

}  // namespace lirabell
