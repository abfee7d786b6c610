// SPDX-License-Identifier: MIT
#include "schedule/ExecQuoting.h"

#include <optional>

namespace schedule {

namespace {

// Words of only these characters need no quotes; everything else is quoted, so that '%',
// '$', quotes, blanks, a lone ';' and backslashes never reach systemd bare.
bool IsBareChar(QChar c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
         QStringView(u"-_./:@+=,").contains(c);
}

// These characters part words only outside quotes; SplitWords uses the same test to skip gaps and
// to find where a word ends.
bool IsBlank(QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

// The escapes with a letter of their own; other controls are written as \xHH.
struct LetterEscape {
  // What follows the backslash in the written form.
  char16_t letter;
  // What the escape stands for once it is read.
  char16_t character;
};
// Read in both directions: Unescape looks up the letter, QuoteWord the character. The rows for a
// blank and a single quote serve reading only, since QuoteWord leaves both plain inside its double
// quotes.
constexpr LetterEscape kLetterEscapes[] = {
    {u'a', u'\a'}, {u'b', u'\b'},  {u'f', u'\f'}, {u'n', u'\n'},  {u'r', u'\r'}, {u't', u'\t'},
    {u'v', u'\v'}, {u'\\', u'\\'}, {u'"', u'"'},  {u'\'', u'\''}, {u's', u' '},
};

// Each digit is checked first because toUInt by itself would also take a sign, as in "+f". An
// empty view passes the loop, but toUInt then fails, so it gives nullopt too.
std::optional<uint> ParseHex(QStringView digits) {
  for (QChar c : digits) {
    if ((c < u'0' || c > u'9') && !QStringView(u"abcdefABCDEF").contains(c)) return std::nullopt;
  }
  bool ok = false;
  const uint value = digits.toUInt(&ok, 16);
  return ok ? std::optional<uint>(value) : std::nullopt;
}

// One C escape after a backslash at text[*at]; appends what it stands for. \xHH and octal
// name bytes, which are gathered so that escaped UTF-8 sequences decode as one character.
bool Unescape(const QString& text, qsizetype* at, QString* out, QByteArray* bytes) {
  // On entry *at is the index of the backslash. Success moves it just past the whole escape; a
  // refusal leaves it and both outputs unchanged.
  const qsizetype i = *at + 1;
  if (i >= text.size()) return false;
  const QChar c = text[i];
  for (const LetterEscape& escape : kLetterEscapes) {
    if (c == escape.letter) {
      // Gathered bytes come earlier in the word, so they are decoded before this character goes
      // in. In \xc3\xa9\n the two bytes become one 'é' ahead of the line feed.
      out->append(QString::fromUtf8(*bytes));
      bytes->clear();
      out->append(QChar(escape.character));
      *at = i + 1;
      return true;
    }
  }
  std::optional<uint> value;
  qsizetype length = 0;
  // At the end of the line mid() gives fewer digits than asked for, and ParseHex may still accept
  // them: a final \x4 yields 4. The size test further down refuses it.
  if (c == u'x') length = 2, value = ParseHex(QStringView(text).mid(i + 1, 2));
  if (c == u'u') length = 4, value = ParseHex(QStringView(text).mid(i + 1, 4));
  if (c == u'U') length = 8, value = ParseHex(QStringView(text).mid(i + 1, 8));
  if (c >= u'0' && c <= u'7') {
    bool ok = false;
    // The octal form has no prefix letter, so its three digits start at c itself and two remain
    // after it. \101 gives 65, 'A'; \400 would be 256, more than a byte, and is refused.
    const QStringView digits = QStringView(text).mid(i, 3);
    value = digits.size() == 3 ? std::optional<uint>(digits.toUInt(&ok, 8)) : std::nullopt;
    if (!ok || value > 0377u) return false;
    length = 2;
  }
  // Zero is refused in every numeric form, because a NUL would end the argument when the program
  // is started.
  if (!value || *value == 0 || QStringView(text).mid(i + 1, length).size() != length) return false;
  if (c == u'x' || (c >= u'0' && c <= u'7')) {
    // The byte is only stored here: it may be part of a longer UTF-8 sequence, which is decoded
    // when the caller or a later escape flushes it.
    bytes->append(char(*value));
  } else {
    if (*value > 0x10FFFF || (*value >= 0xD800 && *value <= 0xDFFF)) return false;
    out->append(QString::fromUtf8(*bytes));
    bytes->clear();
    const char32_t code = *value;
    out->append(QString::fromUcs4(&code, 1));
  }
  *at = i + 1 + length;
  return true;
}

// After unquoting systemd reads specifiers, then (when the command runs) variables; this
// writer doubles both signs, so any other use of them was not written here. Environment=
// values take specifiers only: their '$' is plain.
bool UndoDoubling(const QString& word, bool dollars, QString* out, QString* error) {
  out->clear();
  for (qsizetype i = 0; i < word.size(); ++i) {
    const QChar c = word[i];
    if (c == u'%' || (dollars && c == u'$')) {
      // Signs are taken in pairs from the left: "50%%" gives "50%", while in "%%%" the third has
      // no partner and the word is refused.
      if (i + 1 < word.size() && word[i + 1] == c) {
        out->append(c);
        ++i;
        continue;
      }
      *error = QStringLiteral("the word '%1' uses a %2 that this program does not write")
                   .arg(word, c == u'%' ? QStringLiteral("specifier") : QStringLiteral("variable"));
      return false;
    }
    out->append(c);
  }
  return true;
}

// The reverse of SplitWords for one word. With dollars set, the word 50% $5 becomes "50%% $$5";
// without it, "50%% $5".
QString QuoteWord(const QString& word, bool dollars) {
  // An empty word must be written as "", or it would vanish between the blanks and shift the
  // arguments after it.
  bool bare = !word.isEmpty();
  for (QChar c : word) bare = bare && IsBareChar(c);
  if (bare) return word;
  QString quoted = QStringLiteral("\"");
  for (QChar c : word) {
    bool lettered = false;
    for (const LetterEscape& escape : kLetterEscapes) {
      // A blank and a single quote mean themselves inside double quotes, so they need no escape.
      if (c == escape.character && c != u' ' && c != u'\'') {
        quoted += u'\\';
        quoted += QChar(escape.letter);
        lettered = true;
      }
    }
    if (lettered) continue;
    if (c == u'%' || (dollars && c == u'$')) {
      quoted += c;
      quoted += c;
    } else if (c.unicode() < 0x20 || c.unicode() == 0x7F) {
      // Padded to two digits because Unescape reads exactly two after \x: the character 1 is
      // written \x01.
      quoted += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QChar(u'0'));
    } else {
      quoted += c;
    }
  }
  quoted += u'"';
  return quoted;
}

// An empty or blank line succeeds with no words. On a refusal the words read before the fault stay
// in the list, so callers must go by the result.
bool SplitWords(const QString& line, bool dollars, QStringList* words, QString* error) {
  words->clear();
  qsizetype i = 0;
  while (true) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    if (i >= line.size()) return true;
    // Tested only where a word starts, so a;b is one word. A ';' argument written by QuoteWord
    // arrives as ";" in quotes and does not match here.
    if (line[i] == u';' && (i + 1 == line.size() || IsBlank(line[i + 1]))) {
      *error = QStringLiteral("the line holds more than one command");
      return false;
    }
    // systemd reads a lone "\\;" as a ';' word rather than an escape.
    if (QStringView(line).mid(i, 2) == u"\\;" && (i + 2 == line.size() || IsBlank(line[i + 2]))) {
      words->append(QStringLiteral(";"));
      i += 2;
      continue;
    }
    QString word;
    QByteArray bytes;
    // Null while outside quotes, otherwise the sign that has to close them.
    QChar quote;
    while (i < line.size() && (!quote.isNull() || !IsBlank(line[i]))) {
      const QChar c = line[i];
      if (c == u'\\') {
        // Escapes are handled before quotes, so \" neither opens nor closes anything. Unescape has
        // already moved i, hence the continue past the ++i below.
        if (!Unescape(line, &i, &word, &bytes)) {
          *error = QStringLiteral("the line holds an escape that this program does not write");
          return false;
        }
        continue;
      }
      // A plain character ends any run of escaped bytes; decoding them first keeps the word's
      // order.
      word.append(QString::fromUtf8(bytes));
      bytes.clear();
      // Quotes may open in the middle of a word: a"b c"d is the single word ab cd. Inside one kind
      // of quote the other kind is an ordinary character.
      if (quote.isNull() && (c == u'"' || c == u'\'')) {
        quote = c;
      } else if (c == quote) {
        quote = QChar();
      } else {
        word.append(c);
      }
      ++i;
    }
    word.append(QString::fromUtf8(bytes));
    if (!quote.isNull()) {
      *error = QStringLiteral("the line has a quote that is not closed");
      return false;
    }
    QString plain;
    // Doubling is undone on the finished word, after escapes and quotes, so \x25\x25 counts as
    // "%%" just as the plain signs do.
    if (!UndoDoubling(word, dollars, &plain, error)) return false;
    words->append(plain);
  }
}

}  // namespace

// Command lines expand variables, so '$' is doubled here and SplitExecWords must pass the same
// flag to get the word back.
QString QuoteExecWord(const QString& word) { return QuoteWord(word, true); }

// An empty list gives an empty line, which SplitExecWords reads back as no words.
QString JoinExecWords(const QStringList& words) {
  QStringList quoted;
  for (const QString& word : words) quoted.append(QuoteExecWord(word));
  return quoted.join(u' ');
}

bool SplitExecWords(const QString& line, QStringList* words, QString* error) {
  return SplitWords(line, true, words, error);
}

// The whole NAME=VALUE is quoted as one word, with the quotes around the name too: A=x y becomes
// "A=x y".
QString QuoteEnvironmentWord(const QString& assignment) { return QuoteWord(assignment, false); }

bool SplitEnvironmentWords(const QString& line, QStringList* words, QString* error) {
  return SplitWords(line, false, words, error);
}

}  // namespace schedule
