// SPDX-License-Identifier: MIT
#pragma once
// Live sound from the default microphone, through the sound server (PipeWire, else
// PulseAudio, else whatever GStreamer finds). SONVELLE_MIC_PIPELINE may name a GStreamer
// source description to use instead, so tests and benchmarks page without a microphone.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "talk/PcmSource.h"

typedef struct _GstElement GstElement;

namespace talk {

inline constexpr const char* kMicPipelineVariable = "SONVELLE_MIC_PIPELINE";

class MicSource : public PcmSource {
 public:
  explicit MicSource(int rate = 16000, int channels = 1);
  ~MicSource() override;
  MicSource(const MicSource&) = delete;
  MicSource& operator=(const MicSource&) = delete;

  // Starts capturing; false with Error() when no source can be started.
  bool Open();
  // The source in use: "pipewiresrc", "pulsesrc", "autoaudiosrc" or the variable's text.
  const std::string& SourceName() const { return m_sourceName; }
  int Rate() const override { return m_rate; }
  int Channels() const override { return m_channels; }
  bool Live() const override { return true; }
  long Read(int16_t* frames, long maxFrames) override;
  void Stop() override { m_stop = true; }
  std::string Error() const override { return m_error; }

 private:
  bool TryStart(GstElement* source, const std::string& name, std::string* why);
  void Release();

  int m_rate;
  int m_channels;
  GstElement* m_pipeline = nullptr;
  GstElement* m_sink = nullptr;
  std::string m_sourceName;
  std::vector<int16_t> m_pending;
  size_t m_pendingAt = 0;
  std::atomic<bool> m_stop{false};
  std::string m_error;
};

}  // namespace talk
