// SPDX-License-Identifier: MIT
#include "tests/schedule/ScheduleFolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <cstdlib>

namespace sonvelle::test {

// The environment belongs to the whole process, so it is set before a test body makes its first
// schedule call. If the temporary folder could not be made, the failed assertion keeps gtest from
// running the body.
void ScheduleFolder::SetUp() {
  ASSERT_TRUE(m_dir.isValid());
  setenv("XDG_CONFIG_HOME", qPrintable(m_dir.path() + QStringLiteral("/config")), 1);
  // A systemctl that cannot start unless a test supplies one: never the real manager.
  setenv("SONVELLE_SYSTEMCTL", qPrintable(m_dir.path() + QStringLiteral("/no-systemctl")), 1);
}

void ScheduleFolder::TearDown() {
  unsetenv("XDG_CONFIG_HOME");
  unsetenv("SONVELLE_SYSTEMCTL");
}

// May be called again within a test: the script is replaced, while the log keeps growing.
void ScheduleFolder::UseSystemctl(const FakeSystemctl& fake) {
  const QString script = m_dir.path() + QStringLiteral("/systemctl");
  const QString log = m_dir.path() + QStringLiteral("/systemctl.log");
  QFile file(script);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // The command is in $2 because "--user" comes first. Commands without a branch, such as
  // daemon-reload and disable, succeed silently. The show answer is used as printf's format inside
  // single quotes, so it must hold no percent sign or single quote.
  file.write(QStringLiteral("#!/bin/sh\n"
                            "line=\n"
                            "for a in \"$@\"; do line=\"$line[$a]\"; done\n"
                            "printf '%s\\n' \"$line\" >> '%1'\n"
                            "case \"$2\" in\n"
                            "  is-system-running) echo '%2'; [ '%2' = running ]; exit $? ;;\n"
                            "  enable) echo 'enable refused' >&2; exit %3 ;;\n"
                            "  show) printf '%4' ;;\n"
                            "esac\n")
                 .arg(log, fake.state)
                 .arg(fake.enableStatus)
                 .arg(fake.showAnswer)
                 .toUtf8());
  // Closed before use, so that the buffered text is in the file when the script is started.
  file.close();
  ASSERT_TRUE(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
  setenv("SONVELLE_SYSTEMCTL", qPrintable(script), 1);
}

// Without a log FileBytes gives nothing and the list is empty, so "never called" and "no script
// written" look the same.
QStringList ScheduleFolder::SystemctlCalls() const {
  const QString text =
      QString::fromUtf8(FileBytes(m_dir.path() + QStringLiteral("/systemctl.log")));
  return text.split(u'\n', Qt::SkipEmptyParts);
}

QString ScheduleFolder::UnitFolder() const {
  return m_dir.path() + QStringLiteral("/config/systemd/user");
}

QStringList ScheduleFolder::UnitEntries() const {
  QStringList entries;
  // QDir::System is needed to see links whose target does not exist, such as those a test puts in
  // the wants folder.
  QDirIterator it(UnitFolder(),
                  QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) entries.append(QDir(UnitFolder()).relativeFilePath(it.next()));
  entries.sort();
  return entries;
}

// AddSchedule refuses a program that is missing or not executable; the fallback lets these tests
// run without the built CLI.
QString ScheduleFolder::CliProgram() const {
  const QString built = QStringLiteral(SONVELLE_TEST_BIN_DIR "/sonvelle-cli");
  return QFileInfo(built).isExecutable() ? built : QStringLiteral("/bin/true");
}

schedule::Schedule PlaySchedule(const QString& name, const QString& calendar) {
  return {name,
          calendar,
          {QStringLiteral("--camera"), QStringLiteral("name:Front door"), QStringLiteral("--group"),
           QStringLiteral("Hall")},
          schedule::PlayAction{2, 30},
          schedule::kDefaultCatchUpSeconds,
          {}};
}

schedule::Schedule AnnounceSchedule(const QString& name, const QString& text) {
  return {name,
          QStringLiteral("Mon..Fri 07:30"),
          {QStringLiteral("--camera"), QStringLiteral("192.168.1.20:8080")},
          schedule::AnnounceAction{text, QStringLiteral("en-us"), true, 2, 5},
          schedule::kDefaultCatchUpSeconds,
          {}};
}

// A file that cannot be opened gives the same empty result as an empty one.
QByteArray FileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace sonvelle::test
