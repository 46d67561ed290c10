/*
 * Checks RawStore, a growable byte buffer of typed key-value entries. Each entry is a 4-byte tag,
 * then the key with its terminating zero, then the value bytes. Entries are found by walking from
 * begin and stepping over each value by its tag's size. Setters refuse a key that is already
 * present, getters throw Exception code 0 for a missing key or one of another type, and copies
 * duplicate the buffer. The tests read begin, end and capacity directly to check layout and
 * growth.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/Exception.h"
#include "core/RawStore.h"

using namespace Thornwick;

namespace {

// Float structs passed to the templated vector and quaternion setters and getters; Quat lists w
// first, the order the layout test expects in the bytes.
struct Quat {
  float w = 0, x = 0, y = 0, z = 0;
};
struct Vec2 {
  float x = 0, y = 0;
};
struct Vec3 {
  float x = 0, y = 0, z = 0;
};
struct Vec4 {
  float x = 0, y = 0, z = 0, w = 0;
};

// The bytes of the store, for layout checks.
std::vector<uint8_t> bytes(const RawStore& s) { return std::vector<uint8_t>(s.begin, s.end); }

// Expects Exception code 0 without a message.
template <class F>
void expectMissing(F f) {
  // A getter that returns normally counts as a failure; only an Exception with code 0 and a null
  // message passes.
  try {
    f();
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.getCode(), 0);
    EXPECT_EQ(e.getMessage(), nullptr);
  }
}

}  // namespace

TEST(RawStore, EverySetterAndGetterRoundTrips) {
  RawStore s;
  EXPECT_FALSE(s.hasData());
  EXPECT_TRUE(s.setB("b", true));
  EXPECT_TRUE(s.setChar("c", 'q'));
  EXPECT_TRUE(s.setU32("u", 0xDEADBEEF));
  EXPECT_TRUE(s.setI("i", -7));
  EXPECT_TRUE(s.setF("f", 2.5f));
  EXPECT_TRUE(s.setT("t", "hello"));
  EXPECT_TRUE(s.setQ("q", Quat{1, 2, 3, 4}));
  EXPECT_TRUE(s.setV2("v2", Vec2{5, 6}));
  EXPECT_TRUE(s.setV3("v3", Vec3{7, 8, 9}));
  EXPECT_TRUE(s.setV4("v4", Vec4{10, 11, 12, 13}));
  EXPECT_TRUE(s.setI("after", 99));  // found past the vector and quaternion entries
  EXPECT_TRUE(s.hasData());

  EXPECT_EQ(s.getB("b"), true);
  EXPECT_EQ(s.getChar("c"), 'q');
  EXPECT_EQ(s.getU32("u"), 0xDEADBEEFu);
  EXPECT_EQ(s.getI("i"), -7);
  EXPECT_EQ(s.getF("f"), 2.5f);
  EXPECT_EQ(s.getT("t"), "hello");
  Quat q = s.getQ<Quat>("q");
  EXPECT_EQ(q.w, 1);
  EXPECT_EQ(q.x, 2);
  EXPECT_EQ(q.y, 3);
  EXPECT_EQ(q.z, 4);
  Vec2 v2 = s.getV2<Vec2>("v2");
  EXPECT_EQ(v2.y, 6);
  Vec3 v3 = s.getV3<Vec3>("v3");
  EXPECT_EQ(v3.z, 9);
  Vec4 v4 = s.getV4<Vec4>("v4");
  EXPECT_EQ(v4.x, 10);
  EXPECT_EQ(v4.w, 13);
  EXPECT_EQ(s.getI("after"), 99);
}

TEST(RawStore, AnExistingKeyIsRefusedWhateverItsType) {
  RawStore s;
  ASSERT_TRUE(s.setI("k", 1));
  uint32_t used = s.usedSize();
  // Each refused set leaves the buffer untouched, so the used size is unchanged afterwards and the
  // first value survives.
  EXPECT_FALSE(s.setI("k", 2));
  EXPECT_FALSE(s.setF("k", 2.0f));
  EXPECT_FALSE(s.setT("k", "x"));
  EXPECT_FALSE(s.setB("k", true));
  EXPECT_EQ(s.usedSize(), used);
  EXPECT_EQ(s.getI("k"), 1);
  EXPECT_TRUE(s.setI("K", 3));  // keys are case-sensitive
}

TEST(RawStore, TextsUpTo254CharactersAreStored) {
  RawStore s;
  // The length byte counts the terminating zero ("ab" is stored as 3), so 254 characters make it
  // 255; 255 characters are refused.
  EXPECT_TRUE(s.setT("a", std::string(254, 'x')));
  EXPECT_EQ(s.getT("a"), std::string(254, 'x'));
  EXPECT_FALSE(s.setT("b", std::string(255, 'x')));
  EXPECT_FALSE(s.hasT("b"));
  EXPECT_TRUE(s.setT("empty", ""));
  EXPECT_EQ(s.getT("empty"), "");
}

TEST(RawStore, PresenceTestsAreInvertedExceptHasT) {
  RawStore s;
  s.setI("k", 5);
  // hasT reports whether the key exists at all, whatever its type.
  struct Row {
    const char* what;
    bool got, expected;
  } rows[] = {
      {"hasT on the int", s.hasT("k"), true},  {"hasI on the int", s.hasI("k"), false},
      {"hasF on the int", s.hasF("k"), true},  {"hasB on the int", s.hasB("k"), true},
      {"hasQ on the int", s.hasQ("k"), true},  {"hasV2 on the int", s.hasV2("k"), true},
      {"hasV3 on the int", s.hasV3("k"), true}, {"hasV4 on the int", s.hasV4("k"), true},
      {"hasT missing", s.hasT("m"), false},    {"hasI missing", s.hasI("m"), true},
  };
  for (const Row& r : rows) EXPECT_EQ(r.got, r.expected) << r.what;
  // The has* checks other than hasT return false when an entry of their own type is present and
  // true otherwise, shown here for an int, a float and a vector.
  RawStore f;
  f.setF("x", 1.0f);
  f.setV3("v", Vec3{});
  EXPECT_FALSE(f.hasF("x"));
  EXPECT_TRUE(f.hasI("x"));
  EXPECT_FALSE(f.hasV3("v"));
}

TEST(RawStore, GettersThrowCodeZeroForMissingOrOtherType) {
  RawStore s;
  // An empty store throws the same way as a missing key.
  expectMissing([&] { s.getI("dt"); });  // empty store
  s.setF("dt", 1.0f);
  // A float under the key counts as missing for the int, text and vector getters alike.
  expectMissing([&] { s.getI("dt"); });
  expectMissing([&] { s.getT("dt"); });
  expectMissing([&] { s.getV3<Vec3>("dt"); });
  expectMissing([&] { s.getB("nope"); });
}

TEST(RawStore, GrowsByThreeTimesTheNeededSize) {
  RawStore s;
  EXPECT_EQ(s.begin, nullptr);
  EXPECT_EQ(s.capacity, 0u);
  s.setI("dt", 1);  // 4 + 2 + 1 + 4 = 11
  // The first allocation is three times the 11 bytes needed.
  EXPECT_EQ(s.capacity, 33u);
  EXPECT_EQ(s.usedSize(), 11u);
  s.setI("d2", 2);  // fits: 22 of 33
  EXPECT_EQ(s.capacity, 33u);
  s.setI("d3", 3);  // 33 of 33: still fits exactly
  EXPECT_EQ(s.capacity, 33u);
  s.setI("d4", 4);  // 33 + 3 x 11
  EXPECT_EQ(s.capacity, 66u);
  EXPECT_EQ(s.usedSize(), 44u);
  EXPECT_EQ(s.getI("dt"), 1);
  EXPECT_EQ(s.getI("d4"), 4);
  s.reserve(10);  // below the used bytes: refused, nothing lost
  EXPECT_EQ(s.capacity, 66u);
  // reserve sets the capacity exactly when the request is at least the used size, and the entries
  // are kept.
  s.reserve(100);
  EXPECT_EQ(s.capacity, 100u);
  EXPECT_EQ(s.getI("d3"), 3);
}

TEST(RawStore, CopiesAreDeepAndKeepTheCapacity) {
  RawStore a;
  a.setI("x", 1);
  // Copying allocates a new buffer of the same capacity and copies the bytes, so later sets on b
  // leave a unchanged.
  RawStore b = a;
  EXPECT_NE(b.begin, a.begin);
  EXPECT_EQ(b.capacity, a.capacity);
  EXPECT_TRUE(b.setI("y", 2));
  EXPECT_TRUE(a.hasI("y"));  // inverted: no int "y" in a
  // One int under a one-letter key: 4 + 1 + 1 + 4 = 10 bytes.
  EXPECT_EQ(a.usedSize(), 10u);
  RawStore empty, copy(empty);
  // Copying an empty store allocates nothing.
  EXPECT_EQ(copy.begin, nullptr);
  a = b;
  EXPECT_EQ(a.getI("y"), 2);
  // release frees a's buffer, and b, which a was assigned from, keeps its own entries.
  a.release();
  EXPECT_FALSE(a.hasData());
  EXPECT_EQ(b.getI("x"), 1);
}

TEST(RawStore, EntryLayoutPerTag) {
  // Tags are expected lowest byte first, the same order the u32 value 0x01020304 is stored in.
  auto tagBytes = [](uint32_t tag) {
    return std::vector<uint8_t>{uint8_t(tag), uint8_t(tag >> 8), uint8_t(tag >> 16), uint8_t(tag >> 24)};
  };
  // Each expected buffer is the tag, the key "k" with its zero, then the value.
  auto expectEntry = [&](const RawStore& s, uint32_t tag, std::vector<uint8_t> value) {
    std::vector<uint8_t> want = tagBytes(tag);
    want.push_back('k');
    want.push_back(0);
    want.insert(want.end(), value.begin(), value.end());
    EXPECT_EQ(bytes(s), want) << std::hex << tag;
  };
  auto floatBytes = [](std::initializer_list<float> fs) {
    std::vector<uint8_t> out;
    for (float f : fs) {
      uint8_t b[4];
      std::memcpy(b, &f, 4);
      out.insert(out.end(), b, b + 4);
    }
    return out;
  };
  {
    RawStore s;
    s.setB("k", true);
    expectEntry(s, 0x7F7F7F01, {1});
  }
  {
    RawStore s;
    s.setChar("k", 'A');
    expectEntry(s, 0x7F7F7F02, {'A'});
  }
  {
    RawStore s;
    s.setU32("k", 0x01020304);
    expectEntry(s, 0x7F7F7F07, {4, 3, 2, 1});
  }
  {
    RawStore s;
    s.setI("k", -2);
    expectEntry(s, 0x7F7F7F08, {0xFE, 0xFF, 0xFF, 0xFF});
  }
  {
    RawStore s;
    s.setF("k", 1.0f);
    expectEntry(s, 0x7F7F7F09, floatBytes({1.0f}));
  }
  {
    RawStore s;
    s.setT("k", "ab");
    expectEntry(s, 0x7F7F7F0D, {3, 'a', 'b', 0});
  }
  {
    RawStore s;
    s.setQ("k", Quat{1, 2, 3, 4});  // w first
    expectEntry(s, 0x7F7F7F11, floatBytes({1, 2, 3, 4}));
  }
  {
    RawStore s;
    s.setV2("k", Vec2{1, 2});
    expectEntry(s, 0x7F7F7F12, floatBytes({1, 2}));
  }
  {
    RawStore s;
    s.setV3("k", Vec3{1, 2, 3});
    expectEntry(s, 0x7F7F7F13, floatBytes({1, 2, 3}));
  }
  {
    RawStore s;
    s.setV4("k", Vec4{1, 2, 3, 4});
    expectEntry(s, 0x7F7F7F14, floatBytes({1, 2, 3, 4}));
  }
}

TEST(RawStore, WalksEntriesOfWriterlessTagsByTheirSizes) {
  // Tags without a setter of their own still have sizes the walk must honour.
  struct Row {
    uint32_t tag;
    uint32_t size;
  } rows[] = {{0x7F7F7F03, 1}, {0x7F7F7F04, 2}, {0x7F7F7F05, 2}, {0x7F7F7F0A, 8}, {0x7F7F7F0B, 8},
              {0x7F7F7F0C, 8}, {0x7F7F7F0E, 8}, {0x7F7F7F0F, 12}, {0x7F7F7F10, 16}};
  // Each row pairs a tag with its value size; the 16-byte value buffer covers the largest.
  for (const Row& r : rows) {
    RawStore s;
    uint8_t value[16] = {};
    ASSERT_TRUE(s.addTyped("first", value, r.tag));
    ASSERT_TRUE(s.setI("second", 42));
    // The used size is a 4-byte tag, "first" with its zero in 6, the value, then a 4-byte tag,
    // "second" with its zero in 7, and 4 for the int. A wrong size for the first tag would
    // misplace "second".
    EXPECT_EQ(s.usedSize(), 4 + 6 + r.size + 4 + 7 + 4) << std::hex << r.tag;
    EXPECT_EQ(s.getI("second"), 42) << std::hex << r.tag;
    // An entry under one of these tags is not an int, so getI treats the key as missing.
    expectMissing([&] { s.getI("first"); });
  }
}
