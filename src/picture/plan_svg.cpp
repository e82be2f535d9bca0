#include "picture/plan_svg.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <limits>
#include <sstream>
#include <tuple>
#include <vector>

#include "platform/cp932.h"

namespace lirabell {
namespace {

// Sizes in pixels.
constexpr double kWidth = 1600;
constexpr double kLeft = 48;   // room for the note names
constexpr double kRight = 16;
constexpr double kSemitone = 7;
constexpr double kLyricHeight = 26;
constexpr double kRowGap = 18;
constexpr double kHeaderHeight = 86;
// A note's label (10 px text): about this wide a character and this high.
constexpr double kLabelCharWidth = 10;
constexpr double kLabelHeight = 10;
// Rows of a song without display marks: this many bars each.
constexpr std::size_t kBarsPerRow = 4;

// The kinds in the legend's order (PlanTexts::kinds gives their labels).
struct Kind {
  SungBecause because;
  const char* name;
  const char* fill;
};
constexpr Kind kKinds[] = {
    {SungBecause::kExact, "exact", "#3b7dd8"},       {SungBecause::kSubstitute, "substitute", "#e39b2d"},
    {SungBecause::kVowel, "vowel", "#c7b82a"},       {SungBecause::kFirstRow, "first-row", "#d9463e"},
    {SungBecause::kMelisma, "melisma", "#4fa36b"},   {SungBecause::kSilent, "silent", "#bdbdbd"},
};
static_assert(std::size(kKinds) == std::tuple_size_v<decltype(PlanTexts::kinds)>);

const Kind& KindOf(SungBecause because) {
  for (const Kind& kind : kKinds)
    if (kind.because == because) return kind;
  return kKinds[0];
}

// Where a label is drawn: [left, right) x [top, bottom).
struct LabelBox {
  double left, right, top, bottom;
};

// Whether `box` would cover one of the row's latest labels (labels come in
// time order, so only the last few can reach it).
bool Covers(const std::vector<LabelBox>& drawn, const LabelBox& box) {
  constexpr std::size_t kLooked = 16;
  for (std::size_t i = drawn.size() > kLooked ? drawn.size() - kLooked : 0; i < drawn.size(); ++i) {
    const LabelBox& other = drawn[i];
    if (box.left < other.right && other.left < box.right && box.top < other.bottom && other.top < box.bottom)
      return true;
  }
  return false;
}

// About how wide a legend label (11 px text) is drawn: 7 px a character of
// ASCII, 11 px any other (kana and kanji are full width).
double LabelWidth(const std::string& utf8) {
  double width = 0;
  for (const char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) width += 7;
    else if ((byte & 0xC0) != 0x80) width += 11;
  }
  return width;
}

// The characters of a UTF-8 text (each lead byte counted once).
std::size_t CodePoints(const std::string& utf8) {
  std::size_t count = 0;
  for (const char c : utf8) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

std::string Escaped(const std::string& utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (const char c : utf8) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default:
        // Control characters have no place in XML text.
        if (static_cast<unsigned char>(c) >= 0x20 || c == '\t') out += c;
        break;
    }
  }
  return out;
}

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

