// Shared pieces of the fuzz targets: the readers take paths, so each input
// is written to a file in a private folder under /dev/shm (or /tmp).
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/messages.h"

namespace lirabell::fuzz {

inline const std::string& ScratchFolder() {
  static const std::string folder = [] {
    std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string tmpl = base + "/lirabell-fuzz-XXXXXX";
    if (!mkdtemp(tmpl.data())) std::abort();
    return tmpl;
  }();
  return folder;
}

inline std::string WriteInput(const char* name, const std::uint8_t* data, std::size_t size) {
  std::string path = ScratchFolder() + "/" + name;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
  return path;
}

// Messages are dropped: the targets look for crashes, not texts.
// Writes a fixture file whole; a fuzz run cannot go on without it.
inline void Put(const std::string& path, const std::string& text) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

inline void SilenceMessages() {
  static DiscardSink sink;
  SetMessageSink(&sink);
}

}  // namespace lirabell::fuzz
