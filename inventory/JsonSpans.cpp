// SPDX-License-Identifier: MIT
#include "inventory/JsonSpans.h"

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

}  // namespace inventory
