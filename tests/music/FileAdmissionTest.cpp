// SPDX-License-Identifier: MIT
// Music file admission: the size limit, the ID3 rule by model and firmware
// (read with "." as decimal point whatever the locale), and the verdicts.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <clocale>
#include <cstdlib>

#include "music/FileAdmission.h"
#include "tests/music/MusicFiles.h"

namespace {

// Checks which music files are admitted for upload, first through the rule that says when an ID3
// tag is demanded, then through whole verdicts on real files. One shared checker runs the rule
// table, once in the locale the test starts with and once under a comma locale, so both runs are
// held to the same expectations. The verdict tests write short files into a temporary folder,
// lengthen them where size matters, and compare both the verdict and its message. The last two
// tests take paths with no ordinary content behind them: a missing file and a named pipe.
struct RuleCase {
  const char* model;
  const char* firmware;
  bool applies;
};

// The rule holds up to and including 1.02 for the 410T and 1.04 for the 415T, compared as floats.
// "1.02000001" rounds to the same float as "1.02" and still falls under it, while "1.0200001"
// rounds to the next float up and does not. Only the leading number counts, so "1.02build7" reads
// as 1.02 and "1e1" as 10. The model must match exactly: another case, a trailing blank or a
// shortened name takes the rule away.
const RuleCase kRuleCases[] = {
    {"QVM-410T", "1.02", true},       {"QVM-410T", "1.03", false}, {"QVM-410T", "1.0200001", false},
    {"QVM-410T", "1.02000001", true}, {"QVM-410T", "1.01", true},  {"QVM-410T", "", true},
    {"QVM-410T", "V1.05", true},      {"QVM-410T", " 1.00", true}, {"QVM-410T", "1.02build7", true},
    {"QVM-410T", "+1.5e-1", true},    {"QVM-410T", "1e1", false},  {"QVM-410T", "-3", true},
    {"QVM-410T", "1,5", true},  // reads as 1 whatever the locale
    {"QVM-415T", "1.04", true},       {"QVM-415T", "1.05", false}, {"QVM-415T", "1.03", true},
    {"QVM-445T", "0.5", false},       {"QVM-445T", "", false},     {"qvm-410t", "1.00", false},
    {"QVM-410T ", "1.00", false},     {"QVM-41", "1.00", false},   {"", "1.00", false},
};

void CheckRules() {
  for (const RuleCase& c : kRuleCases) {
    // The expectation does not stop the loop, so one wrong row leaves the others checked. The
    // quotes in the message make a leading or trailing blank visible.
    EXPECT_EQ(Id3RuleApplies(QString::fromLatin1(c.model), QString::fromLatin1(c.firmware)),
              c.applies)
        << '"' << c.model << "\" firmware \"" << c.firmware << '"';
  }
  // Widening a float to double is exact, so these literals pin down the very float that was
  // chosen. The nearest float to 1.02 lies slightly below it, which a comparison made in double
  // would treat as a different number.
  EXPECT_EQ(double(FirmwareValue(QStringLiteral("1.02"))), 1.0199999809265137);
  EXPECT_EQ(double(FirmwareValue(QStringLiteral("1.04"))), 1.0399999618530273);
  EXPECT_EQ(double(FirmwareValue(QStringLiteral("1.0200001"))), 1.0200001001358032);
  // 2.5 is exact in binary, so here no rounding is involved.
  EXPECT_EQ(FirmwareValue(QStringLiteral("2.5")), 2.5f);
}

TEST(FileAdmissionTest, Id3RuleByModelAndFirmware) { CheckRules(); }

// A locale whose decimal point is ",", built for this test alone.
TEST(FileAdmissionTest, Id3RuleIsTheSameUnderACommaLocale) {
  QTemporaryDir dir;
  const QString localeDir = dir.path() + QStringLiteral("/de_DE.UTF-8");
  // The result is nonzero when the tool exits with an error and also when it cannot be started, so
  // both cases lead to the skip below.
  const int built = QProcess::execute(QStringLiteral("localedef"),
                                      {QStringLiteral("-i"), QStringLiteral("de_DE"),
                                       QStringLiteral("-f"), QStringLiteral("UTF-8"), localeDir});
  if (built != 0) GTEST_SKIP() << "localedef cannot build de_DE here";
  ::setenv("LOCPATH", dir.path().toLocal8Bit().constData(), 1);
  // LOCPATH has to be set before this call, because the C library looks there for the locale
  // directory just built.
  ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
  // Under a comma locale atof stops at the "." and returns 1. Without this proof the second run of
  // the rules could pass while still using a decimal point.
  ASSERT_EQ(std::atof("1.5"), 1.0) << "the comma locale is not in effect";
  CheckRules();
  // The locale belongs to the whole process, so it goes back to "C" for the tests that follow.
  std::setlocale(LC_ALL, "C");
  ::unsetenv("LOCPATH");
}

TEST(FileAdmissionTest, VerdictsBySizeAndContent) {
  MusicFiles files;
  // Starts like MPEG audio but carries no tag, so the rule alone decides whether it is admitted.
  const QByteArray mpegFrame("\xff\xfb\x90\x64", 4);
  struct Case {
    const char* what;
    QByteArray head;  // the first bytes
    qint64 size;      // grown sparse to this size when larger than head
    const char* model;
    const char* firmware;
    Admission verdict;
  };
  // Size is judged before content: "xyz" one byte over the limit is TooLarge even where the
  // missing tag would make it InvalidFormat. The limit itself is still allowed. The tag test is
  // case-sensitive and needs all three letters, so "id3" and the two-byte file are refused under
  // the rule.
  const Case cases[] = {
      {"exactly the limit", "abc", kMusicSizeLimit, "QVM-445T", "1.0", Admission::Admitted},
      {"one byte over", "ID3", kMusicSizeLimit + 1, "QVM-445T", "1.0", Admission::TooLarge},
      {"over and untagged under the rule", "xyz", kMusicSizeLimit + 1, "QVM-410T", "1.0",
       Admission::TooLarge},
      {"tag at the limit under the rule", "ID3", kMusicSizeLimit, "QVM-410T", "1.0",
       Admission::Admitted},
      {"tagged", "ID3\x03\x00", 5000, "QVM-410T", "1.02", Admission::Admitted},
      {"just the tag", "ID3", 3, "QVM-415T", "1.04", Admission::Admitted},
      {"lower-case tag", "id3\x03", 5000, "QVM-410T", "1.02", Admission::InvalidFormat},
      {"MPEG frame", mpegFrame, 5000, "QVM-415T", "1.00", Admission::InvalidFormat},
      {"two bytes", "ID", 2, "QVM-410T", "1.00", Admission::InvalidFormat},
      {"empty under the rule", "", 0, "QVM-410T", "1.00", Admission::InvalidFormat},
      {"empty without the rule", "", 0, "QVM-445T", "1.00", Admission::Admitted},
      {"untagged, newer firmware", mpegFrame, 5000, "QVM-410T", "1.03", Admission::Admitted},
      {"untagged, other model", mpegFrame, 5000, "QVM-445T", "0.1", Admission::Admitted},
      {"untagged, older firmware", mpegFrame, 5000, "QVM-410T", "1.02", Admission::InvalidFormat},
      {"untagged, 415 on newer firmware", mpegFrame, 5000, "QVM-415T", "1.05", Admission::Admitted},
      {"lower-case tag, lettered firmware", "id3", 4096, "QVM-415T", "V1.05",
       Admission::InvalidFormat},
      {"over, camera model unknown", "ID3", kMusicSizeLimit + 1, "", "", Admission::TooLarge},
      {"at the limit, camera model unknown", "x", kMusicSizeLimit, "", "", Admission::Admitted},
  };
  int n = 0;
  for (const Case& c : cases) {
    const QString path = files.Write(QStringLiteral("f%1.mp3").arg(n++), c.head);
    ASSERT_FALSE(path.isEmpty());
    // Only lengthens, and the added bytes read as zero. The "tagged" row relies on this: its
    // literal ends at the embedded zero when converted, so four bytes are written and the rest
    // come from here.
    if (c.size > c.head.size()) {
      ASSERT_TRUE(QFile::resize(path, c.size));
    }
    const AdmissionVerdict v =
        AdmitMusicFile(path, QString::fromLatin1(c.model), QString::fromLatin1(c.firmware));
    EXPECT_EQ(v.verdict, c.verdict) << c.what;
    // The expected text follows from the expected verdict, so each row checks that the two agree.
    const char* message = c.verdict == Admission::TooLarge
                              ? "This file is too large, please select other file"
                          : c.verdict == Admission::InvalidFormat
                              ? "This file format is invalid, please select other file"
                              : "";
    EXPECT_EQ(v.reason, QString::fromLatin1(message)) << c.what;
  }
}

TEST(FileAdmissionTest, AFileThatCannotBeOpenedIsAdmittedUntested) {
  MusicFiles files;
  // This model and firmware demand a tag, so a failed open treated as an empty file would give
  // InvalidFormat. Admitted shows that the content test was passed over.
  const AdmissionVerdict v = AdmitMusicFile(files.Folder() + QStringLiteral("/gone.mp3"),
                                            QStringLiteral("QVM-410T"), QStringLiteral("1.00"));
  EXPECT_EQ(v.verdict, Admission::Admitted);
  EXPECT_TRUE(v.reason.isEmpty());
}

// A pipe has no length and no head to test; what matters is that choosing one
// does not hold the caller until some writer appears.
TEST(FileAdmissionTest, ANamedPipeGetsAVerdictWithoutWaitingForAWriter) {
  MusicFiles files;
  const QString pipe = files.NamedPipe(QStringLiteral("pipe.mp3"));
  ASSERT_FALSE(pipe.isEmpty());
  struct Case {
    const char* model;
    Admission verdict;  // it reads as empty: refused only where the tag is demanded
  };
  for (const Case& c :
       {Case{"QVM-410T", Admission::InvalidFormat}, Case{"QVM-445T", Admission::Admitted}}) {
    AdmissionVerdict v;
    // The call fills v on another thread. The helper returns only after that call has ended, so v
    // can be read below without a lock.
    EXPECT_TRUE(EndsWithoutAWriter(pipe, [&] {
      v = AdmitMusicFile(pipe, QString::fromLatin1(c.model), QStringLiteral("1.00"));
    })) << c.model;
    EXPECT_EQ(v.verdict, c.verdict) << c.model;
  }
}

}  // namespace
