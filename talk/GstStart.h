// SPDX-License-Identifier: MIT
#pragma once
// GStreamer starts the first time talk/ needs it, never at program start, so a program that
// sends no live sound pays nothing for it. Missing elements are named with their package.
#include <string>

typedef struct _GstElement GstElement;

namespace talk {

// Starts GStreamer once for the process; false (with why) when it cannot start.
bool StartGstreamer(std::string* error);

// The Debian package that ships a GStreamer element this library uses ("" when unknown).
const char* ElementPackage(const std::string& factory);

// A new element of the factory, or null with "no GStreamer element NAME (install PACKAGE)".
GstElement* MakeElement(const char* factory, const char* name, std::string* error);

}  // namespace talk
