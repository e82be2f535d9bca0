// The plan of the chosen song in the main window: the same piano roll as
// --plan-picture draws (one row per lyric line), scaled to the window's
// width and scrolled, with a playhead over it while the song plays.
#pragma once

#include <QScrollArea>
#include <QSvgRenderer>
#include <cstdint>
#include <optional>
#include <string>

#include "picture/plan_svg.h"

namespace lirabell {

class PlanRollView : public QScrollArea {
  Q_OBJECT

 public:
  explicit PlanRollView(QWidget* parent = nullptr);

  // Shows a plan (the SVG drawn from it and its layout); the playhead goes.
  void ShowPlan(const SongSheet& sheet, const SongPlan& plan);
  bool HasPlan() const { return renderer_.isValid(); }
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
  std::optional<Playhead> playhead_;
};

}  // namespace lirabell
