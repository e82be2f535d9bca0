/*
 * Moves a ZeroedBlock's mapping between owners, leaving the source null and zero-sized so that its
 * destructor releases nothing, and turns a failed vector allocation into a message and a false
 * result.
 */
#include "platform/memory.h"

#include <new>
#include <stdexcept>
#include <utility>

#include "platform/messages.h"

namespace lirabell {

ZeroedBlock::ZeroedBlock(ZeroedBlock&& other) noexcept
    : mapping_(std::exchange(other.mapping_, nullptr)),
      mappedBytes_(std::exchange(other.mappedBytes_, 0)),
      data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)) {}

ZeroedBlock& ZeroedBlock::operator=(ZeroedBlock&& other) noexcept {
  if (this != &other) {
    // The block held so far goes first, or its mapping would be lost.
    Release();
    mapping_ = std::exchange(other.mapping_, nullptr);
    mappedBytes_ = std::exchange(other.mappedBytes_, 0);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

ZeroedBlock::~ZeroedBlock() { Release(); }

void ReportOutOfMemory() { ShowCodedMessage(msg::kOutOfMemory); }

bool AllocZeroed(std::vector<std::uint8_t>& out, std::size_t count) {
  out.clear();
  try {
    // A count above max_size() throws length_error, not bad_alloc, hence two handlers.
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