std::string NoteName(int note) {
  static const char* const kNames[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
  return std::string(kNames[((note % 12) + 12) % 12]) + std::to_string(note / 12 - 1);
}

// The rows: one per display line (the first from the song's start), or a
// few bars each when the lyrics have no marks.
std::vector<RollRow> RowsOf(const SongSheet& sheet, std::int64_t endUs) {
  std::vector<RollRow> rows;
  std::vector<std::pair<std::int64_t, std::string>> starts;  // microseconds, lyric
  if (sheet.lines.size() > 1) {
    for (const SheetLine& line : sheet.lines) starts.emplace_back(sheet.Microseconds(line.startTick), line.text);
    starts.front().first = 0;
  } else {
    // No marks: each row shows the words sung in its bars.
    std::size_t word = 0;
    for (std::size_t bar = 0; bar < sheet.barTicks.size(); bar += kBarsPerRow) {
      const std::size_t nextBar = bar + kBarsPerRow;
      std::string lyric;
      for (; word < sheet.words.size() &&
             (nextBar >= sheet.barTicks.size() || sheet.words[word].startTick < sheet.barTicks[nextBar]);
           ++word)
        lyric += sheet.words[word].text;
      starts.emplace_back(sheet.Microseconds(sheet.barTicks[bar]), lyric);
    }
    if (starts.empty()) starts.emplace_back(0, sheet.lines.empty() ? std::string() : sheet.lines.front().text);
  }
  for (std::size_t i = 0; i < starts.size(); ++i) {
    RollRow row;
    row.fromUs = starts[i].first;
    row.toUs = i + 1 < starts.size() ? starts[i + 1].first : std::max(endUs, row.fromUs + 1);
    if (row.toUs <= row.fromUs) continue;  // two lines at one time: the later one holds them
    row.lyric = starts[i].second;
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace

const char* PictureKind(SungBecause because) { return KindOf(because).name; }

double RollLayout::XOf(const RollRow& row, std::int64_t us) const {
  const double span = static_cast<double>(row.toUs - row.fromUs);
  return left + rollWidth * std::clamp(static_cast<double>(us - row.fromUs) / span, 0.0, 1.0);
}

std::optional<Playhead> RollLayout::PlayheadAt(std::int64_t us) const {
  const auto after = std::partition_point(rows.begin(), rows.end(), [us](const RollRow& row) { return row.toUs <= us; });
  if (after == rows.end() || us < after->fromUs) return std::nullopt;
  return Playhead{XOf(*after, us), after->rollTop, after->rollTop + rollHeight};
}

RollLayout LayOutPlan(const SongSheet& sheet, const SongPlan& plan) {
  RollLayout layout;
  int low = std::numeric_limits<int>::max(), high = std::numeric_limits<int>::min();
  std::int64_t endUs = sheet.Microseconds(sheet.endTick);
  for (const PlannedLine& line : plan.lines) {
    low = std::min(low, line.note);
    high = std::max(high, line.note);
    endUs = std::max(endUs, line.endUs);
  }
  if (low > high) low = high = 60;
  // At least an octave of room; one semitone above and below the notes.
  layout.lowNote = std::clamp(low - 1, 0, 127);
  layout.highNote = std::clamp(std::max(high + 1, layout.lowNote + 12), 0, 127);
  layout.rollHeight = (layout.highNote - layout.lowNote + 1) * kSemitone;
  const double rowHeight = kLyricHeight + layout.rollHeight + kRowGap;
  layout.width = kWidth;
  layout.left = kLeft;
  layout.rollWidth = kWidth - kLeft - kRight;
  layout.rows = RowsOf(sheet, endUs);
  for (std::size_t r = 0; r < layout.rows.size(); ++r) {
    layout.rows[r].top = kHeaderHeight + rowHeight * static_cast<double>(r);
    layout.rows[r].rollTop = layout.rows[r].top + kLyricHeight;
  }
  layout.height = kHeaderHeight + rowHeight * static_cast<double>(layout.rows.size()) + kRowGap;
  return layout;
}

std::string DrawPlanSvg(const SongSheet& sheet, const SongPlan& plan, const PlanTexts& texts) {
  // The notes drawn: every line, or every n-th of a very long plan.
  const std::size_t step = plan.lines.size() > kMaxDrawnNotes ? (plan.lines.size() + kMaxDrawnNotes - 1) / kMaxDrawnNotes
                                                               : 1;
  const RollLayout layout = LayOutPlan(sheet, plan);
  const int low = layout.lowNote, high = layout.highNote;
  const double rollHeight = layout.rollHeight;
  const double rollWidth = layout.rollWidth;
  const double height = layout.height;
  const std::vector<RollRow>& rows = layout.rows;
  // The bars' times, once: the rows take theirs from this list in turn.
  std::vector<std::int64_t> barUs;
  barUs.reserve(sheet.barTicks.size());
  for (const std::int64_t bar : sheet.barTicks) barUs.push_back(sheet.Microseconds(bar));
  std::size_t nextBar = 0;

  std::ostringstream svg;
  svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << Number(kWidth) << "\" height=\"" << Number(height)
      << "\" viewBox=\"0 0 " << Number(kWidth) << ' ' << Number(height) << "\" font-family=\"sans-serif\">\n"
      << "<style>.note text{font-size:10px;fill:#222}.silent rect{fill:none;stroke:#9e9e9e}"
         ".bar{stroke:#c8c8c8;stroke-width:1}.lyric{font-size:15px;fill:#111}"
         ".pitch{font-size:9px;fill:#777}</style>\n"
      << "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
  svg << "<text class=\"title\" x=\"" << Number(kLeft) << "\" y=\"28\" font-size=\"20\">"
      << Escaped(sheet.title.empty() ? texts.untitled : sheet.title) << (plan.natural ? Escaped(texts.natural) : "")
      << "</text>\n";
  if (step > 1)
    svg << "<text class=\"thinned\" x=\"" << Number(kLeft) << "\" y=\"48\" font-size=\"12\">"
        << Escaped(texts.thinnedBefore) << plan.lines.size() << Escaped(texts.thinnedMiddle) << step
        << Escaped(texts.thinnedAfter) << "</text>\n";
  // The legend.
  double x = kLeft;
  svg << "<g class=\"legend\">\n";
  for (std::size_t k = 0; k < std::size(kKinds); ++k) {
    const Kind& kind = kKinds[k];
    const std::string& label = texts.kinds[k];
    svg << "<g class=\"" << kind.name << "\"><rect x=\"" << Number(x) << "\" y=\"60\" width=\"14\" height=\"10\" fill=\""
        << kind.fill << "\"/><text x=\"" << Number(x + 18) << "\" y=\"69\" font-size=\"11\">" << Escaped(label)
        << "</text></g>\n";
    x += 18 + LabelWidth(label) + 22;
  }
  svg << "</g>\n";

  std::size_t next = 0;  // the first line not yet drawn (lines are in time order)
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const RollRow& row = rows[r];
    const double top = row.top;
    const double rollTop = row.rollTop;
    auto xOf = [&](std::int64_t us) { return layout.XOf(row, us); };
    svg << "<g class=\"row\" data-from-us=\"" << row.fromUs << "\" data-to-us=\"" << row.toUs << "\">\n";
    svg << "<text class=\"lyric\" x=\"" << Number(kLeft) << "\" y=\"" << Number(top + 18) << "\">"
        << Escaped(row.lyric) << "</text>\n";
    svg << "<rect x=\"" << Number(kLeft) << "\" y=\"" << Number(rollTop) << "\" width=\"" << Number(rollWidth)
        << "\" height=\"" << Number(rollHeight) << "\" fill=\"#f7f7f7\" stroke=\"#dddddd\"/>\n";
    for (int note = low; note <= high; ++note) {
      if (note % 12 != 0) continue;
      svg << "<text class=\"pitch\" x=\"4\" y=\"" << Number(rollTop + (high - note + 1) * kSemitone) << "\">"
          << NoteName(note) << "</text>\n";
    }
    while (nextBar < barUs.size() && barUs[nextBar] < row.fromUs) ++nextBar;
    for (; nextBar < barUs.size() && barUs[nextBar] < row.toUs; ++nextBar) {
      const double barX = xOf(barUs[nextBar]);
      svg << "<line class=\"bar\" x1=\"" << Number(barX) << "\" y1=\"" << Number(rollTop) << "\" x2=\""
          << Number(barX) << "\" y2=\"" << Number(rollTop + rollHeight) << "\"/>\n";
    }
    const bool last = r + 1 == rows.size();
    // The labels drawn in this row, so that one that would cover another is
    // left out (its bar stays).
    std::vector<LabelBox> labels;
    for (; next < plan.lines.size() && (last || plan.lines[next].startUs < row.toUs); ++next) {
      if (next % step != 0) continue;
      const PlannedLine& line = plan.lines[next];
      const Kind& kind = KindOf(line.because);
      const double left = xOf(line.startUs);
      const double width = std::max(1.0, xOf(line.endUs) - left);
      const double y = rollTop + (high - line.note) * kSemitone;
      svg << "<g class=\"note " << kind.name << "\" data-tick=\"" << line.tick << "\" data-note=\"" << line.note
          << "\"><rect x=\"" << Number(left) << "\" y=\"" << Number(y) << "\" width=\"" << Number(width)
          << "\" height=\"" << Number(kSemitone) << "\" fill=\"" << kind.fill << "\"/>";
      if (line.Sung()) {
        const std::string syllable = Cp932ToUtf8Lossy(line.syllable);
        const LabelBox box{left, left + kLabelCharWidth * static_cast<double>(CodePoints(syllable)), y - kLabelHeight,
                           y};
        if (!Covers(labels, box)) {
          labels.push_back(box);
          svg << "<text x=\"" << Number(left) << "\" y=\"" << Number(y - 1) << "\">" << Escaped(syllable)
              << "</text>";
        }
      }
      svg << "</g>\n";
    }
    svg << "</g>\n";
  }
  svg << "</svg>\n";
  return svg.str();
}

}  // namespace lirabell
