// SPDX-License-Identifier: MIT
#pragma once
// Where the members of a JSON object and the elements of a JSON array lie in the text, so that
// an entry which does not read as a camera can be written back byte for byte. Only for text
// that the toolkit's JSON reader has already accepted.
#include <QByteArray>
#include <QString>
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

// The offset of the first backslash in a string of text whose escape JSON does not have
// ("\x41", "\u12"), or -1. The toolkit's reader takes such an escape as the bare letter, which
// would rewrite a name silently; this is asked before it reads.
qsizetype FirstBadEscape(const QByteArray& text);

// "line L: the text is not UTF-8 at byte N", N counted from the start of text; empty when
// it is UTF-8 throughout.
QString Utf8Problem(const QByteArray& text);
// Utf8Problem's, or "the escape '\x' at byte N is not JSON's", with the line of
// the byte; empty when text has neither.
QString JsonTextProblem(const QByteArray& text);

}  // namespace inventory
