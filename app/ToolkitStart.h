// SPDX-License-Identifier: MIT
#pragma once
// Watches the toolkit while it starts its platform. When no platform can start (a display
// that does not answer, a missing plugin), the toolkit reports a fatal error and aborts; the
// watch says why in our words instead and exits with status 1. Other start-up messages are
// held back and handed on when the watch ends, so a failed start prints only the reason.
class ToolkitStartWatch {
 public:
  ToolkitStartWatch();
  ~ToolkitStartWatch();
  ToolkitStartWatch(const ToolkitStartWatch&) = delete;
  ToolkitStartWatch& operator=(const ToolkitStartWatch&) = delete;

  // The toolkit is up: messages flow as before, the held ones first. Later calls do nothing.
  void End();
};
