// SPDX-License-Identifier: MIT
#pragma once
// The encoded file decoded back and measured while it is written, instead of after: the
// encoder's frames go to the decoder as they come. What it reads is what DecodeAndMeasure
// reads from the finished file, sample for sample: the encoder's place holder for its Info
// frame (a first frame of zeros) is passed over, and its delay and padding are taken off as
// the Info frame tells a gapless decoder to. Without an Info frame a decoder takes every
// sample, and so does this check.
#include <cstdint>
#include <string>
#include <vector>

#include "audio/DecodedMeters.h"
#include "audio/Mp3Check.h"

struct mpg123_handle_struct;

namespace audio {

class StreamCheck {
 public:
  StreamCheck(int channels, int rate);
  StreamCheck(const StreamCheck&) = delete;
  StreamCheck& operator=(const StreamCheck&) = delete;
  ~StreamCheck();

  // encoderDelay: the samples the encoder puts before the sound.
  void Start(int encoderDelay);
  // The encoder's output after the tag, in any pieces. False once the stream cannot be read.
  bool Feed(const uint8_t* bytes, size_t length);
  // encoderPadding: the samples the encoder put after the sound; infoWritten: whether an Info
  // frame replaced the place holder. Not ok when the stream could not be read, or the Info
  // frame came otherwise than the first frame foretold: the file must then be decoded.
  DecodedSound Finish(int encoderPadding, bool infoWritten);

 private:
  bool Fail(const std::string& error);
  bool Decode();
  void Release(int64_t keep);

  mpg123_handle_struct* m_handle = nullptr;
  DecodedMeters m_meters;
  DecodedSound m_sound;
  int m_channels, m_rate;
  bool FeedDecoder(const uint8_t* bytes, size_t length);

  std::vector<uint8_t> m_first;  // the first frame, until it is whole
  int64_t m_firstBytes = 0;      // its length once its header is in
  bool m_firstSeen = false;
  bool m_placeHolder = false;  // it held nothing but zeros: an Info frame will replace it
  int64_t m_delayFrames = 0;   // the encoder's and the decoder's delay together
  int64_t m_skipFrames = 0;    // decoded frames still to drop at the start
  std::vector<float> m_held;   // the newest decoded frames, which may be padding
  std::vector<float> m_buffer;
};

}  // namespace audio
