// SPDX-License-Identifier: MIT
#include "finder/LoginCheck.h"

#include <curl/curl.h>

#include <mutex>

#include "platform/curl_memory.h"

namespace pelq {
namespace {

// Tests a login with one blocking HTTP request and reduces the outcome to three results. A
// transfer that fails in libcurl counts as no answer; otherwise status 200 alone means accepted.
// The body callback reports all bytes as taken, because libcurl treats a smaller count as a write
// error and would fail the transfer.
size_t DiscardBody(char*, size_t size, size_t count, void*) { return size * count; }

}  // namespace

LoginResult CheckCameraLogin(const std::string& ip, uint16_t port, const std::string& user,
                             const std::string& password) {
  // The global setup has to run once, before the first handle, even when two threads check logins
  // at the same time.
  static std::once_flag curlReady;
  std::call_once(curlReady, [] { platform::curlmem::GlobalInitWiping(CURL_GLOBAL_DEFAULT); });
  CURL* curl = curl_easy_init();
  if (curl == nullptr) return kLoginNoAnswer;
  const std::string url = "http://" + ip + ":" + std::to_string(port) + "/login.cgi";
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http");
  curl_easy_setopt(curl, CURLOPT_PROXY, "");  // cameras are on the LAN; ignore proxy variables
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
  curl_easy_setopt(curl, CURLOPT_USERNAME, user.c_str());
  curl_easy_setopt(curl, CURLOPT_PASSWORD, password.c_str());
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, kLoginConnectLimitMs);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, kLoginTotalLimitMs);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, DiscardBody);
  const CURLcode code = curl_easy_perform(curl);
  long status = 0;
  // Read before the cleanup frees the handle. Redirects are not followed, so a 302 counts as
  // refused.
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_cleanup(curl);
  if (code != CURLE_OK) return kLoginNoAnswer;
  return status == 200 ? kLoginAccepted : kLoginRefused;
}

}  // namespace pelq
