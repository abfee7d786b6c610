// SPDX-License-Identifier: MIT
// The registry store's text form: what is written and what counts as damaged.
#include <QSet>

#include "platform/registry_store.h"

namespace platform::registry::store {

namespace {

constexpr char kHeader[] = "SONVELLE-REGISTRY 1";
// As the required last line, this lets Parse tell a complete file from one cut short at a line
// boundary.
constexpr char kEnd[] = "end";
// Bytes of a name that stay as they are; everything else is escaped.
const QByteArray kKeepAsIs = "\\!\"#$&'()*+,-./:;<=>?@[]^_`{|}~";

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Space, percent and line feed are not in the kept set, so they become %20, %25 and %0A. That lets
// a record be split on plain spaces and line feeds: "Holder 1" is written as "Holder%201".
QByteArray Encode(const QString& text) { return text.toUtf8().toPercentEncoding(kKeepAsIs); }

bool Decode(const QByteArray& field, QString* out) {
  // The raw field is checked first because fromPercentEncoding does not report malformed escapes.
  // Two hex digits must follow a percent sign, so "%4" fails.
  for (qsizetype i = 0; i < field.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(field[i]);
    if (c <= ' ' || c >= 0x7F) return false;
    if (c == '%') {
      if (i + 2 >= field.size() || !IsHexDigit(field[i + 1]) || !IsHexDigit(field[i + 2]))
        return false;
      i += 2;
    }
  }
  const QByteArray bytes = QByteArray::fromPercentEncoding(field);
  const QString text = QString::fromUtf8(bytes);
  // fromUtf8 puts a replacement character in place of bad bytes, so a field such as %FF no longer
  // encodes back to the same bytes.
  if (text.toUtf8() != bytes) return false;  // not valid UTF-8
  *out = text;
  return true;
}

bool DecodeHex(const QByteArray& field, QByteArray* out) {
  if (field.size() % 2 != 0) return false;
  for (char c : field) {
    // fromHex skips characters that are not hex digits, so they are refused beforehand. Lower case
    // is what toHex writes; an empty field is valid and means empty data.
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  *out = QByteArray::fromHex(field);
  return true;
}

QString FoldedKey(const QString& keyPath, const QString& name) {
  // The NUL between the parts keeps path "a" with name "bc" apart from path "ab" with name "c".
  return keyPath.toCaseFolded() + QChar(0) + name.toCaseFolded();
}

}  // namespace

QString NormalisePath(const QString& path) {
  // Leading, trailing and doubled separators vanish, while letter case stays: "\A\\b\" becomes
  // "A\b".
  return path.split(u'\\', Qt::SkipEmptyParts).join(u'\\');
}

bool Store::HasKey(const QString& path) const {
  for (const QString& k : keys) {
    if (k.compare(path, Qt::CaseInsensitive) == 0) return true;
  }
  return false;
}

// Parents are listed before their children: "A\B\C" adds "A", "A\B" and "A\B\C" where missing. A
// key already present in another case keeps its spelling, and an empty path adds nothing.
bool Store::AddKey(const QString& path) {
  bool added = false;
  const QStringList parts = path.split(u'\\', Qt::SkipEmptyParts);
  QString prefix;
  for (const QString& part : parts) {
    prefix = prefix.isEmpty() ? part : prefix + u'\\' + part;
    if (!HasKey(prefix)) {
      keys.append(prefix);
      added = true;
    }
  }
  return added;
}

// The result is an index into values, good until an entry is removed; -1 means there is no match.
qsizetype Store::FindValue(const QString& keyPath, const QString& name) const {
  for (qsizetype i = 0; i < values.size(); ++i) {
    if (values[i].keyPath.compare(keyPath, Qt::CaseInsensitive) == 0 &&
        values[i].name.compare(name, Qt::CaseInsensitive) == 0)
      return i;
  }
  return -1;
}

QByteArray Serialize(const Store& store) {
  QByteArray text = QByteArray(kHeader) + '\n';
  for (const QString& k : store.keys) text += "key " + Encode(k) + '\n';
  for (const StoredValue& v : store.values) {
    // The separators are written even when a name or the data is empty, so the line still splits
    // into five fields.
    text += "value " + Encode(v.keyPath) + ' ' + Encode(v.name) + ' ' + QByteArray::number(v.type) +
            ' ' + v.data.toHex() + '\n';
  }
  text += QByteArray(kEnd) + '\n';
  return text;
}

// The records are gathered in a local store and handed over at the end, so a damaged text leaves
// *out unchanged.
bool Parse(const QByteArray& text, Store* out) {
  if (!text.endsWith('\n')) return false;
  QList<QByteArray> lines = text.split('\n');
  lines.removeLast();  // the empty piece after the final line feed
  if (lines.size() < 2 || lines.first() != kHeader || lines.last() != kEnd) return false;
  Store store;
  QSet<QString> seenKeys;
  QSet<QString> seenValues;
  for (qsizetype i = 1; i + 1 < lines.size(); ++i) {
    const QList<QByteArray> fields = lines[i].split(' ');
    if (fields.size() == 2 && fields[0] == "key") {
      QString path;
      if (!Decode(fields[1], &path) || path.isEmpty() || NormalisePath(path) != path) return false;
      // Lookups ignore case, so two keys differing just in case would be ambiguous and count as
      // damage.
      if (seenKeys.contains(path.toCaseFolded())) return false;
      seenKeys.insert(path.toCaseFolded());
      store.keys.append(path);
    } else if (fields.size() == 5 && fields[0] == "value") {
      StoredValue v;
      bool typeOk = false;
      v.type = fields[3].toUInt(&typeOk, 10);
      if (!Decode(fields[1], &v.keyPath) || !Decode(fields[2], &v.name) || !typeOk ||
          !DecodeHex(fields[4], &v.data))
        return false;
      if (v.type == 4 && v.data.size() != 4) return false;
      const QString id = FoldedKey(v.keyPath, v.name);
      if (seenValues.contains(id)) return false;
      seenValues.insert(id);
      store.values.append(v);
    } else {
      return false;
    }
  }
  // This check waits until the key lines have been read, so a value line may come before its key's
  // line. An empty path is the root, which has no key line.
  for (const StoredValue& v : store.values) {
    if (!v.keyPath.isEmpty() && !seenKeys.contains(v.keyPath.toCaseFolded())) return false;
  }
  *out = store;
  return true;
}

}  // namespace platform::registry::store
