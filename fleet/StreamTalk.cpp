// SPDX-License-Identifier: MIT
#include "fleet/StreamTalk.h"

#include <QUrl>
#include <chrono>
#include <cmath>

#include "inventory/Camera.h"
#include "talk/TalkCredentials.h"

namespace {

using End = talk::TalkOutcome::End;

constexpr uint16_t kDefaultRtspPort = 554;

// Hears the group by its own indices (the cameras whose credentials were read) and tells the
// caller's observer by the plan's.
class Renumbered : public talk::TalkObserver {
 public:
  Renumbered(talk::TalkObserver& inner, const std::vector<int>& planIndex)
      : m_inner(inner), m_planIndex(planIndex) {}
  void OnOpened(int index, const talk::TalkFormat& format) override {
    m_inner.OnOpened(PlanIndex(index), format);
  }
  void OnEnded(const talk::TalkOutcome& outcome) override {
    talk::TalkOutcome renumbered = outcome;
    renumbered.index = PlanIndex(outcome.index);
    m_inner.OnEnded(renumbered);
  }
  void OnLevel(double dbfs) override { m_inner.OnLevel(dbfs); }

 private:
  int PlanIndex(int index) const {
    return index >= 0 && size_t(index) < m_planIndex.size() ? m_planIndex[size_t(index)] : index;
  }
  talk::TalkObserver& m_inner;
  const std::vector<int>& m_planIndex;
};

QString Seconds(int64_t ms) { return QString::number(double(ms) / 1000.0, 'f', 1); }

CameraAddress AddressOf(const QString& url) {
  const QUrl parsed(url, QUrl::StrictMode);
  CameraAddress address;
  address.host = parsed.host();
  address.port = uint16_t(parsed.port(kDefaultRtspPort));
  return address;
}

}  // namespace

StreamCamera StreamCameraOf(const inventory::Camera& camera) {
  return {camera.name, camera.mac, camera.rtsp, camera.credentialsFile};
}

QString TalkDetail(const talk::TalkOutcome& outcome, const QString& done) {
  const QString format = QString::fromStdString(outcome.format);
  switch (outcome.end) {
    case End::Succeeded:
      return QStringLiteral("%1, %2, %3 s").arg(done, format, Seconds(outcome.soundMs));
    case End::Stopped:
      return outcome.packets == 0 ? QStringLiteral("stopped before any sound was sent")
                                  : QStringLiteral("stopped after %1 s live, %2")
                                        .arg(Seconds(outcome.soundMs), format);
    case End::Failed:
      return outcome.packets == 0
                 ? QStringLiteral("failed live: %1").arg(QString::fromStdString(outcome.error))
                 : QStringLiteral("failed live after %1 s, %2: %3")
                       .arg(Seconds(outcome.soundMs), format,
                            QString::fromStdString(outcome.error));
    case End::NotStarted: break;
  }
  return QStringLiteral("not started");
}

CameraOutcome TalkRow(int index, const StreamCamera& camera, const talk::TalkOutcome& outcome,
                      const QString& done) {
  CameraOutcome row;
  row.index = index;
  row.camera = AddressOf(camera.url);
  row.name = camera.name.isEmpty() ? camera.url : camera.name;
  row.mac = camera.mac;
  row.end = outcome.end == End::Succeeded ? CameraOutcome::End::Succeeded
            : outcome.end == End::Failed  ? CameraOutcome::End::Failed
            : outcome.end == End::Stopped ? CameraOutcome::End::Stopped
                                          : CameraOutcome::End::NotStarted;
  row.status = outcome.status;
  row.bytes = outcome.bytes;
  row.ms = outcome.ms;
  row.error = QString::fromStdString(outcome.error);
  row.detail = TalkDetail(outcome, done);
  row.answered = outcome.status != 0;
  row.answeredAt = FleetClock::now();
  return row;
}

std::vector<CameraOutcome> StreamTalk::Run(talk::PcmSource& source, talk::TalkObserver& observer) {
  std::vector<talk::TalkOutcome> outcomes(m_plan.cameras.size());
  talk::TalkPlan plan;
  plan.transport = m_plan.transport;
  plan.requestMs = m_plan.requestMs;
  plan.stallMs = m_plan.stallMs;
  std::vector<int> planIndex;  // by the group's index
  for (size_t i = 0; i < m_plan.cameras.size(); ++i) {
    const StreamCamera& camera = m_plan.cameras[i];
    outcomes[i].index = int(i);
    talk::TalkTarget target;
    target.name = (camera.name.isEmpty() ? camera.url : camera.name).toStdString();
    target.url = camera.url.toStdString();
    // A camera whose credentials cannot be had fails alone, before any camera is asked.
    std::string why;
    if (!talk::LoadTalkCredentials(camera.credentialsFile.toStdString(), &target.credentials,
                                   &why)) {
      outcomes[i].end = End::Failed;
      outcomes[i].error = why;
      observer.OnEnded(outcomes[i]);
      continue;
    }
    planIndex.push_back(int(i));
    plan.targets.push_back(std::move(target));
  }
  if (!plan.targets.empty()) {
    talk::TalkGroup group(std::move(plan));
    {
      const std::lock_guard<std::mutex> lock(m_mutex);
      if (m_cancelled.load()) group.Cancel();
      m_group = &group;
    }
    Renumbered renumbered(observer, planIndex);
    const std::vector<talk::TalkOutcome> talked = group.Run(source, renumbered);
    {
      const std::lock_guard<std::mutex> lock(m_mutex);
      m_group = nullptr;
    }
    for (size_t k = 0; k < talked.size() && k < planIndex.size(); ++k) {
      outcomes[size_t(planIndex[k])] = talked[k];
      outcomes[size_t(planIndex[k])].index = planIndex[k];
    }
  }
  std::vector<CameraOutcome> rows;
  for (size_t i = 0; i < outcomes.size(); ++i)
    rows.push_back(TalkRow(int(i), m_plan.cameras[i], outcomes[i], m_plan.done));
  return rows;
}

void StreamTalk::Start(std::unique_ptr<talk::PcmSource> source, talk::TalkObserver& observer) {
  {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_source = std::move(source);
  }
  m_thread = std::thread([this, &observer] {
    m_rows = Run(*m_source, observer);
    m_finished = true;
  });
}

std::vector<CameraOutcome> StreamTalk::Wait() {
  if (m_thread.joinable()) m_thread.join();
  return m_rows;
}

StreamTalk::~StreamTalk() {
  if (!m_thread.joinable()) return;
  Cancel();
  m_thread.join();
}

void StreamTalk::Cancel() {
  const std::lock_guard<std::mutex> lock(m_mutex);
  m_cancelled = true;
  if (m_group) m_group->Cancel();
  // A live source blocks its reader until it is stopped.
  if (m_source) m_source->Stop();
}
