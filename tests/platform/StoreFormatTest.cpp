// SPDX-License-Identifier: MIT
// The store's toolkit-free format: its case folding and UTF-8 checks agree with the
// toolkit's, which the registry stand-in compares names with, and its text form is
// the one every earlier store file has.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QChar>
#include <QFile>
#include <QString>

#include "platform/registry.h"
#include "platform/registry_store.h"
#include "platform/store/store_format.h"
#include "tests/platform/PrivateRegistry.h"

namespace {

namespace core = platform::settings_store;

// Goes through UTF-16, so a code point above U+FFFF becomes a surrogate pair on the way and four
// UTF-8 bytes at the end.
std::string Utf8Of(char32_t c) { return QString::fromUcs4(&c, 1).toStdString(); }

// Folds each code point as a text of its own, once with QChar and once with the store's Fold, and
// compares the UTF-8 bytes. If the two differed, a name found by one side could be missed by the
// other.
TEST(StoreFormatTest, FoldingMatchesTheToolkitForEveryCodePoint) {
  int differing = 0;
  for (char32_t c = 1; c <= 0x10FFFF; ++c) {
    // Surrogates are no characters by themselves and have no UTF-8 form, so there is nothing to
    // fold.
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    const std::string expected = Utf8Of(QChar::toCaseFolded(c));
    // The counter moves only on a mismatch, and the comparison with 5 limits just the printing: a
    // broken table names its first five code points, while the total still reaches the check
    // below.
    if (core::Fold(Utf8Of(c)) != expected && ++differing <= 5)
      ADD_FAILURE() << "U+" << std::hex << uint32_t(c);
  }
  EXPECT_EQ(differing, 0);
}

// The expected answer is computed, not listed: bytes count as kept if QString gives the same ones
// back. Invalid sequences turn into U+FFFD and so differ, among them the overlong C0 80, the
// surrogate ED A0 80 and F4 90 80 80, which lies past U+10FFFF. A byte-order mark is dropped at
// the start of a text but stays after another character, hence the first three cases.
TEST(StoreFormatTest, KeptUtf8IsWhatTheToolkitRoundTrips) {
  const char* const cases[] = {
      "plain",
      "a\xEF\xBB\xBF",
      "\xEF\xBB\xBF\x61",  // a byte-order mark, then "a"
      "\xEF\xBF\xBE",
      "\xED\xA0\x80",
      "\xF4\x90\x80\x80",
      "\xF4\x8F\xBF\xBF",
      "\xC0\x80",
      "\xC2\x80",
      "\xE0\x80\x80",
      "\xF0\x80\x80\x80",
      "\xF8\x88\x80\x80\x80",
      "\xC3",
      "\xC3\xA9",
      "\xE2\x82",
      "\x80",
      "\xFF",
      "\xC3\x28",
      "\xF0\x9F\x8E\xB5",
  };
  // The cases are zero-terminated, so a zero byte inside a text is not covered here.
  for (const char* c : cases) {
    const QByteArray bytes(c);
    EXPECT_EQ(core::IsKeptUtf8(c), QString::fromUtf8(bytes).toUtf8() == bytes)
        << bytes.toHex().constData();
  }
}

TEST(StoreFormatTest, ParseTable) {
  // Header and one key line, with no end line: each case adds its own, and the case "no end" uses
  // the head alone.
  const std::string head = "SONVELLE-REGISTRY 1\nkey K\n";
  struct Case {
    const char* label;
    std::string text;
    bool whole;
  };
  // The type is a decimal number up to 4294967295 (2^32 - 1), and an empty data field still needs
  // the space before it. Hex digits in an escape may have either case, so %4e%4E reads as "NN",
  // but data takes lower case only. Two spaces after "value" mean an empty key, the root, which
  // needs no key line. Duplicates are judged after folding: %C3%A4 and %C3%84 are ä and Ä, one key
  // listed twice.
  const Case cases[] = {
      {"a value", head + "value K N 4 01020304\nend\n", true},
      {"type with a plus", head + "value K N +4 01020304\nend\n", true},
      {"type with a tab after it", head + "value K N 4\t 01020304\nend\n", true},
      {"type with a tab", head + "value K N \t4 01020304\nend\n", true},
      {"type with leading zeros", head + "value K N 0004 01020304\nend\n", true},
      {"negative type", head + "value K N -4 01020304\nend\n", false},
      {"type past 32 bits", head + "value K N 4294967296 \nend\n", false},
      {"largest type", head + "value K N 4294967295 \nend\n", true},
      {"hex type", head + "value K N 0x4 01020304\nend\n", false},
      {"upper-case data", head + "value K N 3 0A\nend\n", false},
      {"dword of three bytes", head + "value K N 4 010203\nend\n", false},
      {"name escaped in upper and lower case", head + "value K %4e%4E 3 \nend\n", true},
      {"escape cut short", head + "value K N% 3 \nend\n", false},
      {"escaped invalid UTF-8", head + "value K %C3 3 \nend\n", false},
      {"raw byte outside ASCII", head + "value K \xC3\xA9 3 \nend\n", false},
      {"value of a key not listed", head + "value L N 3 \nend\n", false},
      {"value of a key listed in another case", head + "value k N 3 \nend\n", true},
      {"value under the root", head + "value  N 3 \nend\n", true},
      {"key twice in other cases", "SONVELLE-REGISTRY 1\nkey %C3%A4\nkey %C3%84\nend\n", false},
      {"value twice in other cases", head + "value K %C3%9F 3 \nvalue K %E1%BA%9E 3 \nend\n",
       false},  // ß and ẞ fold alike
      {"key with an empty part", "SONVELLE-REGISTRY 1\nkey A\\\\B\nend\n", false},
      {"no end", head, false},
      {"carriage returns", "SONVELLE-REGISTRY 1\r\nend\r\n", false},
      {"empty", "", false},
  };
  for (const Case& c : cases) {
    core::Contents contents;
    EXPECT_EQ(core::Parse(c.text, &contents), c.whole) << c.label;
    // The registry stand-in judges the same bytes alike.
    platform::registry::store::Store store;
    EXPECT_EQ(platform::registry::store::Parse(QByteArray::fromStdString(c.text), &store), c.whole)
        << c.label;
  }
}

// The bytes a store with every kind of name and value has always been written as.
TEST(StoreFormatTest, TheTextFormIsByteForByteAsBefore) {
  // String literals are split after \xBC because a hex escape takes in every hex digit that
  // follows, and the "be" of "ber" would join it.
  core::Contents contents;
  contents.keys = {"Software",
                   "Software\\Zeit \xC3\xBC"
                   "ber 100%"};
  // Lengths are given explicitly so that the zero bytes stay in the data; 60 ea 00 00 is 60000
  // with its low byte first. The entry of empty strings is a nameless value under the root,
  // written with three spaces before its type.
  contents.values = {{"Software\\Zeit \xC3\xBC"
                      "ber 100%",
                      "a\tb\\c~!", 4, std::string("\x60\xea\0\0", 4)},
                     {"", "", 0, ""},
                     {"Software", "bin", 3, std::string("\xff\0 %", 4)}};
  // Values come out in the order of the list, not sorted. In names the space, the percent sign,
  // the tab and bytes outside ASCII become upper-case escapes, while the backslash and the tilde
  // stay; data is plain lower-case hex.
  const std::string text = core::Serialize(contents);
  EXPECT_EQ(text,
            "SONVELLE-REGISTRY 1\n"
            "key Software\n"
            "key Software\\Zeit%20%C3%BCber%20100%25\n"
            "value Software\\Zeit%20%C3%BCber%20100%25 a%09b\\c~! 4 60ea0000\n"
            "value   0 \n"
            "value Software bin 3 ff002025\n"
            "end\n");
  // Parsing and writing once more must give the same text, which shows that the parser loses
  // nothing the writer put in.
  core::Contents back;
  ASSERT_TRUE(core::Parse(text, &back));
  EXPECT_EQ(core::Serialize(back), text);
}

// A name the toolkit side wrote in one case is found by the toolkit-free side in another.
TEST(StoreFormatTest, NamesWrittenThroughTheRegistryAreFoundInAnyCase) {
  PrivateRegistry registry;
  namespace reg = platform::registry;
  reg::HKey key = nullptr;
  ASSERT_EQ(reg::RegCreateKey(reg::CurrentUser(), QStringLiteral(u"Software\\\u00c4rger"), &key),
            0);
  const uint8_t four[4] = {1, 2, 3, 4};
  ASSERT_EQ(reg::RegSetValueEx(key, QStringLiteral(u"\u03a3TRASSE"), reg::RegDword, four, 4), 0);
  reg::RegCloseKey(key);
  // The file's bytes are parsed directly, so the lookup below rests on what was written to disk
  // and not on the registry's own comparison of names.
  core::Contents contents;
  QFile f(registry.path());
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  ASSERT_TRUE(core::Parse(f.readAll().toStdString(), &contents));
  // Both parts differ from what was written: Ä is looked up as ä, and the capital sigma as the
  // final one. Capital and final sigma both fold to U+03C3, so the names match.
  const long at = contents.FindValue("SOFTWARE\\\xC3\xA4RGER", "\xCF\x82trasse");  // final sigma
  ASSERT_GE(at, 0);
  EXPECT_EQ(contents.values[size_t(at)].data, "\x01\x02\x03\x04");
  // The key still matches here, so the miss comes from the value name alone: a Latin s is no
  // sigma. A negative index means not found.
  EXPECT_LT(contents.FindValue("Software\\\xC3\xA4rger", "strasse"), 0);
}

}  // namespace
