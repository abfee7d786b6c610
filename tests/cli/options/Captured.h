// SPDX-License-Identifier: MIT
#pragma once
// What a call printed on standard output and standard error, caught at the file descriptors
// so that fputs, fprintf and the helpers beneath them are all seen.
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <cstdio>
#include <functional>

struct CapturedRun {
  int exitCode = -1;
  QByteArray out;
  QByteArray err;
};

inline QByteArray ReadBack(FILE* file) {
  std::fflush(file);
  std::rewind(file);
  QByteArray text;
  char chunk[4096];
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
    text.append(chunk, qsizetype(n));
  return text;
}

inline CapturedRun Captured(const std::function<int()>& call) {
  CapturedRun run;
  FILE* out = std::tmpfile();
  FILE* err = std::tmpfile();
  if (out == nullptr || err == nullptr) return run;
  std::fflush(stdout);
  std::fflush(stderr);
  const int savedOut = ::dup(STDOUT_FILENO);
  const int savedErr = ::dup(STDERR_FILENO);
  ::dup2(::fileno(out), STDOUT_FILENO);
  ::dup2(::fileno(err), STDERR_FILENO);
  run.exitCode = call();
  std::fflush(stdout);
  std::fflush(stderr);
  ::dup2(savedOut, STDOUT_FILENO);
  ::dup2(savedErr, STDERR_FILENO);
  ::close(savedOut);
  ::close(savedErr);
  run.out = ReadBack(out);
  run.err = ReadBack(err);
  std::fclose(out);
  std::fclose(err);
  return run;
}

inline QByteArray SourceText(const QString& path) {
  QFile file(QStringLiteral(SONVELLE_TEST_SOURCE_DIR "/") + path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
