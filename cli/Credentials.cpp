/*
 * Gets the password from the environment, or else from one line of standard input, with a
 * terminal's echo switched off while it is typed.
 */
#include "cli/Credentials.h"

#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/text.h"

bool ReadPassword(QString* password) {
  // A variable that is set but empty still wins, giving an empty password without a prompt.
  if (qEnvironmentVariableIsSet("SONVELLE_PASSWORD")) {
    *password = qEnvironmentVariable("SONVELLE_PASSWORD");
    return true;
  }
  const bool terminal = ::isatty(STDIN_FILENO) == 1;
  termios saved {};
  const bool quiet = terminal && ::tcgetattr(STDIN_FILENO, &saved) == 0;
  if (quiet) {
    std::fputs("password: ", stderr);
    termios noEcho = saved;
    noEcho.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &noEcho);
  }
  std::string line;
  bool gotLine = false;
  for (int c; (c = std::getchar()) != EOF;) {
    gotLine = true;
    if (c == '\n') break;
    line.push_back(static_cast<char>(c));
  }
  if (quiet) {
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    std::fputs("\n", stderr);
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  *password = platform::text::FromAnsi(line.data(), static_cast<qsizetype>(line.size()));
  // A bare newline counts as an empty password; only input that ends before its first byte fails.
  return gotLine;
}
