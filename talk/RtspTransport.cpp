// SPDX-License-Identifier: MIT
#include "talk/RtspTransport.h"

#include <strings.h>

#include <cctype>
#include <cstdlib>

namespace talk {

namespace {

// Reads the two headers of SETUP's answer and makes camera text fit for messages. Both parsers
// fill a local result and copy it to *out only on success, so a refusal leaves the caller's value
// as it was and gives the reason in *why. They share the trimming and number helpers, which refuse
// signs, empty text and values above a given limit. Parameters they do not know are passed over.
constexpr int kMaxSessionTimeoutS = 24 * 3600;

std::string TrimmedParam(const std::string& text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  return text.substr(begin, end - begin);
}

bool ReadNumber(const std::string& text, int high, int* out) {
  // Nine digits at most, so atol cannot overflow even where long has 32 bits; the real limit is
  // high.
  if (text.empty() || text.size() > 9) return false;
  for (const char c : text) {
    if (std::isdigit(static_cast<unsigned char>(c)) == 0) return false;
  }
  const long value = std::atol(text.c_str());
  if (value > high) return false;
  *out = static_cast<int>(value);
  return true;
}

// "A-B" or "A": false when A (or B) is not a number up to high.
bool ReadPair(const std::string& text, int high, int* first, int* second) {
  // "4-5" gives 4 and 5; a lone "4" gives 4 and 5 as well, since substr up to npos takes the whole
  // text. "-1" is refused because nothing stands before its dash.
  const size_t dash = text.find('-');
  if (!ReadNumber(text.substr(0, dash), high, first)) return false;
  if (dash == std::string::npos) {
    *second = *first + 1;
    return true;
  }
  return ReadNumber(text.substr(dash + 1), high, second);
}

}  // namespace

bool ParseSessionHeader(const std::string& value, SessionHeader* out, std::string* why) {
  SessionHeader session;
  const size_t semicolon = value.find(';');
  session.id = TrimmedParam(value.substr(0, semicolon));
  if (session.id.empty() || session.id.size() > 256) {
    *why = "a Session header without an id";
    return false;
  }
  // The id is limited to printable ASCII without spaces, so it cannot break the line of a header
  // it is placed in.
  for (const char c : session.id) {
    if (static_cast<unsigned char>(c) <= ' ' || static_cast<unsigned char>(c) >= 0x7f) {
      *why = "a Session id with a space or control character";
      return false;
    }
  }
  // at is the ';' before each parameter. In "abc;timeout=30" it starts at 3, next is npos and the
  // parameter is "timeout=30"; npos then ends the loop. Without a ';' the loop never runs and the
  // default time-out stays. If timeout is repeated, the last one counts.
  for (size_t at = semicolon; at != std::string::npos;) {
    const size_t next = value.find(';', at + 1);
    const std::string param =
        TrimmedParam(value.substr(at + 1, next == std::string::npos ? next : next - at - 1));
    at = next;
    const size_t equals = param.find('=');
    if (equals == std::string::npos ||
        strcasecmp(TrimmedParam(param.substr(0, equals)).c_str(), "timeout") != 0) {
      continue;
    }
    int timeout = 0;
    // Zero is refused too: Service derives its keep-alive interval from this value and would send
    // without pause.
    if (!ReadNumber(TrimmedParam(param.substr(equals + 1)), kMaxSessionTimeoutS, &timeout) ||
        timeout == 0) {
      *why = "a Session time-out that is not a number of seconds";
      return false;
    }
    session.timeoutS = timeout;
  }
  *out = session;
  return true;
}

bool ParseTransportHeader(const std::string& value, TransportAnswer* out, std::string* why) {
  // Alternatives are separated by commas; only the text before the first one is read.
  const std::string first = value.substr(0, value.find(','));
  TransportAnswer answer;
  size_t at = 0;
  bool protocol = true;
  // The <= lets an empty value through once, so that it is refused as not being RTP/AVP instead of
  // being accepted with no fields set. After the last parameter, at is size + 1 and the loop ends.
  while (at <= first.size()) {
    size_t end = first.find(';', at);
    if (end == std::string::npos) end = first.size();
    const std::string param = TrimmedParam(first.substr(at, end - at));
    at = end + 1;
    // The first parameter is the protocol and the rest are options. For
    // "RTP/AVP/TCP;unicast;interleaved=2-3" tcp becomes true, unicast is passed over and channel
    // becomes 2.
    if (protocol) {
      answer.tcp = strncasecmp(param.c_str(), "RTP/AVP/TCP", 11) == 0;
      if (strncasecmp(param.c_str(), "RTP/AVP", 7) != 0) {
        *why = "a Transport that is not RTP/AVP";
        return false;
      }
      protocol = false;
      continue;
    }
    const size_t equals = param.find('=');
    const std::string name = param.substr(0, equals);
    const std::string arg = equals == std::string::npos ? "" : param.substr(equals + 1);
    int unused = 0;
    if (strcasecmp(name.c_str(), "interleaved") == 0) {
      // A channel has to fit the single byte that an interleaved frame gives it.
      if (!ReadPair(arg, 255, &answer.channel, &unused)) {
        *why = "a Transport with an interleaved channel out of range";
        return false;
      }
    } else if (strcasecmp(name.c_str(), "server_port") == 0) {
      if (!ReadPair(arg, 65535, &answer.serverRtpPort, &answer.serverRtcpPort) ||
          answer.serverRtpPort == 0) {
        *why = "a Transport with a server_port out of range";
        return false;
      }
    }
  }
  *out = answer;
  return true;
}

std::string ShownText(const std::string& text) {
  std::string shown;
  for (const char c : text) {
    if (shown.size() == 64) break;
    const unsigned char u = static_cast<unsigned char>(c);
    shown += (u >= ' ' && u < 0x7f) ? c : '?';
  }
  return shown;
}

}  // namespace talk
