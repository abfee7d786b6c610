// SPDX-License-Identifier: MIT
#pragma once
// The option groups several commands list in their descriptors, each option once: the camera
// and connection options of the commands that reach cameras, their many-cameras options, the
// sound preparation options of prepare and announce, and --help.
#include "cli/options/OptionTable.h"

// One camera, as every command that reaches cameras takes it.
inline constexpr OptionRow kCameraOption[] = {
    {OptionId::Camera, "--camera", nullptr, "HOST[:PORT]", HelpSection::Options,
     "the camera: an IPv4 address or a host name; the port defaults to 80", OptionRow::kOption},
};

// How each request reaches its camera: the time limit and the proxy.
inline constexpr OptionRow kConnectionOptions[] = {
    {OptionId::TimeLimit, "--time-limit", nullptr, "S", HelpSection::Options,
     "give up a request after S seconds, from 1 to {time-limit-max} (default "
     "{time-limit-default}); the limit\ncovers the whole request, the answer's body included",
     OptionRow::kOption},
    {OptionId::Proxy, "--proxy", nullptr, "HOST[:PORT]", HelpSection::Options,
     "send the requests through this HTTP proxy (port {proxy-port} when none is given);\n"
     "a proxy with credentials (USER:PASSWORD@HOST) is refused",
     OptionRow::kOption},
    {OptionId::Proxy, "--proxy", nullptr, "env", HelpSection::Options,
     "use the proxy named by http_proxy (or HTTP_PROXY), and connect directly to the\n"
     "hosts of no_proxy (or NO_PROXY): names, domains (.example.org), addresses and\n"
     "ranges of /8, /16, /24 or /32. The environment is read only when asked this way",
     OptionRow::kHelpOnly},
    {OptionId::ProxyBypass, "--proxy-bypass", nullptr, "LIST", HelpSection::Options,
     "connect directly, not through the proxy, to a camera whose host matches a pattern\n"
     "of LIST: patterns separated by ';', '*' standing for any text (10.*;cam.local);\n"
     "repeatable. Names are compared as written, not resolved",
     OptionRow::kOption},
    {OptionId::BypassLocal, "--bypass-local", nullptr, nullptr, HelpSection::Options,
     "connect directly to a camera whose IPv4 address lies in the subnet of one of this\n"
     "machine's network interfaces, loopback included (a host name never does: name the\n"
     "camera by address, or put its name in --proxy-bypass)",
     OptionRow::kOption},
};

// Many cameras at once; their help is its own section.
inline constexpr OptionRow kFleetOptions[] = {
    {OptionId::Camera, "--camera", nullptr, "HOST[:PORT]", HelpSection::Fleet,
     "given again, adds a camera (one named twice is served once)", OptionRow::kHelpOnly},
    {OptionId::Camera, "--camera", nullptr, "name:N|mac:M", HelpSection::Fleet,
     "adds the inventory's camera of that name or MAC (see\n"
     "'sonvelle-cli cameras'); one that does not answer at its stored\n"
     "address is looked for by a search and served where it is found",
     OptionRow::kHelpOnly},
    {OptionId::Group, "--group", nullptr, "NAME", HelpSection::Fleet,
     "adds the inventory's cameras of group NAME; repeatable", OptionRow::kOption},
    {OptionId::Retry, "--retry", nullptr, "REPORT", HelpSection::Fleet,
     "adds the cameras whose rows failed in REPORT (the lines that\n"
     "--json printed): serves again only the failed ones",
     OptionRow::kOption},
    {OptionId::Cameras, "--cameras", nullptr, "FILE", HelpSection::Fleet,
     "adds the cameras of FILE: one HOST[:PORT] a line, '#' starts a\n"
     "comment, blank lines are skipped; FILE '-' is standard input;\n"
     "a line may also be name:N, mac:M or group:NAME",
     OptionRow::kOption},
    {OptionId::AllCameras, "--all", nullptr, nullptr, HelpSection::Fleet,
     "searches first, as 'sonvelle-cli discover' does, and adds every\n"
     "camera of the accepted vendor and models that answers",
     OptionRow::kOption},
    {OptionId::AnyModel, "--any-model", nullptr, nullptr, HelpSection::Fleet,
     "with --all: every camera that answers, whatever its model", OptionRow::kOption},
    {OptionId::Jobs, "--jobs", nullptr, "N", HelpSection::Fleet,
     "cameras served at a time, 1-{jobs-max} (default {jobs-default})", OptionRow::kOption},
    {OptionId::Json, "--json", nullptr, nullptr, HelpSection::Fleet,
     "one JSON object per camera and line on standard output, with the\n"
     "keys camera, slot, status, bytes, ms and error{json-list};\n"
     "name, mac and model too for a camera the inventory knows",
     OptionRow::kOption},
};

// The sound preparation options prepare and announce share (beside their own between them).
inline constexpr OptionRow kLoudnessOption[] = {
    {OptionId::Loudness, "--loudness", nullptr, "LUFS", HelpSection::Options,
     "the loudness to set, {loudness-min} to {loudness-max} LUFS (default {loudness-default})",
     OptionRow::kOption},
};

inline constexpr OptionRow kRateOption[] = {
    {OptionId::Rate, "--rate", nullptr, "HZ", HelpSection::Options,
     "the sample rate: {rates} (default {rate-default})", OptionRow::kOption},
};

// --help, and -h beside it in the help line or not.
inline constexpr OptionRow kHelpOption[] = {
    {OptionId::Help, "--help", "-h", nullptr, HelpSection::Options, "this text",
     OptionRow::kOption},
};

inline constexpr OptionRow kHelpOptionWithAlias[] = {
    {OptionId::Help, "--help", "-h", nullptr, HelpSection::Options, "this text",
     OptionRow::kAliasShown},
};
