// SPDX-License-Identifier: MIT
#include "tests/finder/FinderReceiver.h"

namespace sonvelle::test {

// m_thread is the last member declared, so the mutex, the queue and the flags that Loop uses exist
// before the thread starts.
FinderReceiver::FinderReceiver() : m_thread([this] { Loop(); }) {}

// Loop returns only once the queue is empty, so tasks still queued run before the join. Clearing
// m_held lets a held queue drain; otherwise the join would never end.
FinderReceiver::~FinderReceiver() {
  {
    std::lock_guard lock(m_mutex);
    m_quit = true;
    m_held = false;
  }
  m_changed.notify_all();
  m_thread.join();
}

// The context is this receiver, so the window must not be used after the receiver is gone.
PelqWindow FinderReceiver::Window() { return PelqWindow{this, Post, Send}; }

void FinderReceiver::Post(void* context, void (*task)(void*), void* arg) {
  auto* self = static_cast<FinderReceiver*>(context);
  // Notified under the lock, so that a receiver being destroyed never meets a late notify.
  std::lock_guard lock(self->m_mutex);
  self->m_tasks.emplace_back(task, arg);
  self->m_changed.notify_all();
}

intptr_t FinderReceiver::Send(void* context, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  auto* self = static_cast<FinderReceiver*>(context);
  Notification note;
  note.message = message;
  note.wParam = wParam;
  note.thread = std::this_thread::get_id();
  note.at = std::chrono::steady_clock::now();
  const auto* record = reinterpret_cast<const uint8_t*>(lParam);
  // The bytes are copied before the hook runs, because the hook may destroy the search that the
  // record is read from.
  if (wParam == FINDER_NOTIFY_CAMERA && record != nullptr)
    std::copy(record, record + PELQ_RECORD_SIZE, note.record.begin());
  std::function<void(const Notification&, const uint8_t*)> hook;
  {
    std::lock_guard lock(self->m_mutex);
    // The hook is copied under the lock and called without it, so it can use the receiver's
    // methods and can be slow without blocking Post.
    hook = self->m_hook;
  }
  if (hook) hook(note, record);
  std::lock_guard lock(self->m_mutex);
  // Recorded after the hook returns: whoever sees a notification in the list knows that its hook
  // has finished.
  self->m_notes.push_back(note);
  self->m_changed.notify_all();
  return 0;
}

void FinderReceiver::Loop() {
  std::unique_lock lock(m_mutex);
  for (;;) {
    m_changed.wait(lock, [this] { return m_quit || (!m_held && !m_tasks.empty()); });
    if (m_tasks.empty() && m_quit) return;
    if (m_held) continue;
    const auto [task, arg] = m_tasks.front();
    m_tasks.pop_front();
    // Set under the same lock that emptied the queue, so WaitIdle cannot take a task in progress
    // for idleness.
    m_running = true;
    // The task ends up in Send, which locks the same mutex.
    lock.unlock();
    task(arg);
    lock.lock();
    m_running = false;
    m_changed.notify_all();
  }
}

void FinderReceiver::Hold() {
  std::lock_guard lock(m_mutex);
  m_held = true;
}

void FinderReceiver::Release() {
  {
    std::lock_guard lock(m_mutex);
    m_held = false;
  }
  m_changed.notify_all();
}

size_t FinderReceiver::Queued() {
  std::lock_guard lock(m_mutex);
  return m_tasks.size();
}

// Counts only tasks still in the queue, so it is dependable only while the receiver is held;
// otherwise Loop may already have taken some.
bool FinderReceiver::WaitQueued(size_t n, std::chrono::milliseconds limit) {
  std::unique_lock lock(m_mutex);
  return m_changed.wait_for(lock, limit, [&] { return m_tasks.size() >= n; });
}

bool FinderReceiver::WaitIdle(std::chrono::milliseconds limit) {
  std::unique_lock lock(m_mutex);
  return m_changed.wait_for(lock, limit, [&] { return m_tasks.empty() && !m_running; });
}

void FinderReceiver::OnSend(std::function<void(const Notification&, const uint8_t*)> hook) {
  std::lock_guard lock(m_mutex);
  m_hook = std::move(hook);
}

bool FinderReceiver::WaitDone(std::chrono::milliseconds limit) {
  std::unique_lock lock(m_mutex);
  return m_changed.wait_for(lock, limit, [this] {
    for (const Notification& note : m_notes)
      if (note.wParam == FINDER_NOTIFY_DONE) return true;
    return false;
  });
}

std::vector<Notification> FinderReceiver::Notifications() {
  std::lock_guard lock(m_mutex);
  return m_notes;
}

std::vector<CameraBytes> FinderReceiver::Cameras() {
  std::vector<CameraBytes> cameras;
  for (const Notification& note : Notifications())
    if (note.wParam == FINDER_NOTIFY_CAMERA) cameras.push_back(note.record);
  return cameras;
}

size_t FinderReceiver::DoneCount() {
  size_t count = 0;
  for (const Notification& note : Notifications()) count += note.wParam == FINDER_NOTIFY_DONE;
  return count;
}

// A timeout is not reported: the caller gets whatever was delivered by then. The search is
// destroyed before the list is read, while the receiver still exists.
std::vector<Notification> SearchOnce(std::chrono::milliseconds limit) {
  FinderReceiver receiver;
  PelqHandle search = PelqCreateSearch(0);
  if (search == nullptr) return {};
  const PelqWindow window = receiver.Window();
  PelqSetNotifyWindow(search, &window, 1174);
  PelqStartSearch(search, 1);
  receiver.WaitDone(limit);
  PelqDestroySearch(search);
  return receiver.Notifications();
}

}  // namespace sonvelle::test
