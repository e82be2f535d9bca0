// Messages of the program as modal Qt message boxes with only an OK button.
#pragma once

#include <QPointer>
#include <QWidget>

#include "platform/messages.h"

namespace lirabell {

class QtMessageBoxSink : public MessageSink {
 public:
  // The boxes are centred on `owner` while it exists (it may be null).
  explicit QtMessageBoxSink(QWidget* owner = nullptr) : owner_(owner) {}
  void SetOwner(QWidget* owner) { owner_ = owner; }

  // Both styles are modal to the whole program (the closest Qt has to a
  // system-modal box); a system-modal one carries a warning icon. Returns
  // when OK has been pressed.
  void Show(const std::string& text, MessageStyle style) override;
  void Beep(int frequency, int milliseconds) override;

 private:
  QPointer<QWidget> owner_;
};

}  // namespace lirabell
