// The plan of the chosen song in the main window: the same piano roll as
// --plan-picture draws (one row per lyric line), scaled to the window's
// width and scrolled, with a playhead over it while the song plays. Its
// words (title line, legend) are Japanese, like the rest of the window;
// --plan-picture keeps the picture's English ones.
#pragma once

#include <QScrollArea>
#include <QSvgRenderer>
#include <cstdint>
#include <optional>
#include <string>

#include "picture/plan_svg.h"

namespace lirabell {

// The roll's words: the picture's in Japanese.
const PlanTexts& RollTexts();

// A plan drawn for the roll: its layout and its picture. Made from values
// only, so it may be made on any thread (the window's planning thread).
struct DrawnPlan {
  RollLayout layout;
  std::string svg;
};
DrawnPlan DrawPlanForRoll(const SongSheet& sheet, const SongPlan& plan);

class PlanRollView : public QScrollArea {
  Q_OBJECT

 public:
  explicit PlanRollView(QWidget* parent = nullptr);

  // Shows a plan (the SVG drawn from it and its layout); the playhead goes.
  void ShowPlan(const SongSheet& sheet, const SongPlan& plan);
  void ShowPlan(const DrawnPlan& drawn);
  bool HasPlan() const { return renderer_.isValid(); }
  // The picture shown (SVG, UTF-8).
  const std::string& Picture() const { return svg_; }
  const RollLayout& Layout() const { return layout_; }

  // The playhead at a time of the song (microseconds), scrolled into view;
  // none hides it.
  void SetPlayhead(std::optional<std::int64_t> us);
  // Where the playhead is drawn, in the roll's pixels (unscaled); none when hidden.
  std::optional<Playhead> ShownPlayhead() const { return playhead_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  class Canvas;
  void FitToWidth();

  Canvas* canvas_ = nullptr;
  QSvgRenderer renderer_;
  RollLayout layout_;
  std::string svg_;
  std::optional<Playhead> playhead_;
};

}  // namespace lirabell
