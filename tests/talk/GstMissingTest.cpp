// SPDX-License-Identifier: MIT
// What a user is told when a part of GStreamer is not installed or no sound server answers:
// each case in a fresh process that sees only some of the installed plugins.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "talk/MicSource.h"
#include "talk/TalkEncoder.h"

namespace sonvelle::test {
namespace {

// Before GStreamer starts in this process: only these plugins, from a folder of links, and
// no sound server at any address.
void SeeOnlyPlugins(const std::vector<std::string>& plugins) {
  // The process id keeps the links and the registry of one child process apart from those of
  // another, which sees a different set of plugins.
  const std::string folder = ::testing::TempDir() + "gst-plugins-" + std::to_string(getpid());
  std::filesystem::create_directories(folder);
  for (const std::string& plugin : plugins) {
    const std::string link = folder + "/libgst" + plugin + ".so";
    // Process ids come round again, and create_symlink fails on a name that exists. Removing a
    // link that is not there is no error.
    std::filesystem::remove(link);
    std::filesystem::create_symlink(
        std::string(SONVELLE_GST_PLUGINS_DIR) + "/libgst" + plugin + ".so", link);
  }
  // Setting this replaces the default system folder, and the empty value on the next line drops
  // folders inherited from the environment, so the links are all that is searched.
  setenv("GST_PLUGIN_SYSTEM_PATH_1_0", folder.c_str(), 1);
  setenv("GST_PLUGIN_PATH_1_0", "", 1);
  // A registry of its own, since the user's cached one lists the full set of plugins and would
  // otherwise be rewritten with this short one.
  setenv("GST_REGISTRY_1_0", (folder + "/registry.bin").c_str(), 1);
  setenv("PULSE_SERVER", "unix:/nonexistent/pulse", 1);
  setenv("PIPEWIRE_REMOTE", "/nonexistent/pipewire", 1);
  // A pipeline inherited from the environment would take the microphone's place and hide the
  // missing sound server.
  unsetenv(talk::kMicPipelineVariable);
}

// What both tests start from; each case adds its own, so that the element named in the error is
// missing for the reason the case is about.
const std::vector<std::string> kBasePlugins = {"app", "coreelements", "audioconvert",
                                               "audioresample"};

// Each case leaves out one more thing: AAC has the RTP plugin but no encoder, PCMA has its encoder
// but no payloader, and PCMU has neither, where the encoder is the one reported.
TEST(GstMissingDeathTest, AnEncoderWithoutItsPluginNamesThePackageToInstall) {
  // This style runs the binary again for the child instead of only forking, so the environment is
  // set before GStreamer has started there.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The error is a regular expression matched against the child's standard error, hence the
  // escaped parentheses.
  const struct {
    talk::Codec codec;
    std::vector<std::string> plugins;
    const char* error;
  } cases[] = {
      {talk::Codec::Aac,
       {"rtp"},
       "no GStreamer element voaacenc \\(install gstreamer1.0-plugins-bad\\)"},
      {talk::Codec::Pcma,
       {"alaw"},
       "no GStreamer element rtppcmapay \\(install gstreamer1.0-plugins-good\\)"},
      {talk::Codec::Pcmu,
       {},
       "no GStreamer element mulawenc \\(install gstreamer1.0-plugins-good\\)"},
  };
  for (const auto& c : cases) {
    // The child exits with 0 only when Start failed, so an encoder that starts after all fails the
    // case, whatever it printed.
    EXPECT_EXIT(
        {
          std::vector<std::string> plugins = kBasePlugins;
          plugins.insert(plugins.end(), c.plugins.begin(), c.plugins.end());
          SeeOnlyPlugins(plugins);
          talk::TalkFormat format;
          format.codec = c.codec;
          format.rate = c.codec == talk::Codec::Aac ? 16000 : 8000;
          talk::TalkEncoder encoder;
          const bool started = encoder.Start(format, 16000, 1);
          std::fprintf(stderr, "%s\n", encoder.Error().c_str());
          std::exit(started ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), c.error);
  }
}

// All three sound plugins are present here, so the failure comes from the unreachable servers and
// not from a missing element. The pattern wants a reason from each source, in the order they are
// named.
TEST(GstMissingDeathTest, NoSoundServerForTheMicrophoneIsSaidSo) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::vector<std::string> plugins = kBasePlugins;
        plugins.insert(plugins.end(), {"pipewire", "pulseaudio", "autodetect"});
        SeeOnlyPlugins(plugins);
        talk::MicSource mic;
        const bool opened = mic.Open();
        std::fprintf(stderr, "%s\n", mic.Error().c_str());
        std::exit(opened ? 1 : 0);
      },
      ::testing::ExitedWithCode(0),
      "no sound server is reachable for the microphone \\(PipeWire or PulseAudio\\): "
      "pipewiresrc: .*; pulsesrc: .*; autoaudiosrc: ");
}

}  // namespace
}  // namespace sonvelle::test
