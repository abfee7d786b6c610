// SPDX-License-Identifier: MIT
#include "camsim/CamsimOptions.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "finder/DiscoveryWire.h"

namespace camsim {
namespace {

// Turns the environment and the command line into a CamsimOptions. One table of flags drives the
// lookup, the number ranges, whether a value is expected, and the usage text. The environment is
// read first, so that a flag overrides it; then each argument is matched to its row and handed
// with its value to Apply, which passes the --rtsp names on to ApplyRtsp. Rules that involve
// several options wait for CheckTexts at the end, so the order of flags does not matter to them.
// The first error ends parsing and leaves the options partly filled.
enum class Kind { kText, kNumber, kSwitch, kMac };

// The range is read for kNumber rows alone; the other kinds carry 0, 0 as filler.
struct Flag {
  const char* name;
  Kind kind;
  long minimum;
  long maximum;
  const char* help;
};

// A new flag needs a row here and a branch in Apply or ApplyRtsp. With a row alone it would be
// accepted and have no effect, because neither function reports a name it does not match.
constexpr Flag kFlags[] = {
    {"--http-port", Kind::kNumber, 0, 65535,
     "HTTP port of the (first) camera; 0 picks a free port for each"},
    {"--count", Kind::kNumber, 1, 1000, "number of cameras served by this process"},
    {"--name", Kind::kText, 0, 0, "camera name (with --count > 1, \"-<i>\" is appended)"},
    {"--model", Kind::kText, 0, 0, "model text (default QVM-445T)"},
    {"--firmware", Kind::kText, 0, 0, "firmware version text (default 2.10)"},
    {"--vendor", Kind::kText, 0, 0, "vendor text (default Qelvix)"},
    {"--mac", Kind::kMac, 0, 0,
     "MAC of the first camera, e.g. 02:53:56:00:00:01; later ones count up"},
    {"--user", Kind::kText, 0, 0, "user name the login check accepts (default admin)"},
    {"--password", Kind::kText, 0, 0,
     "password the login check accepts (default empty; see also SONVELLE_CAMSIM_PASSWORD)"},
    {"--storage", Kind::kText, 0, 0,
     "folder for uploaded files (cam<i>/ inside it with --count > 1)"},
    {"--bind", Kind::kText, 0, 0, "IPv4 address the HTTP ports listen on (default 127.0.0.1)"},
    {"--discovery-bind", Kind::kText, 0, 0,
     "IPv4 address the discovery port listens on (default any): only probes sent to it are "
     "answered"},
    {"--hang-upload", Kind::kSwitch, 0, 0, "read uploads but never answer them"},
    {"--status", Kind::kNumber, 100, 599,
     "answer every music request with this HTTP status, doing nothing"},
    {"--slow-ms", Kind::kNumber, 0, 600000, "wait this long before answering each request"},
    {"--drop-connection", Kind::kSwitch, 0, 0,
     "close the connection of every music request without an answer"},
    {"--wait-for-headers", Kind::kSwitch, 0, 0,
     "wait as long as a client takes to send a request's line and headers"},
    {"--rtsp", Kind::kSwitch, 0, 0,
     "serve each camera's stream over RTSP too, with a talk track (back-channel)"},
    {"--rtsp-port", Kind::kNumber, 0, 65535,
     "RTSP port of the (first) camera; 0 picks a free port for each"},
    {"--rtsp-session-timeout", Kind::kNumber, 1, 3600,
     "seconds an RTSP session lives without a keep-alive (default 60)"},
    {"--rtsp-auth", Kind::kText, 0, 0, "RTSP authentication: digest (default), basic or none"},
    {"--rtsp-codec", Kind::kText, 0, 0, "what the talk track takes: pcmu (default), pcma or aac"},
    {"--rtsp-no-talk", Kind::kSwitch, 0, 0,
     "no talk track: a DESCRIBE that requires the back-channel gets 551"},
    {"--rtsp-slow-describe", Kind::kNumber, 0, 86400000,
     "wait this many ms before answering DESCRIBE"},
    {"--rtsp-one-session", Kind::kSwitch, 0, 0,
     "one RTSP session at a time: a second one gets 453"},
    {"--rtsp-never-read", Kind::kSwitch, 0, 0, "after PLAY, stop reading the session's connection"},
};

// The number has already been range-checked by Apply. The --rtsp-codec branch is entered only for
// a bad word: TalkCodecFromFlag gets the codec field to fill inside the condition, and a good word
// falls through to the final return.
bool ApplyRtsp(const std::string& name, const std::string& value, long number, CamsimOptions* o,
               std::string* error) {
  RtspSettings& rtsp = o->rtspSettings;
  if (name == "--rtsp")
    o->rtsp = true;
  else if (name == "--rtsp-port")
    o->rtspPort = static_cast<int>(number);
  else if (name == "--rtsp-session-timeout")
    rtsp.sessionTimeoutS = static_cast<int>(number);
  else if (name == "--rtsp-no-talk")
    rtsp.faults.noTalk = true;
  else if (name == "--rtsp-slow-describe")
    rtsp.faults.slowDescribeMs = static_cast<int>(number);
  else if (name == "--rtsp-one-session")
    rtsp.faults.oneSession = true;
  else if (name == "--rtsp-never-read")
    rtsp.faults.neverRead = true;
  else if (name == "--rtsp-codec" && !TalkCodecFromFlag(value, &rtsp.codec)) {
    *error = "--rtsp-codec needs pcmu, pcma or aac, not '" + value + "'";
    return false;
  } else if (name == "--rtsp-auth") {
    static const struct {
      const char* word;
      RtspAuthMode mode;
    } kModes[] = {{"digest", RtspAuthMode::kDigest},
                  {"basic", RtspAuthMode::kBasic},
                  {"none", RtspAuthMode::kNone}};
    // The word must match whole and in lower case, so "Digest" is refused; the mode keeps its
    // earlier value then.
    bool found = false;
    for (const auto& mode : kModes)
      if (value == mode.word) {
        rtsp.auth = mode.mode;
        found = true;
      }
    if (!found) {
      *error = "--rtsp-auth needs digest, basic or none, not '" + value + "'";
      return false;
    }
  }
  return true;
}

// Checks a number against its row before storing anything; for the other kinds number stays 0 and
// is not used. As with the codec, the --mac branch is the failure case, since ParseMac stores a
// good address while the condition is evaluated.
bool Apply(const Flag& flag, const std::string& value, CamsimOptions* o, std::string* error) {
  long number = 0;
  if (flag.kind == Kind::kNumber) {
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it, so a value left by an earlier call
    // would refuse a good number.
    errno = 0;
    number = std::strtol(value.c_str(), &end, 10);
    // The empty test matters because strtol reads "" as 0 with nothing left over, which would let
    // "--http-port=" pass as port 0. Text after the digits, as in "80x", leaves end on the x and
    // is refused.
    if (value.empty() || *end != '\0' || errno != 0 || number < flag.minimum ||
        number > flag.maximum) {
      *error = std::string(flag.name) + " needs a number from " + std::to_string(flag.minimum) +
               " to " + std::to_string(flag.maximum) + ", not '" + value + "'";
      return false;
    }
  }
  const std::string name = flag.name;
  // Matches the prefix, --rtsp itself included. The mark lets CheckTexts refuse options such as
  // --rtsp-port when --rtsp was not given.
  if (name.rfind("--rtsp", 0) == 0) {
    o->rtspFlags = true;
    return ApplyRtsp(name, value, number, o, error);
  }
  if (name == "--http-port")
    o->httpPort = static_cast<int>(number);
  else if (name == "--count")
    o->count = static_cast<int>(number);
  else if (name == "--name")
    o->name = value;
  else if (name == "--model")
    o->model = value;
  else if (name == "--firmware")
    o->firmware = value;
  else if (name == "--vendor")
    o->vendor = value;
  else if (name == "--user")
    o->user = value;
  else if (name == "--password")
    o->password = value;
  else if (name == "--storage")
    o->storage = value;
  else if (name == "--bind")
    o->bind = value;
  else if (name == "--discovery-bind")
    o->discoveryBind = value;
  else if (name == "--hang-upload")
    o->hangUpload = true;
  else if (name == "--status")
    o->status = static_cast<int>(number);
  else if (name == "--slow-ms")
    o->slowMs = static_cast<int>(number);
  else if (name == "--drop-connection")
    o->dropConnection = true;
  else if (name == "--wait-for-headers")
    o->waitForHeaders = true;
  else if (name == "--mac" && !ParseMac(value, o->mac)) {
    *error = "--mac needs six octets in hex, e.g. 02:53:56:00:00:01, not '" + value + "'";
    return false;
  }
  return true;
}

// Holds the checks that need the final options, ports as well as texts. It must run after the last
// argument, because --count changes both the room for the name and the last port used.
bool CheckTexts(const CamsimOptions& o, std::string* error) {
  const struct {
    const char* flag;
    const std::string& text;
    uint8_t field;
  } texts[] = {{"--name", o.name, pelq::kFieldName},
               {"--vendor", o.vendor, pelq::kFieldVendor},
               {"--model", o.model, pelq::kFieldModel},
               {"--firmware", o.firmware, pelq::kFieldFirmware}};
  for (const auto& t : texts) {
    // The name grows by "-<i>" with several cameras; keep room for it.
    const size_t extra = (t.field == pelq::kFieldName && o.count > 1) ? 5 : 0;
    // With at most 1000 cameras the suffix takes up to five bytes, as in "-1000". If the field
    // held 32 bytes, --name could use 27 of them. Lengths are counted in bytes, not characters.
    if (t.text.size() + extra > pelq::MaxFieldLength(t.field)) {
      *error = std::string(t.flag) + " is longer than the camera record can hold (" +
               std::to_string(pelq::MaxFieldLength(t.field) - extra) + " bytes)";
      return false;
    }
  }
  // The ports run upward from the first: 65530 with --count 6 ends at 65535 and passes, with 7 it
  // is refused. Port 0 is exempt, as each camera then gets a free port.
  if (o.httpPort != 0 && o.httpPort + o.count - 1 > 65535) {
    *error = "--http-port plus --count runs past port 65535";
    return false;
  }
  if (o.rtspFlags && !o.rtsp) {
    *error = "the --rtsp-... options need --rtsp";
    return false;
  }
  if (o.rtspPort != 0 && o.rtspPort + o.count - 1 > 65535) {
    *error = "--rtsp-port plus --count runs past port 65535";
    return false;
  }
  return true;
}

}  // namespace

// Parses into a local array and copies it out once the whole text has matched, so a bad address
// leaves the caller's bytes, such as the default MAC, untouched.
bool ParseMac(const std::string& text, uint8_t mac[6]) {
  uint8_t parsed[6];
  size_t at = 0;
  for (int octet = 0; octet < 6; ++octet) {
    // One separator may precede each octet after the first, and styles may mix: "02:53-560000:01"
    // passes. A doubled separator fails the digit test below.
    if (octet > 0 && at < text.size() && (text[at] == ':' || text[at] == '-')) ++at;
    // The length test comes first so that both characters exist. Two hex digits are then certain,
    // so stoi cannot throw. The casts are needed because isxdigit is undefined for negative char
    // values.
    if (at + 2 > text.size() || !std::isxdigit(static_cast<unsigned char>(text[at])) ||
        !std::isxdigit(static_cast<unsigned char>(text[at + 1])))
      return false;
    parsed[octet] = static_cast<uint8_t>(std::stoi(text.substr(at, 2), nullptr, 16));
    at += 2;
  }
  // Refuses anything after the sixth octet, a trailing separator included.
  if (at != text.size()) return false;
  std::memcpy(mac, parsed, 6);
  return true;
}

void PrintCamsimUsage(FILE* out) {
  std::fprintf(
      out,
      "usage: sonvelle-camsim [options]\n"
      "Simulates cameras with SD card and loudspeaker: answers discovery probes, the login\n"
      "check and the music requests, storing uploads in a folder. Prints one line\n"
      "'listening HOST:PORT name=NAME mac=MAC storage=DIR' per camera (with --rtsp,\n"
      "'rtsp=URL' after HOST:PORT), then 'ready',\n"
      "and serves until SIGINT or SIGTERM.\n\noptions (--flag VALUE or --flag=VALUE):\n");
  for (const Flag& f : kFlags) {
    const bool takesValue = f.kind != Kind::kSwitch;
    // The width pads but does not cut: a longer name such as --rtsp-session-timeout pushes its
    // help text to the right.
    std::fprintf(out, "  %-18s %s%s\n", f.name, takesValue ? "VALUE  " : "", f.help);
  }
  // --version and --help have no rows in the table, since the parser handles them before the
  // lookup, so they are printed by hand.
  std::fprintf(
      out,
      "  %-18s %s\n  %-18s %s\n\nenvironment:\n"
      "  SONVELLE_DISCOVERY_PORT   UDP port for discovery probes (default %u)\n"
      "  SONVELLE_CAMSIM_PASSWORD  password the login check accepts, kept off the command line\n",
      "--version", "print the version and exit", "--help", "this text",
      pelq::kDefaultDiscoveryPort);
}

ParseResult ParseCamsimOptions(int argc, char** argv, CamsimOptions* o, std::string* error) {
  if (const char* pw = std::getenv("SONVELLE_CAMSIM_PASSWORD")) o->password = pw;
  o->discoveryPort = pelq::kDefaultDiscoveryPort;
  if (const char* port = std::getenv("SONVELLE_DISCOVERY_PORT")) {
    char* end = nullptr;
    const long value = std::strtol(port, &end, 10);
    // Overflow needs no errno test here: strtol then returns the largest or smallest long, which
    // is outside the port range.
    if (*port == '\0' || *end != '\0' || value < 1 || value > 65535) {
      *error =
          std::string("SONVELLE_DISCOVERY_PORT must be a port from 1 to 65535, not '") + port + "'";
      return ParseResult::kError;
    }
    o->discoveryPort = static_cast<uint16_t>(value);
  }
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Ends parsing at once: later arguments are not looked at, but an error in an earlier one has
    // already been returned.
    if (arg == "--help" || arg == "-h") return ParseResult::kHelp;
    if (arg == "--version") return ParseResult::kVersion;
    std::string value;
    bool inlineValue = false;
    // Splits at the first '=', so "--password=a=b" gives the value "a=b".
    if (const size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = arg.substr(eq + 1);
      arg.resize(eq);
      inlineValue = true;
    }
    const Flag* flag = nullptr;
    for (const Flag& f : kFlags)
      if (arg == f.name) flag = &f;
    if (flag == nullptr) {
      *error = "unknown option '" + arg + "' (see --help)";
      return ParseResult::kError;
    }
    if (flag->kind == Kind::kSwitch && inlineValue) {
      *error = arg + " takes no value";
      return ParseResult::kError;
    }
    if (flag->kind != Kind::kSwitch && !inlineValue) {
      if (i + 1 >= argc) {
        *error = arg + " needs a value";
        return ParseResult::kError;
      }
      // The next argument is taken whatever it looks like, so a value may begin with dashes.
      // Advancing i keeps it from being read as a flag.
      value = argv[++i];
    }
    if (!Apply(*flag, value, o, error)) return ParseResult::kError;
  }
  return CheckTexts(*o, error) ? ParseResult::kRun : ParseResult::kError;
}

}  // namespace camsim
