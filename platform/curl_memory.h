// SPDX-License-Identifier: MIT
#pragma once
// libcurl's memory, wiped before it is given back: the credentials libcurl copies
// (user name, password, the Basic header it builds, the request text it sends) would
// otherwise stay readable in freed heap blocks after the exchange. Plain C++, no Qt,
// so that the finder library can use it too.
#include <curl/curl.h>

namespace platform::curlmem {

// curl_global_init with the wiping allocator; once per process, before any other libcurl
// call. A process where libcurl was started before keeps that start (and its allocator).
CURLcode GlobalInitWiping(long flags);

}  // namespace platform::curlmem
