// SPDX-License-Identifier: MIT
#pragma once
// Where the members of a JSON object and the elements of a JSON array lie in the text, so that
// an entry which does not read as a camera can be written back byte for byte. Only for text
// that the toolkit's JSON reader has already accepted.
#include <QByteArray>
#include <vector>

namespace inventory {

struct Span {
  qsizetype begin = 0;
  qsizetype end = 0;  // one past the last byte
  QByteArray of(const QByteArray& text) const { return text.mid(begin, end - begin); }
};

struct MemberSpan {
  Span key;  // the key's literal, quotes included
  Span value;
};

// The members of the object that is the whole text.
std::vector<MemberSpan> ObjectMembers(const QByteArray& text);
// The elements of the array that lies in span.
std::vector<Span> ArrayElements(const QByteArray& text, Span array);

}  // namespace inventory
