// SPDX-License-Identifier: MIT
#include "talk/GstStart.h"

#include <gst/gst.h>

#include <cstring>
#include <mutex>

namespace talk {

namespace {

// Starts GStreamer on demand and creates elements with errors a user can act on. StartGstreamer
// runs the start-up once and keeps its outcome in the globals below, so later callers get the same
// answer. It has to succeed before MakeElement is called. When a factory is missing, MakeElement
// looks it up through ElementPackage in the table and adds the package to install.
struct ElementSource {
  const char* factory;
  const char* package;
};

constexpr ElementSource kElementSources[] = {
    {"appsrc", "gstreamer1.0-plugins-base"},       {"appsink", "gstreamer1.0-plugins-base"},
    {"audioconvert", "gstreamer1.0-plugins-base"}, {"audioresample", "gstreamer1.0-plugins-base"},
    {"capsfilter", "libgstreamer1.0-0"},           {"alawenc", "gstreamer1.0-plugins-good"},
    {"mulawenc", "gstreamer1.0-plugins-good"},     {"rtppcmapay", "gstreamer1.0-plugins-good"},
    {"rtppcmupay", "gstreamer1.0-plugins-good"},   {"rtpmp4gpay", "gstreamer1.0-plugins-good"},
    {"voaacenc", "gstreamer1.0-plugins-bad"},      {"pulsesrc", "gstreamer1.0-plugins-good"},
    {"pipewiresrc", "gstreamer1.0-pipewire"},      {"autoaudiosrc", "gstreamer1.0-plugins-good"},
};

std::once_flag g_startOnce;
bool g_started = false;
std::string g_startError;

}  // namespace

// A failed start is final for the process: call_once does not run the body again, and later calls
// return the stored error. The error pointer may be null.
bool StartGstreamer(std::string* error) {
  // Threads arriving during the first start wait here until it is done, so they read g_started and
  // g_startError after both are set.
  std::call_once(g_startOnce, [] {
    GError* failure = nullptr;
    // No argv: the program's options are its own, never GStreamer's.
    g_started = gst_init_check(nullptr, nullptr, &failure) == TRUE;
    if (!g_started) {
      g_startError = std::string("GStreamer did not start: ") +
                     (failure != nullptr ? failure->message : "unknown reason");
    }
    if (failure != nullptr) g_error_free(failure);
  });
  if (!g_started && error != nullptr) *error = g_startError;
  return g_started;
}

// The returned text is a literal and needs no freeing.
const char* ElementPackage(const std::string& factory) {
  for (const ElementSource& source : kElementSources) {
    if (factory == source.factory) return source.package;
  }
  return "";
}

// The new element carries a floating reference, which a bin takes over when the element is added.
// A null name lets GStreamer pick a unique one.
GstElement* MakeElement(const char* factory, const char* name, std::string* error) {
  GstElement* element = gst_element_factory_make(factory, name);
  if (element == nullptr && error != nullptr) {
    const char* package = ElementPackage(factory);
    *error = std::string("no GStreamer element ") + factory;
    // An unlisted factory gives an empty package, and the install hint is left out.
    if (std::strlen(package) != 0) *error += std::string(" (install ") + package + ")";
  }
  return element;
}

}  // namespace talk
