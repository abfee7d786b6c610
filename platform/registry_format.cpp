// SPDX-License-Identifier: MIT
// The registry stand-in's view of the store's contents; the text form itself is
// platform/store's, shared with the finder library.

#include "platform/registry_store.h"

namespace platform::registry::store {

namespace core = platform::settings_store;

namespace {

// The explicit length keeps text after an embedded NUL.
QString FromUtf8(const std::string& text) {
  return QString::fromUtf8(text.data(), qsizetype(text.size()));
}
std::string ToUtf8(const QString& text) { return text.toStdString(); }

}  // namespace

// Keeps the order of keys and values. Names and paths are converted to UTF-8, but value data is
// copied byte for byte, since it need not be text.
core::Contents ToContents(const Store& store) {
  core::Contents c;
  c.keys.reserve(size_t(store.keys.size()));
  for (const QString& k : store.keys) c.keys.push_back(ToUtf8(k));
  c.values.reserve(size_t(store.values.size()));
  for (const StoredValue& v : store.values)
    c.values.push_back({ToUtf8(v.keyPath), ToUtf8(v.name), v.type, v.data.toStdString()});
  return c;
}

Store FromContents(const core::Contents& contents) {
  Store s;
  for (const std::string& k : contents.keys) s.keys.append(FromUtf8(k));
  for (const core::Value& v : contents.values)
    s.values.append({FromUtf8(v.keyPath), FromUtf8(v.name), v.type,
                     QByteArray(v.data.data(), qsizetype(v.data.size()))});
  return s;
}

QString NormalisePath(const QString& path) {
  return path.split(u'\\', Qt::SkipEmptyParts).join(u'\\');
}

bool Store::HasKey(const QString& path) const {
  for (const QString& k : keys) {
    if (k.compare(path, Qt::CaseInsensitive) == 0) return true;
  }
  return false;
}

// Grows the path one part at a time, so parents are listed before their children. With only A
// present, A\B\C appends A\B and then A\B\C and returns true. A key that exists in another letter
// case keeps its spelling, and an empty path adds nothing.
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

qsizetype Store::FindValue(const QString& keyPath, const QString& name) const {
  for (qsizetype i = 0; i < values.size(); ++i) {
    if (values[i].keyPath.compare(keyPath, Qt::CaseInsensitive) == 0 &&
        values[i].name.compare(name, Qt::CaseInsensitive) == 0)
      return i;
  }
  return -1;
}

QByteArray Serialize(const Store& store) {
  return QByteArray::fromStdString(core::Serialize(ToContents(store)));
}

// Parses into a local first, so a failure leaves *out as it was.
bool Parse(const QByteArray& text, Store* out) {
  core::Contents contents;
  if (!core::Parse(std::string_view(text.constData(), size_t(text.size())), &contents))
    return false;
  *out = FromContents(contents);
  return true;
}

}  // namespace platform::registry::store
