// SPDX-License-Identifier: MIT
#pragma once
// Whether a camera can take a music file: a size limit for every camera and,
// for older firmware of two models, an ID3 tag at the start of the file.
#include <QString>
#include <cstdint>
#include <span>

#include "res/Limits.h"

enum class Admission { Admitted, TooLarge, InvalidFormat };

struct AdmissionVerdict {
  Admission verdict = Admission::Admitted;
  QString reason;  // the message to show; empty when admitted
};

extern const char* const kTooLargeMessage;  // "This file is too large, please select other file"
extern const char* const
    kInvalidFormatMessage;  // "This file format is invalid, please select other file"

// A model whose firmware up to firmwareAtMost (inclusive) wants the ID3 tag.
struct Id3Row {
  const char* model;
  double firmwareAtMost;
};
// The rows of the tag rule, for texts that explain it.
std::span<const Id3Row> Id3Rows();

// The firmware text read as a leading decimal number (C-locale), stored single precision.
float FirmwareValue(const QString& firmware);
bool Id3RuleApplies(const QString& model, const QString& firmware);
// A file that cannot be opened is admitted untested; the upload reports it later.
AdmissionVerdict AdmitMusicFile(const QString& path, const QString& model, const QString& firmware);
