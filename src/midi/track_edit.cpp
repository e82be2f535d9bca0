#include "midi/track_edit.h"

#include <algorithm>
#include <deque>
#include <map>
#include <utility>

#include "midi/midi_messages.h"
#include "platform/cp932.h"
#include "platform/limits.h"

namespace lirabell {

using namespace midi_messages;

namespace {

// Deltas are 32-bit and add up with two's-complement wrap-around, so a
// damaged song with huge deltas gives defined (if meaningless) ticks.
int WrapAdd(int a, int b) { return static_cast<int>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b)); }
int WrapSub(std::uint32_t a, std::uint32_t b) { return static_cast<int>(a - b); }

// Removes the events marked in `remove`; each removed event's delta goes to
// the next event that stays (a removed last event's delta disappears).
void RemoveMarked(MidiTrack& track, const std::vector<bool>& remove) {
  std::vector<std::unique_ptr<MidiEvent>> kept;
  kept.reserve(track.events.size());
  int carry = 0;
  for (std::size_t i = 0; i < track.events.size(); ++i) {
    if (remove[i]) {
      carry = WrapAdd(carry, track.events[i]->delta);
      continue;
    }
    track.events[i]->delta = WrapAdd(track.events[i]->delta, carry);
    carry = 0;
    kept.push_back(std::move(track.events[i]));
  }
  track.events = std::move(kept);
}

}  // namespace

void PairNoteEvents(MidiTrack& track) {
  if (track.state != kTrackParsed) {
    ReportTrack(kTrackInternalError);
    return;
  }
  const std::size_t n = track.events.size();
  for (auto& event : track.events)
    if (event->kind == kKindNoteOn && event->velocity == 0) event->kind = kKindNoteOff;

  // Each note-on, in list order, takes the first note-off after it of the
  // same channel and note that no earlier note-on took. Walking the list once
  // and handing each note-off to the oldest waiting note-on of its pitch pairs
  // exactly the same way. Durations are tick differences modulo 2^32, as the
  // sum of the deltas in between.
  const std::vector<std::int64_t> ticks = AbsoluteTicks(track);
  std::map<std::pair<int, int>, std::deque<std::size_t>> waiting;
  std::vector<bool> remove(n, false);
  for (std::size_t i = 0; i < n; ++i) {
    MidiEvent& event = *track.events[i];
    const std::pair<int, int> key{event.channel, event.note};
    if (event.kind == kKindNoteOn) {
      event.kind = kKindPairedNote;
      event.duration = 0;
      waiting[key].push_back(i);
    } else if (event.kind == kKindNoteOff) {
      auto found = waiting.find(key);
      if (found != waiting.end() && !found->second.empty()) {
        const std::size_t on = found->second.front();
        found->second.pop_front();
        track.events[on]->duration = WrapSub(static_cast<std::uint32_t>(ticks[i]), static_cast<std::uint32_t>(ticks[on]));
      }
      remove[i] = true;  // paired or not, every note-off goes
    }
  }
  for (std::size_t i = 0; i < n; ++i) {
    MidiEvent& event = *track.events[i];
    if (remove[i] || event.kind != kKindPairedNote) continue;
    if (event.duration == 0) event.kind = kKindDropped;
    else if (event.duration < 0) ReportTrack(kTrackInternalError);
  }
  RemoveMarked(track, remove);
  RemoveDroppedEvents(track);
  track.state = kTrackPaired;
}

void RemoveDroppedEvents(MidiTrack& track) {
  const std::size_t n = track.events.size();
  std::vector<bool> remove(n, false);
  for (std::size_t i = 0; i < n; ++i) {
    if (track.events[i]->kind != kKindDropped) continue;
    remove[i] = true;
    if (i + 1 < n) {
      MidiEvent& next = *track.events[i + 1];
      next.delta = WrapAdd(next.delta, track.events[i]->delta);
      if (next.delta < 0) ReportTrack(kTrackInternalError);
    }
  }
  // The deltas have already been handed on.
  std::vector<std::unique_ptr<MidiEvent>> kept;
  kept.reserve(n);
  for (std::size_t i = 0; i < n; ++i)
    if (!remove[i]) kept.push_back(std::move(track.events[i]));
  track.events = std::move(kept);
}

void KeepTopNotes(MidiTrack& track, int channel) {
  if (track.state != kTrackPaired) {
    ReportTrack(kTrackInternalError);
    return;
  }
  // Chords: the notes standing at one tick form a group; when the tick moves
  // on, every member below the group's highest note is dropped. The group
  // grows with the chord, so chords of any size are thinned alike.
  std::vector<MidiEvent*> group;
  auto settle = [&group]() {
    if (group.size() >= 2) {
      int highest = group.front()->note;
      for (const MidiEvent* member : group) highest = std::max(highest, member->note);
      for (MidiEvent* member : group)
        if (member->note < highest) member->kind = kKindDropped;
    }
    group.clear();
  };
  for (auto& event : track.events) {
    if (event->delta != 0) settle();
    if (event->IsMelodyNote(channel)) group.push_back(event.get());
  }
  // The group still open at the end of the list is left as it is.

  RemoveDroppedEvents(track);

  // Overlaps: a note lasting past the next note of the channel is cut there,
  // or deleted when that next note starts at the same tick. gaps[k] is the
  // sum of the deltas after event k up to and including the next note (or to
  // the end). Deleting event k only changes the delta of the event after it,
  // which lies in no gap still to be looked at, so the gaps are taken once.
  const std::size_t n = track.events.size();
  std::vector<int> gaps(n, 0);
  for (std::size_t k = n; k-- > 1;) {
    const MidiEvent& next = *track.events[k];
    gaps[k - 1] = WrapAdd(next.delta, next.IsMelodyNote(channel) ? 0 : gaps[k]);
  }
  std::vector<bool> remove(n, false);
  for (std::size_t k = 0; k < n; ++k) {
    MidiEvent& event = *track.events[k];
    if (event.duration > gaps[k]) {
      if (gaps[k] == 0) remove[k] = true;
      else event.duration = gaps[k];
    }
  }
  RemoveMarked(track, remove);
}

