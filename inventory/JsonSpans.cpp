// SPDX-License-Identifier: MIT
#include "inventory/JsonSpans.h"

#include "res/TextRules.h"

namespace inventory {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

qsizetype SkipSpace(const QByteArray& text, qsizetype pos) {
  while (pos < text.size() && IsSpace(text[pos])) ++pos;
  return pos;
}

// pos is at the opening quote; returns one past the closing one.
qsizetype SkipString(const QByteArray& text, qsizetype pos) {
  for (++pos; pos < text.size(); ++pos) {
    if (text[pos] == '\\')
      ++pos;
    else if (text[pos] == '"')
      return pos + 1;
  }
  return text.size();
}

// One value from pos (no leading space); returns one past its end. Nesting is counted, not
// recursed into, so a deep file costs no stack.
qsizetype SkipValue(const QByteArray& text, qsizetype pos) {
  if (pos >= text.size()) return pos;
  const char first = text[pos];
  if (first == '"') return SkipString(text, pos);
  if (first != '{' && first != '[') {
    while (pos < text.size() && !IsSpace(text[pos]) && text[pos] != ',' && text[pos] != ']' &&
           text[pos] != '}')
      ++pos;
    return pos;
  }
  int depth = 0;
  while (pos < text.size()) {
    const char c = text[pos];
    if (c == '"') {
      pos = SkipString(text, pos);
      continue;
    }
    if (c == '{' || c == '[') ++depth;
    if (c == '}' || c == ']') --depth;
    ++pos;
    if (depth == 0) break;
  }
  return pos;
}

}  // namespace

std::vector<MemberSpan> ObjectMembers(const QByteArray& text) {
  std::vector<MemberSpan> members;
  qsizetype pos = SkipSpace(text, 0);
  if (pos >= text.size() || text[pos] != '{') return members;
  pos = SkipSpace(text, pos + 1);
  while (pos < text.size() && text[pos] == '"') {
    MemberSpan member;
    member.key = {pos, SkipString(text, pos)};
    pos = SkipSpace(text, member.key.end);
    if (pos >= text.size() || text[pos] != ':') break;
    pos = SkipSpace(text, pos + 1);
    member.value = {pos, SkipValue(text, pos)};
    members.push_back(member);
    pos = SkipSpace(text, member.value.end);
    if (pos >= text.size() || text[pos] != ',') break;
    pos = SkipSpace(text, pos + 1);
  }
  return members;
}

std::vector<Span> ArrayElements(const QByteArray& text, Span array) {
  std::vector<Span> elements;
  qsizetype pos = SkipSpace(text, array.begin);
  if (pos >= array.end || text[pos] != '[') return elements;
  pos = SkipSpace(text, pos + 1);
  while (pos < array.end && text[pos] != ']') {
    const Span element{pos, SkipValue(text, pos)};
    if (element.end <= element.begin) break;
    elements.push_back(element);
    pos = SkipSpace(text, element.end);
    if (pos >= array.end || text[pos] != ',') break;
    pos = SkipSpace(text, pos + 1);
  }
  return elements;
}

qsizetype FirstBadEscape(const QByteArray& text) {
  bool inString = false;
  for (qsizetype pos = 0; pos < text.size(); ++pos) {
    const char c = text[pos];
    if (!inString) {
      inString = c == '"';
      continue;
    }
    if (c == '"') {
      inString = false;
    } else if (c == '\\') {
      const char next = pos + 1 < text.size() ? text[pos + 1] : '\0';
      if (next == 'u') {
        for (qsizetype k = pos + 2; k < pos + 6; ++k) {
          const char h = k < text.size() ? text[k] : '\0';
          const bool hex =
              (h >= '0' && h <= '9') || (h >= 'a' && h <= 'f') || (h >= 'A' && h <= 'F');
          if (!hex) return pos;
        }
        pos += 5;
      } else if (next != '\0' &&
                 std::string_view("\"\\/bfnrt").find(next) != std::string_view::npos) {
        ++pos;
      } else {
        return pos;
      }
    }
  }
  return -1;
}

namespace {
qsizetype LineOf(const QByteArray& text, qsizetype offset) {
  return text.left(offset).count('\n') + 1;
}
}  // namespace

QString Utf8Problem(const QByteArray& text) {
  const size_t bad =
      textrules::FirstNonUtf8Byte(std::string_view(text.constData(), size_t(text.size())));
  if (bad == std::string_view::npos) return {};
  return QStringLiteral("line %1: %2")
      .arg(LineOf(text, qsizetype(bad)))
      .arg(QString::fromStdString(textrules::NotUtf8Problem("the text", bad)));
}

QString JsonTextProblem(const QByteArray& text) {
  const auto lineAt = [&](qsizetype offset) { return LineOf(text, offset); };
  if (QString problem = Utf8Problem(text); !problem.isEmpty()) return problem;
  if (const qsizetype escape = FirstBadEscape(text); escape >= 0) {
    return QStringLiteral(
               "line %1: the escape '%2' at byte %3 is not one JSON has (refused, "
               "not read as a letter)")
        .arg(lineAt(escape))
        .arg(QString::fromUtf8(text.mid(escape, 2)))
        .arg(escape);
  }
  return {};
}

}  // namespace inventory
