// SPDX-License-Identifier: MIT
#include "talk/TalkEncoder.h"

#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>

#include <cstring>

#include "talk/AacConfig.h"
#include "talk/GstStart.h"
#include "talk/RtpHeader.h"

namespace talk {

namespace {

struct Chain {
  const char* encoder;
  const char* payloader;
};

Chain ChainFor(Codec codec) {
  switch (codec) {
    case Codec::Pcma: return {"alawenc", "rtppcmapay"};
    case Codec::Pcmu: return {"mulawenc", "rtppcmupay"};
    case Codec::Aac: return {"voaacenc", "rtpmp4gpay"};
  }
  return {"mulawenc", "rtppcmupay"};
}

std::string EncoderLower(std::string text) {
  for (char& c : text) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return text;
}

}  // namespace

TalkEncoder::~TalkEncoder() {
  if (m_pipeline != nullptr) {
    gst_element_set_state(m_pipeline, GST_STATE_NULL);
    gst_object_unref(m_pipeline);
  }
}

bool TalkEncoder::Fail(const std::string& error) {
  if (m_error.empty()) m_error = error;
  m_broken = true;
  return false;
}

bool TalkEncoder::Start(const TalkFormat& format, int inputRate, int inputChannels) {
  m_format = format;
  m_inputRate = inputRate;
  m_inputChannels = inputChannels;
  if (inputRate < 1000 || inputRate > 384000 || inputChannels < 1 || inputChannels > 2) {
    return Fail("the sound has " + std::to_string(inputChannels) + " channels at " +
                std::to_string(inputRate) + " Hz; 1 or 2 channels at 1-384 kHz are taken");
  }
  int rate = format.rate;
  int channels = format.channels;
  if (format.codec == Codec::Aac) {
    AacChoice choice;
    std::string why;
    if (!ChooseAac(format, &choice, &why)) return Fail(why);
    rate = choice.rate;
    channels = choice.channels;
    m_expectedConfig = choice.config;
  } else if (channels != 1) {
    return Fail("the camera's " + format.Name() + " track is not mono");
  }
  if (!StartGstreamer(&m_error)) return false;

  const Chain chain = ChainFor(format.codec);
  const char* factories[] = {"appsrc",      "audioconvert",  "audioresample", "capsfilter",
                             chain.encoder, chain.payloader, "appsink"};
  GstElement* elements[std::size(factories)] = {};
  for (size_t i = 0; i < std::size(factories); ++i) {
    elements[i] = MakeElement(factories[i], nullptr, &m_error);
    if (elements[i] == nullptr) {
      for (GstElement* made : elements) {
        if (made != nullptr) gst_object_unref(made);
      }
      return false;
    }
  }
  // The pipeline owns every element from here on; the destructor releases it.
  m_pipeline = gst_pipeline_new(nullptr);
  for (GstElement* element : elements) gst_bin_add(GST_BIN(m_pipeline), element);
  m_source = elements[0];
  m_sink = elements[6];

  GstCaps* input = gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, "S16LE", "layout",
                                       G_TYPE_STRING, "interleaved", "rate", G_TYPE_INT, inputRate,
                                       "channels", G_TYPE_INT, inputChannels, nullptr);
  g_object_set(m_source, "caps", input, "format", GST_FORMAT_TIME, "is-live", FALSE, nullptr);
  gst_caps_unref(input);
  GstCaps* output = gst_caps_new_simple("audio/x-raw", "rate", G_TYPE_INT, rate, "channels",
                                        G_TYPE_INT, channels, nullptr);
  g_object_set(elements[3], "caps", output, nullptr);
  gst_caps_unref(output);
  // Offsets of 0 so that our per-camera rewrite alone decides what each stream starts at.
  g_object_set(elements[5], "pt", guint(format.payloadType & 0x7f), "timestamp-offset", guint(0),
               "seqnum-offset", gint(0), nullptr);
  if (format.codec != Codec::Aac) {
    const gint64 ptime = gint64(kG711PacketMs) * GST_MSECOND;
    g_object_set(elements[5], "min-ptime", ptime, "max-ptime", ptime, nullptr);
  }
  g_object_set(m_sink, "sync", FALSE, "async", FALSE, "emit-signals", FALSE, nullptr);

