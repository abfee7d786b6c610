// SPDX-License-Identifier: MIT
#include "talk/MicSource.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "talk/GstStart.h"

namespace talk {

namespace {

// Captures the microphone through a GStreamer pipeline and hands out 16-bit interleaved frames.
// Open picks a source, either the one described in the environment or the first of these three
// that starts, and TryStart joins it to a converter, a resampler, a caps filter and an appsink.
// Read pulls buffers from that sink into m_pending and serves callers from there. The pipeline
// owns its elements, m_sink included, and Release takes it down after a failed start and in the
// destructor.
constexpr const char* kServerSources[] = {"pipewiresrc", "pulsesrc", "autoaudiosrc"};
// A sound server that does not answer in this time is taken as not there.
constexpr GstClockTime kStartWait = 3 * GST_SECOND;
// The longest single wait for sound in Read, and so about how long a stop or a pipeline error may
// go unnoticed there.
constexpr int kMicPullMs = 50;
// Half a second of sound waits for the reader; older sound is dropped so paging stays live.
constexpr guint kHeldBuffers = 25;

std::string MicBusError(GstElement* pipeline) {
  GstBus* bus = gst_element_get_bus(pipeline);
  // Takes one error off the bus without waiting and discards other messages queued before it. An
  // empty result means no error was waiting.
  GstMessage* message = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR);
  gst_object_unref(bus);
  if (message == nullptr) return {};
  GError* error = nullptr;
  gst_message_parse_error(message, &error, nullptr);
  std::string text = error != nullptr ? error->message : "unknown error";
  if (error != nullptr) g_error_free(error);
  gst_message_unref(message);
  return text;
}

}  // namespace

// Any channel count other than 2 becomes mono.
MicSource::MicSource(int rate, int channels) : m_rate(rate), m_channels(channels == 2 ? 2 : 1) {}

MicSource::~MicSource() { Release(); }

void MicSource::Release() {
  if (m_pipeline == nullptr) return;
  // GStreamer requires the NULL state before the last reference goes, as it stops the streaming
  // threads. m_sink is borrowed from the pipeline and so is cleared, not released. A second call
  // does nothing.
  gst_element_set_state(m_pipeline, GST_STATE_NULL);
  gst_object_unref(m_pipeline);
  m_pipeline = nullptr;
  m_sink = nullptr;
}

// Takes over source whatever the result, so the caller must not release it after a failure.
bool MicSource::TryStart(GstElement* source, const std::string& name, std::string* why) {
  const char* factories[] = {"audioconvert", "audioresample", "capsfilter", "appsink"};
  GstElement* elements[std::size(factories)] = {};
  for (size_t i = 0; i < std::size(factories); ++i) {
    elements[i] = MakeElement(factories[i], nullptr, why);
    if (elements[i] == nullptr) {
      gst_object_unref(source);
      // Elements not reached yet are still null from the initialisation and are skipped.
      for (GstElement* made : elements) {
        if (made != nullptr) gst_object_unref(made);
      }
      return false;
    }
  }
  // The pipeline owns the source and the elements from here on.
  m_pipeline = gst_pipeline_new(nullptr);
  gst_bin_add(GST_BIN(m_pipeline), source);
  for (GstElement* element : elements) gst_bin_add(GST_BIN(m_pipeline), element);
  // Indexes 2 and 3 here and below rely on the order of factories: capsfilter, then appsink.
  m_sink = elements[3];
  GstCaps* caps = gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, "S16LE", "layout",
                                      G_TYPE_STRING, "interleaved", "rate", G_TYPE_INT, m_rate,
                                      "channels", G_TYPE_INT, m_channels, nullptr);
  g_object_set(elements[2], "caps", caps, nullptr);
  gst_caps_unref(caps);
  // With sync off, sound is handed over as it arrives instead of being held for the clock. With
  // drop on, a full queue discards its oldest buffer and does not block the source.
  g_object_set(m_sink, "sync", FALSE, "max-buffers", kHeldBuffers, "drop", TRUE, nullptr);
  bool linked = gst_element_link(source, elements[0]);
  for (size_t i = 0; linked && i + 1 < std::size(elements); ++i) {
    linked = gst_element_link(elements[i], elements[i + 1]);
  }
  if (!linked) {
    *why = name + ": could not be linked to a 16-bit converter";
    Release();
    return false;
  }
  const GstStateChangeReturn change = gst_element_set_state(m_pipeline, GST_STATE_PLAYING);
  GstStateChangeReturn state = change;
  if (change == GST_STATE_CHANGE_ASYNC) {
    // A state change may finish in the background, so this waits for its outcome. A result that is
    // still ASYNC afterwards means the time ran out.
    state = gst_element_get_state(m_pipeline, nullptr, nullptr, kStartWait);
  }
  // Read before Release, which frees the pipeline and its bus. An error counts as a failed start
  // even when the state change reported success.
  const std::string error = MicBusError(m_pipeline);
  if (state == GST_STATE_CHANGE_FAILURE || state == GST_STATE_CHANGE_ASYNC || !error.empty()) {
    *why = name + ": " + (error.empty() ? std::string("did not start in 3 s") : error);
    Release();
    return false;
  }
  m_sourceName = name;
  return true;
}

