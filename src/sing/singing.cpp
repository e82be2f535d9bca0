/*
 * Picks the way of singing; both objects are static and hold no state, so callers can share them.
 */
#include "sing/singing.h"

#include "sing/natural_singing.h"
#include "sing/note_mix_singing.h"

namespace lirabell {

const Singing& SingingOf(const ConvertOptions& options) {
  static const NoteMixSinging noteMix;
  static const NaturalSinging natural;
  if (options.natural) return natural;
  return noteMix;
}

}  // namespace lirabell
