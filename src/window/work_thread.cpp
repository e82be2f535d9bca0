#include "window/work_thread.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QObject>
#include <QThread>
#include <memory>
#include <string>

namespace lirabell {
namespace {

// The work's messages taken to the thread of `home` and shown there; the
// work waits until each has been shown (a message box closed).
class ForwardingSink : public MessageSink {
 public:
  explicit ForwardingSink(QObject& home) : home_(home) {}

  void Show(const std::string& text, MessageStyle style) override {
    OnHome([&text, style] { ShowMessage(text, style); });
  }
  void ShowUtf8(const std::string& utf8) override {
    OnHome([&utf8] { ShowUtf8Message(utf8); });
  }
  void Beep(int frequency, int milliseconds) override {
    OnHome([frequency, milliseconds] { lirabell::Beep(frequency, milliseconds); });
  }

 private:
  template <typename Call>
  void OnHome(Call call) {
    QMetaObject::invokeMethod(&home_, call, Qt::BlockingQueuedConnection);
  }

  QObject& home_;
};

}  // namespace

void RunWhileEventsGoOn(const std::function<void()>& work, MessageSink* messages) {
  QObject home;  // lives on this thread: where forwarded messages are shown
  ForwardingSink forwarding(home);
  MessageSink* sink = messages != nullptr ? messages : &forwarding;
  std::unique_ptr<QThread> thread(QThread::create([&work, sink] {
    const ScopedThreadMessageSink scoped(sink);
    work();
  }));
  QEventLoop loop;
  // Queued to this thread: the loop ends once it runs, however early the work ends.
  QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
  thread->start();
  loop.exec();
  // The loop may have been ended early (the application quitting): the
  // work's messages are still taken in while it finishes.
  while (!thread->wait(QDeadlineTimer(20))) QCoreApplication::processEvents();
}

}  // namespace lirabell
