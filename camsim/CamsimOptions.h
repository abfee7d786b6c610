// SPDX-License-Identifier: MIT
#pragma once
// Command-line flags of sonvelle-camsim.
#include <cstdint>
#include <string>

#include "camsim/RtspCamera.h"

namespace camsim {

struct CamsimOptions {
  std::string bind = "127.0.0.1";
  std::string discoveryBind;  // empty: any address, so broadcasts reach the responder
  int httpPort = 0;           // 0: a free port per camera
  int count = 1;
  std::string name = "SimCam";
  std::string model = "QVM-445T";
  std::string firmware = "2.10";
  std::string vendor = "Qelvix";
  uint8_t mac[6] = {0x02, 0x53, 0x56, 0x00, 0x00, 0x01};
  std::string user = "admin";
  std::string password;
  std::string storage;  // empty: a fresh temporary folder, removed on exit
  bool hangUpload = false;
  int status = 0;  // nonzero: every music request answers with this status
  int slowMs = 0;
  bool dropConnection = false;
  bool waitForHeaders = false;
  uint16_t discoveryPort = 0;
  // Stream cameras: an RTSP server beside each camera's HTTP interface.
  bool rtsp = false;
  int rtspPort = 0;  // 0: a free port per camera
  RtspSettings rtspSettings;
  bool rtspFlags = false;  // an --rtsp-... option was given
};

enum class ParseResult { kRun, kHelp, kVersion, kError };

// Reads argv and the environment (SONVELLE_DISCOVERY_PORT, SONVELLE_CAMSIM_PASSWORD).
ParseResult ParseCamsimOptions(int argc, char** argv, CamsimOptions* options, std::string* error);
void PrintCamsimUsage(FILE* out);

// Accepts twelve hex digits, optionally separated by ':' or '-' between octets.
bool ParseMac(const std::string& text, uint8_t mac[6]);

}  // namespace camsim
