// SPDX-License-Identifier: MIT
#include "app/ToolkitStart.h"

#include <QMessageLogger>
#include <QString>
#include <QtGlobal>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "app/DisplayNeed.h"

namespace {

// Holds back the toolkit's messages from the watch's constructor until End. HoldMessage is
// installed as Qt's handler and queues each message; a fatal one ends the process with a reason
// picked from the queue. End restores the former handler and replays the queue. The state is one
// static object because Qt takes a plain function pointer, and the strings are copied because the
// context's pointers need not outlive the call.
struct HeldMessage {
  QtMsgType type;
  std::string category, file, function;
  int line;
  QString text;
};

struct WatchState {
  std::mutex lock;
  bool active = false;
  QtMessageHandler previous = nullptr;
  std::vector<HeldMessage> held;
};

WatchState& State() {
  static WatchState state;
  return state;
}

std::string Text(const char* text) { return text ? text : ""; }

// The platform's own warnings say what failed ("could not connect to display :5"); the fatal
// text that follows only says that nothing started.
std::string FailureReason(const std::vector<HeldMessage>& held, const QString& fatal) {
  // A prefix test: "qt.qpa.xcb" matches, and the earliest match wins.
  for (const HeldMessage& message : held)
    if (message.category.rfind("qt.qpa", 0) == 0) return message.text.toStdString();
  return fatal.section(u'\n', 0, 0).toStdString();
}

void HoldMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  WatchState& state = State();
  std::unique_lock guard(state.lock);
  // Another thread may still be entering this handler when End runs; its message goes on unheld,
  // after unlocking, so that the former handler may log too.
  if (!state.active) {
    const QtMessageHandler previous = state.previous;
    guard.unlock();
    if (previous) previous(type, context, text);
    return;
  }
  // _Exit runs no destructors or exit handlers, so nothing tries to take the lock held here.
  if (type == QtFatalMsg) std::_Exit(ReportNoDisplay(FailureReason(state.held, text)));
  state.held.push_back({type, Text(context.category), Text(context.file), Text(context.function),
                        context.line, text});
}

// Sent again through the toolkit's logger, so whatever handler was there before sees them.
void Replay(const HeldMessage& message) {
  const QMessageLogger logger(message.file.c_str(), message.line, message.function.c_str(),
                              message.category.c_str());
  const QByteArray text = message.text.toLocal8Bit();
  switch (message.type) {
    case QtDebugMsg: logger.debug("%s", text.constData()); break;
    case QtInfoMsg: logger.info("%s", text.constData()); break;
    case QtWarningMsg: logger.warning("%s", text.constData()); break;
    // Only critical messages arrive here, since a fatal one is never queued.
    default: logger.critical("%s", text.constData()); break;
  }
}

}  // namespace

ToolkitStartWatch::ToolkitStartWatch() {
  WatchState& state = State();
  std::lock_guard guard(state.lock);
  state.active = true;
  state.previous = qInstallMessageHandler(HoldMessage);
}

ToolkitStartWatch::~ToolkitStartWatch() { End(); }

void ToolkitStartWatch::End() {
  WatchState& state = State();
  std::vector<HeldMessage> held;
  {
    std::lock_guard guard(state.lock);
    // Lets the destructor run after an explicit End without restoring or replaying twice.
    if (!state.active) return;
    state.active = false;
    qInstallMessageHandler(state.previous);
    held.swap(state.held);
  }
  for (const HeldMessage& message : held) Replay(message);
}