void InsertEventAtTick(std::unique_ptr<MidiEvent> event, MidiTrack& track, std::int64_t tick) {
  if (!event) return;
  if (track.count() >= kMaxEventsPerTrack) {
    // The list is full: the event is not taken.
    ReportTrack(kTooManyEvents);
    return;
  }
  tick = std::max<std::int64_t>(tick, 0);
  auto& events = track.events;
  if (events.empty()) {
    event->delta = static_cast<int>(static_cast<std::uint32_t>(tick));
    events.push_back(std::move(event));
    return;
  }
  const std::vector<std::int64_t> ticks = AbsoluteTicks(track);
  const std::size_t last = events.size() - 1;
  std::size_t found = last;  // `last` stands for "not found"
  for (std::size_t i = 0; i < last; ++i) {
    if (ticks[i] >= tick) {
      found = i;
      break;
    }
  }
  if (found < last) {
    const std::int64_t before = found == 0 ? 0 : ticks[found - 1];
    event->delta = static_cast<int>(static_cast<std::uint32_t>(tick - before));
    events[found]->delta = static_cast<int>(static_cast<std::uint32_t>(ticks[found] - tick));
    events.insert(events.begin() + static_cast<std::ptrdiff_t>(found), std::move(event));
    // Move past the events that stand at the same tick, but stay before an
    // end of track.
    std::size_t at = found;
    while (at + 1 < events.size() && events[at + 1]->delta == 0 && !events[at + 1]->IsEndOfTrack()) {
      events[at + 1]->delta = events[at]->delta;
      events[at]->delta = 0;
      std::swap(events[at], events[at + 1]);
      ++at;
    }
    return;
  }
  const std::int64_t before = last == 0 ? 0 : ticks[last - 1];
  event->delta = static_cast<int>(static_cast<std::uint32_t>(tick - before));
  MidiEvent& lastEvent = *events[last];
  lastEvent.delta = WrapAdd(lastEvent.delta, -event->delta);
  if (lastEvent.delta < 0) lastEvent.delta = 0;
  events.insert(events.begin() + static_cast<std::ptrdiff_t>(last), std::move(event));
}

void DeleteEvent(MidiTrack& track, int index) {
  if (index < 0 || index >= track.count()) return;
  const std::size_t i = static_cast<std::size_t>(index);
  if (i + 1 < track.events.size())
    track.events[i + 1]->delta = WrapAdd(track.events[i + 1]->delta, track.events[i]->delta);
  track.events.erase(track.events.begin() + index);
}

namespace {

void RewriteRuby(MidiEvent& event) {
  int n = static_cast<int>(event.Text().size());
  int i = 0;
  while (i < n) {
    const std::uint8_t b = GetEventByte(event, i);
    if (IsLeadByte(b)) {
      i += 2;
    } else if (b == '[') {
      // The character before the bracket is double-byte when a lead byte
      // stands two places before it. A bracket at the very start has no
      // character before it: only the bracket goes.
      const bool doubleByte = i >= 2 && IsLeadByte(GetEventByte(event, i - 2));
      const int k = std::min(doubleByte ? 3 : 2, i + 1);
      for (int j = i + 1; j <= n; ++j) SetEventByte(event, j - k, GetEventByte(event, j));
      n -= k;
    } else if (b == ']') {
      for (int j = i + 1; j <= n; ++j) SetEventByte(event, j - 1, GetEventByte(event, j));
      n -= 1;
    } else {
      i += 1;
    }
  }
  event.SyncLengthToText();
}

}  // namespace

void ReplaceRubyReadings(MidiSong& song) {
  if (!song.lyricTrack) return;
  for (auto& event : song.lyricTrack->events)
    if (event->IsLyric() && event->HasData()) RewriteRuby(*event);
}

bool IsSingleByteLyrics(const MidiSong& song) {
  if (!song.lyricTrack) return true;
  for (const auto& event : song.lyricTrack->events) {
    if (!event->IsLyric() || event->Length() == 0 || !event->HasData()) continue;
    const std::string_view text = event->Text();
    const std::size_t n = text.size();
    for (std::size_t j = 0; j < n; ++j) {
      const auto b = static_cast<std::uint8_t>(text[j]);
      if (!IsLeadByte(b)) continue;
      // Only the full-width dash 0x81 0x7C may stand in an English lyric.
      if (b == 0x81 && j + 1 < n && static_cast<std::uint8_t>(text[j + 1]) == 0x7C) continue;
      return false;
    }
  }
  return true;
}

}  // namespace lirabell
