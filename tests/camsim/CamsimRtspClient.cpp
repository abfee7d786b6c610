// SPDX-License-Identifier: MIT
#include "tests/camsim/CamsimRtspClient.h"

#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <map>

#include <QByteArray>
#include <QCryptographicHash>

#include "tests/camsim/RawClient.h"

namespace sonvelle::test {
namespace {

std::string Md5(const std::string& text) {
  return QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Md5)
      .toHex()
      .toStdString();
}

// The quoted or plain value of name= in a challenge.
std::string Field(const std::string& challenge, const std::string& name) {
  const size_t at = challenge.find(name + "=");
  if (at == std::string::npos) return {};
  size_t begin = at + name.size() + 1;
  if (begin < challenge.size() && challenge[begin] == '"')
    return challenge.substr(begin + 1, challenge.find('"', begin + 1) - begin - 1);
  return challenge.substr(begin, challenge.find(',', begin) - begin);
}

}  // namespace

std::string RtspReply::Header(const std::string& name) const {
  size_t at = 0;
  while ((at = head.find("\r\n", at)) != std::string::npos) {
    at += 2;
    const size_t colon = head.find(':', at);
    const size_t end = head.find("\r\n", at);
    if (colon == std::string::npos || colon > end) continue;
    if (strcasecmp(head.substr(at, colon - at).c_str(), name.c_str()) == 0) {
      size_t value = colon + 1;
      while (value < head.size() && head[value] == ' ') ++value;
      return head.substr(value, end == std::string::npos ? std::string::npos : end - value);
    }
  }
  return {};
}

std::string RtspReply::SessionId() const {
  const std::string session = Header("Session");
  return session.substr(0, session.find(';'));
}

RtspWireClient::RtspWireClient(uint16_t port) : m_fd(ConnectLoopback(port)) {}

RtspWireClient::~RtspWireClient() {
  if (m_fd >= 0) close(m_fd);
}

RtspReply RtspWireClient::Request(const std::string& method, const std::string& uri,
                                  const std::string& extraHeaders, int timeoutMs) {
  const std::string request = method + " " + uri +
                              " RTSP/1.0\r\nCSeq: " + std::to_string(++m_cseq) + "\r\n" +
                              extraHeaders + "\r\n";
  if (!SendRaw(request)) return {};
  return ReadReply(timeoutMs);
}

bool RtspWireClient::SendRaw(const std::string& bytes) { return m_fd >= 0 && SendAll(m_fd, bytes); }

bool RtspWireClient::SendInterleaved(int channel, const std::string& packet) {
  std::string frame = "$";
  frame += static_cast<char>(channel);
  frame += static_cast<char>((packet.size() >> 8) & 0xff);
  frame += static_cast<char>(packet.size() & 0xff);
  return SendRaw(frame + packet);
}

RtspReply RtspWireClient::ReadReply(int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  RtspReply reply;
  for (;;) {
    while (!m_pending.empty() && m_pending[0] == '$' && m_pending.size() >= 4) {
      const size_t length =
          (static_cast<uint8_t>(m_pending[2]) << 8) | static_cast<uint8_t>(m_pending[3]);
      if (m_pending.size() < 4 + length) break;
      m_pending.erase(0, 4 + length);
    }
    const size_t headEnd = m_pending.find("\r\n\r\n");
    if (headEnd != std::string::npos && m_pending[0] != '$') {
      reply.head = m_pending.substr(0, headEnd);
      const std::string length = reply.Header("Content-Length");
      const size_t bodySize = length.empty() ? 0 : std::stoul(length);
      if (m_pending.size() >= headEnd + 4 + bodySize) {
        reply.body = m_pending.substr(headEnd + 4, bodySize);
        m_pending.erase(0, headEnd + 4 + bodySize);
        const size_t space = reply.head.find(' ');
        reply.status = space == std::string::npos ? 0 : std::atoi(reply.head.c_str() + space + 1);
        return reply;
      }
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          end - std::chrono::steady_clock::now())
                          .count();
    pollfd wait{m_fd, POLLIN, 0};
    if (m_fd < 0 || left <= 0 || poll(&wait, 1, static_cast<int>(left)) <= 0) return {};
    char buffer[16384];
    const ssize_t n = recv(m_fd, buffer, sizeof buffer, 0);
    if (n <= 0) return {};
    m_pending.append(buffer, static_cast<size_t>(n));
  }
}

std::string RtpPacket(int payloadType, uint16_t sequence, uint32_t timestamp, uint32_t ssrc,
                      const std::string& payload) {
  std::string packet(12, '\0');
  packet[0] = static_cast<char>(0x80);
  packet[1] = static_cast<char>(payloadType & 0x7f);
  packet[2] = static_cast<char>(sequence >> 8);
  packet[3] = static_cast<char>(sequence & 0xff);
  for (int i = 0; i < 4; ++i) {
    packet[4 + static_cast<size_t>(i)] = static_cast<char>((timestamp >> (24 - 8 * i)) & 0xff);
    packet[8 + static_cast<size_t>(i)] = static_cast<char>((ssrc >> (24 - 8 * i)) & 0xff);
  }
  return packet + payload;
}

std::string AnswerChallenge(const std::string& challenge, const std::string& user,
                            const std::string& password, const std::string& method,
                            const std::string& uri) {
  if (challenge.rfind("Basic", 0) == 0)
    return "Basic " + QByteArray::fromStdString(user + ":" + password).toBase64().toStdString();
  const std::string realm = Field(challenge, "realm");
  const std::string nonce = Field(challenge, "nonce");
  const std::string cnonce = "0a4f113b";
  const std::string nc = "00000001";
  const std::string ha1 = Md5(user + ":" + realm + ":" + password);
  const std::string ha2 = Md5(method + ":" + uri);
  const std::string response = Md5(ha1 + ":" + nonce + ":" + nc + ":" + cnonce + ":auth:" + ha2);
  return "Digest username=\"" + user + "\", realm=\"" + realm + "\", nonce=\"" + nonce +
         "\", uri=\"" + uri + "\", response=\"" + response + "\", qop=auth, nc=" + nc +
         ", cnonce=\"" + cnonce + "\", opaque=\"" + Field(challenge, "opaque") + "\"";
}

}  // namespace sonvelle::test