  for (size_t i = 0; i + 1 < std::size(elements); ++i) {
    if (!gst_element_link(elements[i], elements[i + 1])) {
      return Fail(std::string("GStreamer could not link ") + factories[i] + " to " +
                  factories[i + 1]);
    }
  }
  if (gst_element_set_state(m_pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
    CheckBus();
    return Fail("the encoder for " + format.Name() + " did not start");
  }
  return true;
}

bool TalkEncoder::Push(const int16_t* frames, long count) {
  if (m_pipeline == nullptr || m_broken) return false;
  if (count <= 0) return true;
  const gsize size = gsize(count) * gsize(m_inputChannels) * sizeof(int16_t);
  GstBuffer* buffer = gst_buffer_new_allocate(nullptr, size, nullptr);
  gst_buffer_fill(buffer, 0, frames, size);
  // Times from the sample count, so the RTP clock follows the sound exactly.
  GST_BUFFER_PTS(buffer) = gst_util_uint64_scale(m_framesIn, GST_SECOND, guint64(m_inputRate));
  GST_BUFFER_DURATION(buffer) =
      gst_util_uint64_scale(m_framesIn + guint64(count), GST_SECOND, guint64(m_inputRate)) -
      GST_BUFFER_PTS(buffer);
  m_framesIn += guint64(count);
  if (gst_app_src_push_buffer(GST_APP_SRC(m_source), buffer) != GST_FLOW_OK) {
    // The error itself is told by Pull, on the thread that reads it.
    m_pushRefused = true;
    return false;
  }
  return true;
}

void TalkEncoder::Finish() {
  if (m_source != nullptr) gst_app_src_end_of_stream(GST_APP_SRC(m_source));
}

bool TalkEncoder::CheckBus() {
  if (m_pipeline == nullptr) return false;
  GstBus* bus = gst_element_get_bus(m_pipeline);
  GstMessage* message = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR);
  gst_object_unref(bus);
  if (message == nullptr) return true;
  GError* error = nullptr;
  gst_message_parse_error(message, &error, nullptr);
  const std::string text = error != nullptr ? error->message : "unknown error";
  if (error != nullptr) g_error_free(error);
  gst_message_unref(message);
  return Fail("the encoder for " + m_format.Name() + " failed: " + text);
}

bool TalkEncoder::CheckCaps(void* sampleHandle) {
  m_capsChecked = true;
  if (m_expectedConfig.empty()) return true;
  GstCaps* caps = gst_sample_get_caps(static_cast<GstSample*>(sampleHandle));
  const GstStructure* structure = caps != nullptr ? gst_caps_get_structure(caps, 0) : nullptr;
  const gchar* config =
      structure != nullptr ? gst_structure_get_string(structure, "config") : nullptr;
  if (config == nullptr || EncoderLower(config) != m_expectedConfig) {
    return Fail("the camera's AAC config " + m_expectedConfig +
                " cannot be matched (the encoder made " + (config ? config : "none") + ")");
  }
  return true;
}

bool TalkEncoder::Pull(std::vector<EncodedPacket>* out, int waitMs) {
  if (m_sink == nullptr || !m_error.empty()) return false;
  if (m_pushRefused && CheckBus()) return Fail("the encoder took no more sound");
  GstClockTime wait = GstClockTime(waitMs > 0 ? waitMs : 0) * GST_MSECOND;
  for (;;) {
    GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(m_sink), wait);
    wait = 0;
    if (sample == nullptr) {
      if (gst_app_sink_is_eos(GST_APP_SINK(m_sink))) m_ended = true;
      return CheckBus();
    }
    bool fine = m_capsChecked || CheckCaps(sample);
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    GstMapInfo map;
    if (fine && buffer != nullptr && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
      EncodedPacket packet;
      packet.bytes.assign(map.data, map.data + map.size);
      gst_buffer_unmap(buffer, &map);
      RtpFields fields;
      if (ReadRtpFields(packet.bytes.data(), packet.bytes.size(), &fields)) {
        if (m_havePacket && fields.timestamp < m_lastTimestamp &&
            m_lastTimestamp - fields.timestamp > 0x80000000u) {
          m_rtpHigh += 1;
        }
        m_havePacket = true;
        m_lastTimestamp = fields.timestamp;
        packet.rtpTime = (m_rtpHigh << 32) | fields.timestamp;
        const GstClockTime duration = GST_BUFFER_DURATION(buffer);
        packet.durationTicks =
            GST_CLOCK_TIME_IS_VALID(duration)
                ? uint32_t(
                      gst_util_uint64_scale_round(duration, guint64(m_format.rate), GST_SECOND))
                : uint32_t((packet.bytes.size() - kRtpHeaderSize) / size_t(m_format.channels));
        out->push_back(std::move(packet));
      } else {
        fine = Fail("the payloader made a packet that is no RTP");
      }
    }
    gst_sample_unref(sample);
    if (!fine) return false;
  }
}

}  // namespace talk
