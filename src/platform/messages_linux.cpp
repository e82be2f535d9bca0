// On Linux the program's messages go to standard error unless a sink (the
// window's, a test's) is installed.
#include "platform/messages.h"

namespace lirabell {

MessageSink& SystemMessageSink() {
  static StderrSink sink;
  return sink;
}

}  // namespace lirabell
