#include "window/plan_roll.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QResizeEvent>
#include <QScrollBar>
#include <QWidget>
#include <algorithm>

namespace lirabell {

const PlanTexts& RollTexts() {
  static const PlanTexts texts = [] {
    PlanTexts japanese;
    japanese.untitled = "（無題）";
    japanese.natural = " — 自然な歌い方";
    japanese.thinnedBefore = "間引いて表示: ";
    japanese.thinnedMiddle = " 音のうち ";
    japanese.thinnedAfter = " 音ごとに 1 音";
    japanese.kinds = {"書かれたとおりに歌う", "別の音源で代わりに歌う", "母音で代わりに歌う",
                      "該当なし: 最初の音源で歌う", "前の音の母音をのばす", "最初の歌詞より前: 歌わない"};
    return japanese;
  }();
  return texts;
}

DrawnPlan DrawPlanForRoll(const SongSheet& sheet, const SongPlan& plan) {
  return DrawnPlan{LayOutPlan(sheet, plan), DrawPlanSvg(sheet, plan, RollTexts())};
}

// The drawing surface: the SVG scaled to its width, the playhead on top.
// The drawn roll is kept as a picture while its size stays (so a moving
// playhead does not draw the whole roll again), unless it is very tall.
class PlanRollView::Canvas : public QWidget {
 public:
  explicit Canvas(PlanRollView& view) : QWidget(&view), view_(view) {}

  double Scale() const { return view_.layout_.width > 0 ? width() / view_.layout_.width : 1.0; }
  void Forget() { cache_ = QPixmap(); }

  // The picture's title and legend, in the widget's pixels.
  int HeaderHeight() const {
    return view_.layout_.rows.empty() ? 0 : static_cast<int>(view_.layout_.rows.front().top * Scale());
  }

  // The widget's pixels a playhead covers.
  QRect Covered(const std::optional<Playhead>& head) const {
    if (!head) return {};
    const double scale = Scale();
    return QRectF(QPointF(head->x * scale - 2, head->top * scale - 1), QPointF(head->x * scale + 2, head->bottom * scale + 1))
        .toAlignedRect();
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter painter(this);
    painter.fillRect(event->rect(), Qt::white);
    if (!view_.renderer_.isValid()) return;
    constexpr int kMaxKeptHeight = 16000;
    if (height() <= kMaxKeptHeight) {
      if (cache_.size() != size()) {
        cache_ = QPixmap(size());
        cache_.fill(Qt::white);
        QPainter cachePainter(&cache_);
        cachePainter.setRenderHint(QPainter::Antialiasing);
        view_.renderer_.render(&cachePainter, QRectF(0, 0, width(), height()));
      }
      painter.drawPixmap(event->rect(), cache_, event->rect());
    } else {
      painter.setClipRect(event->rect());
      painter.setRenderHint(QPainter::Antialiasing);
      view_.renderer_.render(&painter, QRectF(0, 0, width(), height()));
    }
    if (const auto& head = view_.playhead_) {
      const double scale = Scale();
      painter.setPen(QPen(QColor(0xd0, 0x20, 0x20), 2));
      painter.drawLine(QPointF(head->x * scale, head->top * scale), QPointF(head->x * scale, head->bottom * scale));
    }
    DrawHeaderOnTop(painter, event->rect());
  }

 private:
  // Once the roll is scrolled, its title and legend stay at the top of the
  // view, over the rows, with a line under them.
  void DrawHeaderOnTop(QPainter& painter, const QRect& dirty) {
    const int top = view_.verticalScrollBar()->value();
    const int header = HeaderHeight();
    if (top <= 0 || header <= 0) return;
    const QRect strip(0, top, width(), header);
    if (!strip.intersects(dirty)) return;
    painter.setClipRect(strip);
    painter.fillRect(strip, Qt::white);
    if (!cache_.isNull()) {
      painter.drawPixmap(strip, cache_, QRect(0, 0, width(), header));
    } else {
      painter.translate(0, top);
      painter.setRenderHint(QPainter::Antialiasing);
      view_.renderer_.render(&painter, QRectF(0, 0, width(), height()));
      painter.translate(0, -top);
    }
    painter.setPen(QPen(QColor(0xc8, 0xc8, 0xc8), 1));
    painter.drawLine(0, top + header - 1, width(), top + header - 1);
  }

  PlanRollView& view_;
  QPixmap cache_;
};

PlanRollView::PlanRollView(QWidget* parent) : QScrollArea(parent) {
  canvas_ = new Canvas(*this);
  setWidget(canvas_);
  setWidgetResizable(false);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setBackgroundRole(QPalette::Base);
  // Scrolling moves the pixels; the header drawn over them is drawn again.
  connect(verticalScrollBar(), &QScrollBar::valueChanged, canvas_, [this] { canvas_->update(); });
}

void PlanRollView::ShowPlan(const SongSheet& sheet, const SongPlan& plan) { ShowPlan(DrawPlanForRoll(sheet, plan)); }

void PlanRollView::ShowPlan(const DrawnPlan& drawn) {
  layout_ = drawn.layout;
  svg_ = drawn.svg;
  renderer_.load(QByteArray(svg_.data(), static_cast<qsizetype>(svg_.size())));
  playhead_.reset();
  canvas_->Forget();
  FitToWidth();
  verticalScrollBar()->setValue(0);
  canvas_->update();
}

void PlanRollView::SetPlayhead(std::optional<std::int64_t> us) {
  canvas_->update(canvas_->Covered(playhead_));
  playhead_ = us ? layout_.PlayheadAt(*us) : std::nullopt;
  canvas_->update(canvas_->Covered(playhead_));
  if (playhead_) {
    const double scale = canvas_->Scale();
    const int top = static_cast<int>(playhead_->top * scale);
    const int bottom = static_cast<int>(playhead_->bottom * scale);
    // Clear of the header over the top of the view.
    const int low = top - 20 - canvas_->HeaderHeight();
    const int high = bottom + 20;
    ensureVisible(0, (low + high) / 2, 0, std::max(0, (high - low) / 2));
  }
}

void PlanRollView::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  FitToWidth();
}

void PlanRollView::FitToWidth() {
  const int width = std::max(1, viewport()->width());
  const double scale = layout_.width > 0 ? width / layout_.width : 1.0;
  canvas_->resize(width, std::max(1, static_cast<int>(layout_.height * scale)));
}

}  // namespace lirabell
