// SPDX-License-Identifier: MIT
// The peer of bench/talk: GStreamer's own RTSP client with its back-channel mode, playing a file
// on one stream camera: rtspsrc backchannel=onvif over TCP, and a pipeline of its own that decodes,
// takes the sound to 8 kHz, encodes it as the talk track asks and hands each RTP packet to
// rtspsrc's push-backchannel-buffer in real time (appsink sync=true). The credentials come from
// SONVELLE_RTSP_USER and SONVELLE_RTSP_PASSWORD. Ends when the file has been sent.
//   talk-peer URL FILE
#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct Peer {
  GstElement* source = nullptr;  // rtspsrc
  GstElement* sender = nullptr;  // the file's pipeline
  const char* file = nullptr;
  guint stream = 0;
  bool found = false;
  GstElement* pipeline = nullptr;
  GMainLoop* loop = nullptr;
  bool started = false;
  int status = 0;
};

GstFlowReturn OnSample(GstAppSink* sink, gpointer data) {
  auto* peer = static_cast<Peer*>(data);
  GstSample* sample = gst_app_sink_pull_sample(sink);
  if (sample == nullptr) return GST_FLOW_EOS;
  GstFlowReturn flow = GST_FLOW_OK;
  // The signal takes the sample over.
  g_signal_emit_by_name(peer->source, "push-backchannel-buffer", peer->stream, sample, &flow);
  return GST_FLOW_OK;
}

gboolean OnSenderBus(GstBus*, GstMessage* message, gpointer data) {
  auto* peer = static_cast<Peer*>(data);
  if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS) g_main_loop_quit(peer->loop);
  if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
    GError* error = nullptr;
    gst_message_parse_error(message, &error, nullptr);
    std::fprintf(stderr, "talk-peer: %s\n", error->message);
    g_error_free(error);
    peer->status = 1;
    g_main_loop_quit(peer->loop);
  }
  return TRUE;
}

// The file starts once the whole pipeline plays; what rtspsrc gets before its PLAY is answered
// it drops, which the RTP time of the first packet stored (offset 0 here) shows.
void StartSender(Peer* peer) {
  if (peer->sender == nullptr || peer->started || GST_STATE(peer->pipeline) != GST_STATE_PLAYING)
    return;
  peer->started = true;
  gst_element_set_state(peer->sender, GST_STATE_PLAYING);
}

gboolean StartLater(gpointer data) {
  StartSender(static_cast<Peer*>(data));
  return G_SOURCE_REMOVE;
}

// Builds the file's pipeline for the talk track's caps once rtspsrc has read the description.
gboolean OnSelectStream(GstElement*, guint id, GstCaps* caps, gpointer data) {
  auto* peer = static_cast<Peer*>(data);
  const GstStructure* s = gst_caps_get_structure(caps, 0);
  if (peer->found || !gst_structure_has_field(s, "a-sendonly")) return TRUE;
  const char* name = gst_structure_get_string(s, "encoding-name");
  const bool alaw = name != nullptr && std::strcmp(name, "PCMA") == 0;
  peer->found = true;
  peer->stream = id;
  const std::string launch = std::string("filesrc name=in ! decodebin ! audioconvert ! ") +
                             "audioresample ! audio/x-raw,rate=8000,channels=1 ! " +
                             (alaw ? "alawenc ! rtppcmapay" : "mulawenc ! rtppcmupay") +
                             " timestamp-offset=0 seqnum-offset=0 min-ptime=20000000 "
                             "max-ptime=20000000 ! appsink name=out sync=true emit-signals=false";
  GError* error = nullptr;
  peer->sender = gst_parse_launch(launch.c_str(), &error);
  if (peer->sender == nullptr) {
    std::fprintf(stderr, "talk-peer: %s\n", error->message);
    std::exit(1);
  }
  GstElement* in = gst_bin_get_by_name(GST_BIN(peer->sender), "in");
  g_object_set(in, "location", peer->file, nullptr);
  gst_object_unref(in);
  GstElement* out = gst_bin_get_by_name(GST_BIN(peer->sender), "out");
  GstAppSinkCallbacks callbacks{};
  callbacks.new_sample = OnSample;
  gst_app_sink_set_callbacks(GST_APP_SINK(out), &callbacks, peer, nullptr);
  gst_object_unref(out);
  GstBus* bus = gst_element_get_bus(peer->sender);
  gst_bus_add_watch(bus, OnSenderBus, peer);
  gst_object_unref(bus);
  g_idle_add(StartLater, peer);
  return TRUE;
}

void OnPad(GstElement*, GstPad* pad, gpointer data) {
  // Whatever the camera streams to us is thrown away.
  auto* pipeline = static_cast<GstElement*>(data);
  GstElement* sink = gst_element_factory_make("fakesink", nullptr);
  gst_bin_add(GST_BIN(pipeline), sink);
  gst_element_sync_state_with_parent(sink);
  GstPad* sinkPad = gst_element_get_static_pad(sink, "sink");
  gst_pad_link(pad, sinkPad);
  gst_object_unref(sinkPad);
}

gboolean OnSourceBus(GstBus*, GstMessage* message, gpointer data) {
  auto* peer = static_cast<Peer*>(data);
  if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
    GError* error = nullptr;
    gst_message_parse_error(message, &error, nullptr);
    std::fprintf(stderr, "talk-peer: %s\n", error->message);
    g_error_free(error);
    peer->status = 1;
    g_main_loop_quit(peer->loop);
  }
  if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_STATE_CHANGED &&
      GST_MESSAGE_SRC(message) == GST_OBJECT(peer->pipeline))
    StartSender(peer);
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  gst_init(&argc, &argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: talk-peer URL FILE\n");
    return 2;
  }
  Peer peer;
  peer.file = argv[2];
  peer.loop = g_main_loop_new(nullptr, FALSE);
  GstElement* pipeline = gst_pipeline_new("peer");
  peer.pipeline = pipeline;
  peer.source = gst_element_factory_make("rtspsrc", nullptr);
  if (peer.source == nullptr) {
    std::fprintf(stderr, "talk-peer: no rtspsrc (gstreamer1.0-plugins-good)\n");
    return 1;
  }
  const char* user = std::getenv("SONVELLE_RTSP_USER");
  const char* password = std::getenv("SONVELLE_RTSP_PASSWORD");
  gst_util_set_object_arg(G_OBJECT(peer.source), "backchannel", "onvif");
  gst_util_set_object_arg(G_OBJECT(peer.source), "protocols", "tcp");
  g_object_set(peer.source, "location", argv[1], "latency", 0, nullptr);
  if (user != nullptr) g_object_set(peer.source, "user-id", user, nullptr);
  if (password != nullptr) g_object_set(peer.source, "user-pw", password, nullptr);
  g_signal_connect(peer.source, "select-stream", G_CALLBACK(OnSelectStream), &peer);
  g_signal_connect(peer.source, "pad-added", G_CALLBACK(OnPad), pipeline);
  gst_bin_add(GST_BIN(pipeline), peer.source);
  GstBus* bus = gst_element_get_bus(pipeline);
  gst_bus_add_watch(bus, OnSourceBus, &peer);
  gst_object_unref(bus);
  gst_element_set_state(pipeline, GST_STATE_PLAYING);
  g_main_loop_run(peer.loop);
  if (peer.sender != nullptr) gst_element_set_state(peer.sender, GST_STATE_NULL);
  gst_element_set_state(pipeline, GST_STATE_NULL);
  if (!peer.found) {
    std::fprintf(stderr, "talk-peer: the camera offered no talk track\n");
    return 1;
  }
  return peer.status;
}
