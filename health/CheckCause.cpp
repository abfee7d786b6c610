// SPDX-License-Identifier: MIT
#include "health/CheckCause.h"

#include "http/HttpRequest.h"

namespace health {

namespace {

// Turns the outcome of one camera's list request into a health result: good, failed with a short
// cause, or nothing when the row must not count. CheckOf settles how the request ended, then its
// cause, and falls back to the status number when no case names the cause. StatusCause words a
// status for both paths, so 403 reads "wrong credentials" and 500 reads "status 500".
QString StatusCause(int32_t status) {
  // The camera wants other credentials than it was given (or any at all).
  if (status == 401 || status == 403) return QStringLiteral("wrong credentials");
  return QStringLiteral("status %1").arg(status);
}

}  // namespace

std::optional<CheckResult> CheckOf(const CameraOutcome& outcome) {
  using End = CameraOutcome::End;
  using http::RequestCause;
  if (outcome.end == End::Succeeded) return CheckResult{true, {}};
  // An empty result is not a failure: the monitor skips such a row, so a cancelled request leaves
  // the camera's failure count alone.
  if (outcome.end != End::Failed || outcome.cause == RequestCause::Cancelled) return std::nullopt;
  switch (outcome.cause) {
    case RequestCause::Refused: return CheckResult{false, QStringLiteral("refused")};
    case RequestCause::NoAnswer: return CheckResult{false, QStringLiteral("no answer")};
    case RequestCause::Dropped: return CheckResult{false, QStringLiteral("dropped")};
    case RequestCause::NameNotResolved:
      return CheckResult{false, QStringLiteral("name not resolved")};
    case RequestCause::BadUrl: return CheckResult{false, QStringLiteral("bad address")};
    case RequestCause::NotHttp: return CheckResult{false, QStringLiteral("not HTTP")};
    case RequestCause::CutShort: return CheckResult{false, QStringLiteral("cut short")};
    case RequestCause::TooLarge: return CheckResult{false, QStringLiteral("answer too large")};
    case RequestCause::Status: return CheckResult{false, StatusCause(outcome.status)};
    default: break;
  }
  // The named constants are tested first so that they get words instead of a bare number.
  switch (outcome.status) {
    case http::kStatusTimeLimit: return CheckResult{false, QStringLiteral("no answer")};
    case http::kStatusSendFailed: return CheckResult{false, QStringLiteral("no connection")};
    case http::kStatusBadUrl: return CheckResult{false, QStringLiteral("bad address")};
    default: return CheckResult{false, StatusCause(outcome.status)};
  }
}

}  // namespace health