bool MicSource::Open() {
  if (!StartGstreamer(&m_error)) return false;
  const char* description = std::getenv(kMicPipelineVariable);
  // A description that is set is the sole source tried: if it fails, Open fails and the sound
  // servers are not tried.
  if (description != nullptr && description[0] != '\0') {
    GError* failure = nullptr;
    // TRUE gives the bin ghost pads for its unlinked pads, so TryStart can link it like a single
    // element.
    GstElement* source = gst_parse_bin_from_description(description, TRUE, &failure);
    if (source == nullptr) {
      m_error = std::string(kMicPipelineVariable) + " is no GStreamer source: " +
                (failure != nullptr ? failure->message : "unknown reason");
      if (failure != nullptr) g_error_free(failure);
      return false;
    }
    // The parser may return a bin and still report a recoverable problem, so the error is freed
    // here too.
    if (failure != nullptr) g_error_free(failure);
    std::string why;
    if (TryStart(source, description, &why)) return true;
    m_error = std::string(kMicPipelineVariable) + " did not start: " + why;
    return false;
  }
  std::string reasons;
  for (const char* factory : kServerSources) {
    std::string why;
    GstElement* source = MakeElement(factory, nullptr, &why);
    if (source != nullptr && TryStart(source, factory, &why)) return true;
    // why comes from MakeElement for a missing element or from TryStart for one that did not
    // start, so the final message gives a reason for each source.
    reasons += (reasons.empty() ? "" : "; ") + why;
  }
  m_error = "no sound server is reachable for the microphone (PipeWire or PulseAudio): " + reasons;
  return false;
}

// Returns -1 on failure, 0 after a stop or at the end of the stream, and otherwise a number of
// frames that may be below maxFrames. A maxFrames of 0 or less also gives 0 once sound is pending.
long MicSource::Read(int16_t* frames, long maxFrames) {
  if (m_sink == nullptr) return -1;
  while (m_pendingAt >= m_pending.size()) {
    // Looked at only when m_pending is used up, so sound already pulled is still delivered after a
    // stop.
    if (m_stop) return 0;
    GstSample* sample =
        gst_app_sink_try_pull_sample(GST_APP_SINK(m_sink), kMicPullMs * GST_MSECOND);
    // No sample can mean a pipeline error, the end of the stream or just a quiet 50 ms. They are
    // told apart in that order, and the last one tries again.
    if (sample == nullptr) {
      const std::string error = MicBusError(m_pipeline);
      if (!error.empty()) {
        m_error = "the microphone failed: " + error;
        return -1;
      }
      if (gst_app_sink_is_eos(GST_APP_SINK(m_sink))) return 0;
      continue;
    }
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    GstMapInfo map;
    if (buffer != nullptr && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
      m_pending.resize(map.size / sizeof(int16_t));
      // Copied out so that the buffer can be unmapped and released at once, while m_pending lasts
      // over several reads.
      std::memcpy(m_pending.data(), map.data, m_pending.size() * sizeof(int16_t));
      m_pendingAt = 0;
      gst_buffer_unmap(buffer, &map);
    }
    gst_sample_unref(sample);
  }
  const size_t channels = size_t(m_channels);
  const size_t count =
      std::min((m_pending.size() - m_pendingAt) / channels, size_t(std::max(maxFrames, 0L)));
  std::memcpy(frames, m_pending.data() + m_pendingAt, count * channels * sizeof(int16_t));
  // With 960 stereo samples pending and a maxFrames of 160, three reads take 320 samples each, and
  // the fourth pulls a new buffer.
  m_pendingAt += count * channels;
  return long(count);
}

}  // namespace talk
