// ZVA format: LZ blocks, names, key and scramble, and opening archives built by
// zvapack in every version, streamed, whole and over a caller's image.
#include "core/archive.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <random>

#include "archive_support.h"
#include "core/archivedir.h"
#include "core/base.h"
#include "log_support.h"

namespace {

using archtest::Build, archtest::EntryNamed, archtest::File, archtest::FileData, archtest::FilesOf,
      archtest::Folder, archtest::Get32, archtest::Noise, archtest::Pattern, archtest::Put16, archtest::Put32,
      archtest::ReadEntry, archtest::SampleTree, archtest::TempDir, archtest::Text, archtest::Version;
using zvapack::Packing;

// ---- LZ ----

// Straight from the token rules, with every malformed case refused.
std::optional<std::vector<uint8_t>> ReferenceExpand(const std::vector<uint8_t>& block) {
  if (block.size() < 9) return std::nullopt;
  const uint32_t unpacked = Get32(block, 0), packed = Get32(block, 4);
  const uint8_t esc = block[8];
  if (packed < 9 || packed > block.size()) return std::nullopt;
  std::vector<uint8_t> out;
  size_t i = 9;
  while (i < packed) {
    uint8_t b = block[i++];
    if (b != esc) {
      out.push_back(b);
    } else {
      if (i >= packed) return std::nullopt;
      uint32_t c = block[i++];
      if (c == esc) {
        out.push_back(esc);
      } else {
        if (c > esc) c -= 1;
        uint32_t length = c >> 3;
        if (c & 4) {
          if (i >= packed) return std::nullopt;
          length |= static_cast<uint32_t>(block[i++]) << 5;
        }
        length += 4;
        const uint32_t bytes = (c & 3) + 1;
        if ((c & 3) == 3 || i + bytes > packed) return std::nullopt;
        uint32_t distance = 0;
        for (uint32_t k = 0; k < bytes; k++) distance |= static_cast<uint32_t>(block[i++]) << (8 * k);
        if (distance + 1 > out.size()) return std::nullopt;
        for (uint32_t k = 0; k < length; k++) out.push_back(out[out.size() - distance - 1]);
      }
    }
    if (out.size() > unpacked) return std::nullopt;
  }
  if (out.size() != unpacked) return std::nullopt;
  return out;
}

std::vector<uint8_t> Block(uint32_t unpacked, uint8_t esc, std::vector<uint8_t> tokens) {
  std::vector<uint8_t> b(9);
  Put32(&b, 0, unpacked);
  Put32(&b, 4, static_cast<uint32_t>(9 + tokens.size()));
  b[8] = esc;
  b.insert(b.end(), tokens.begin(), tokens.end());
  return b;
}

// Expands into a buffer with guard bytes on both sides.
std::optional<std::vector<uint8_t>> Expand(const std::vector<uint8_t>& block) {
  const uint32_t size = block.size() >= 4 ? Get32(block, 0) : 0;
  std::vector<uint8_t> buf(static_cast<size_t>(size) + 32, 0xEE);
  const int r = ExpandArchiveLz(block.data(), static_cast<uint32_t>(block.size()), buf.data() + 16, size);
  for (int i = 0; i < 16; i++) {
    EXPECT_EQ(buf[i], 0xEE);
    EXPECT_EQ(buf[buf.size() - 1 - i], 0xEE);
  }
  if (r != 0) return std::nullopt;
  return std::vector<uint8_t>(buf.begin() + 16, buf.end() - 16);
}

TEST(ArchiveLz, WorkedExamples) {
  struct Case {
    const char* what;
    std::vector<uint8_t> block;
    std::vector<uint8_t> expected;
  };
  std::vector<uint8_t> run101(101, 'x');
  std::vector<uint8_t> abcRun = Text("abcabcabcab");
  std::vector<uint8_t> escLiteral = {0x10, 0x41, 0x10};
  // Control value equal to the escape byte (0x40): length (0x40 >> 3) + 4 = 12,
  // distance code 0; written as 0x41.
  std::vector<uint8_t> twelve = Text("ab");
  for (int i = 0; i < 12; i++) twelve.push_back(twelve[twelve.size() - 2]);
  std::vector<uint8_t> longRun(1 + 8195, 'q');
  const Case cases[] = {
      {"literals only", Block(3, 0xFF, {'a', 'b', 'c'}), Text("abc")},
      {"escape escape is one escape byte", Block(3, 0x10, {0x10, 0x10, 0x41, 0x10, 0x10}), escLiteral},
      {"distance 0, length 100 repeats the last byte",
       Block(101, 0x00, {'x', 0x00, 0x05, 0x03, 0x00}), run101},  // control 4 -> 5 (above the escape)
      {"distance 2 repeats three bytes", Block(11, 0xFF, {'a', 'b', 'c', 0xFF, (4 << 3) | 0, 0x02}), abcRun},
      {"control byte escape + 1 carries the escape's value", Block(14, 0x40, {'a', 'b', 0x40, 0x41, 0x01}), twelve},
      {"longest length with a 2-byte distance",
       Block(8196, 0x00, {'q', 0x00, (31 << 3) | 4 | (1 + 1), 0xFF, 0x00, 0x00}), longRun},
      {"empty block", Block(0, 0x00, {}), {}},
  };
  for (const Case& c : cases) {
    auto got = Expand(c.block);
    ASSERT_TRUE(got.has_value()) << c.what;
    EXPECT_EQ(*got, c.expected) << c.what;
    auto ref = ReferenceExpand(c.block);
    ASSERT_TRUE(ref.has_value()) << c.what;
    EXPECT_EQ(*ref, c.expected) << c.what;
    // The public entry point agrees, with and without a destination.
    std::vector<uint8_t> dest(c.expected.size() + 1);
    EXPECT_EQ(DecompressArchiveData(c.block.data(), nullptr), c.expected.size()) << c.what;
    EXPECT_EQ(DecompressArchiveData(c.block.data(), dest.data()), c.expected.size()) << c.what;
  }
}

TEST(ArchiveLz, MalformedBlocksAreRefused) {
  struct Case {
    const char* what;
    std::vector<uint8_t> block;
  };
  std::vector<uint8_t> shortHeader = {5, 0, 0, 0, 8, 0, 0, 0, 0};
  std::vector<uint8_t> packedPastEnd = Block(3, 0xFF, {'a', 'b', 'c'});
  Put32(&packedPastEnd, 4, 100);
  const Case cases[] = {
      {"packed size below 9", shortHeader},
      {"packed size past the block", packedPastEnd},
      {"back reference before the output start", Block(6, 0xFF, {'a', 'b', 0xFF, 0x00, 0x02})},
      {"back reference with nothing written", Block(4, 0xFF, {0xFF, 0x00, 0x00})},
      {"match past the unpacked size", Block(4, 0xFF, {'a', 0xFF, 0x00, 0x00})},
      {"literals past the unpacked size", Block(2, 0xFF, {'a', 'b', 'c'})},
      {"escaped escape past the unpacked size", Block(0, 0x10, {0x10, 0x10})},
      {"input ends after the escape byte", Block(2, 0xFF, {'a', 0xFF})},
      {"input ends before the length byte", Block(40, 0xFF, {'a', 0xFF, 0x04})},
      {"input ends inside the distance", Block(6, 0xFF, {'a', 'b', 0xFF, 0x02, 0x01})},
      {"distance code 3", Block(6, 0xFF, {'a', 'b', 0xFF, 0x03, 0x00, 0x00, 0x00, 0x00})},
      {"output shorter than the unpacked size", Block(10, 0xFF, {'a', 'b'})},
      {"packed size 9 with bytes to give", Block(10, 0xFF, {})},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(Expand(c.block).has_value()) << c.what;
    EXPECT_FALSE(ReferenceExpand(c.block).has_value()) << c.what;
    if (c.block.size() >= 9 && Get32(c.block, 4) <= c.block.size()) {
      std::vector<uint8_t> dest(Get32(c.block, 0) + 16);
      EXPECT_EQ(DecompressArchiveData(c.block.data(), dest.data()), ZVA_LZ_BAD) << c.what;
    }
  }
  // The block must also state exactly the size the caller has room for.
  auto ok = Block(3, 0xFF, {'a', 'b', 'c'});
  std::vector<uint8_t> dest(8);
  EXPECT_NE(ExpandArchiveLz(ok.data(), static_cast<uint32_t>(ok.size()), dest.data(), 2), 0);
  EXPECT_NE(ExpandArchiveLz(ok.data(), 8, dest.data(), 3), 0);
}

// Random token streams (mostly valid, some broken) through the fast expander and
// the reference model.
TEST(ArchiveLz, MatchesTheReferenceOnRandomStreams) {
  std::mt19937 rng(20240611);
  for (int round = 0; round < 3000; round++) {
    const uint8_t esc = static_cast<uint8_t>(rng());
    std::vector<uint8_t> tokens;
    size_t produced = 0;
    const int count = 1 + static_cast<int>(rng() % 40);
    for (int t = 0; t < count; t++) {
      const int kind = static_cast<int>(rng() % 4);
      if (kind == 0 || produced == 0) {
        uint8_t b = static_cast<uint8_t>(rng());
        tokens.push_back(b);
        if (b == esc) tokens.push_back(esc);
        produced++;
      } else {
        const uint32_t code = rng() % 8 == 0 ? 3 : rng() % 3;
        uint32_t length = 4 + rng() % (rng() % 4 == 0 ? 600 : 30);
        const uint32_t maxDistance = code == 0 ? 255 : code == 1 ? 65535 : 0xFFFFFF;
        uint32_t distance = static_cast<uint32_t>(rng() % (produced + 3));
        if (distance > maxDistance) distance = maxDistance;
        const uint32_t l = length - 4;
        const bool extended = l >= 32 || rng() % 5 == 0;
        uint32_t control = extended ? ((l & 31) << 3 | 4 | code) : (l << 3 | code);
        tokens.push_back(esc);
        tokens.push_back(static_cast<uint8_t>(control >= esc ? control + 1 : control));
        if (extended) tokens.push_back(static_cast<uint8_t>(l >> 5));
        for (uint32_t k = 0; k <= (code == 3 ? 2 : code); k++) tokens.push_back(static_cast<uint8_t>(distance >> (8 * k)));
        produced += length;
      }
    }
    if (rng() % 10 == 0) tokens.resize(tokens.size() - 1 - rng() % tokens.size() / 2);
    uint32_t unpacked = static_cast<uint32_t>(produced);
    if (rng() % 10 == 0) unpacked = unpacked - 1 + static_cast<uint32_t>(rng() % 3);  // produced >= 1
    auto block = Block(unpacked, esc, tokens);
    auto fast = Expand(block);
    auto ref = ReferenceExpand(block);
    ASSERT_EQ(fast.has_value(), ref.has_value()) << "round " << round;
    if (fast) {
      ASSERT_EQ(*fast, *ref) << "round " << round;
    }
  }
}

TEST(ArchiveLz, PackerRoundTrips) {
  struct Case {
    const char* what;
    std::vector<uint8_t> data;
  };
  std::vector<uint8_t> escapes(3000);
  for (size_t i = 0; i < escapes.size(); i++) escapes[i] = static_cast<uint8_t>(i);  // every byte equally often
  std::vector<uint8_t> far = Noise(70000, 9);
  auto again = far;
  far.insert(far.end(), again.begin(), again.begin() + 5000);  // matches 70000 back: 3-byte distances
  std::vector<uint8_t> mid = Noise(3000, 4);
  mid.insert(mid.end(), mid.begin(), mid.begin() + 2000);  // 2-byte distances
  const Case cases[] = {
      {"empty", {}},
      {"one byte", {7}},
      {"short text", Text("abcabcabcabcabc")},
      {"long run", std::vector<uint8_t>(100000, 0)},
      {"pattern", Pattern(50000, 5)},
      {"noise", Noise(5000, 6)},
      {"every byte value", escapes},
      {"two-byte distances", mid},
      {"three-byte distances", far},
  };
  for (int level = 0; level <= 3; level++) {
    for (const Case& c : cases) {
      auto block = zvapack::PackLz(c.data.data(), c.data.size(), level);
      ASSERT_GE(block.size(), 9u);
      EXPECT_EQ(Get32(block, 0), c.data.size());
      EXPECT_EQ(Get32(block, 4), block.size());
      auto got = Expand(block);
      ASSERT_TRUE(got.has_value()) << c.what << " level " << level;
      EXPECT_EQ(*got, c.data) << c.what << " level " << level;
    }
  }
  auto run = std::vector<uint8_t>(100000, 0);
  EXPECT_LT(zvapack::PackLz(run.data(), run.size()).size(), 100u);
  auto mixed = far;
  EXPECT_LT(zvapack::PackLz(mixed.data(), mixed.size()).size(), 70000u + 1000u);
}

// ---- names, key, scramble ----

TEST(ArchiveNames, Normalisation) {
  struct Case {
    const char* segment;
    std::vector<uint8_t> upper;  // without padding
    int consumed;
  };
  const Case cases[] = {
      {"abcd", Text("ABCD"), 4},
      {"a.png\\rest", Text("A.PNG"), 5},
      {"x/y", Text("X"), 1},
      {"", {}, 0},
      {"\x95\x5C" "a", {0x95, 0x5C, 'A'}, 3},  // the 0x5C of a double-byte character is no separator
      {"\x83\x61z", {0x83, 0x61, 'Z'}, 3},     // nor is its second byte upper-cased
  };
  for (const Case& c : cases) {
    ArchiveName n;
    int consumed = -1;
    NormalizeArchiveName(c.segment, &n, CHARSET_SHIFTJIS, &consumed);
    EXPECT_EQ(consumed, c.consumed) << c.segment;
    EXPECT_EQ(n.length, c.upper.size() / 4 + 1) << c.segment;
    uint16_t sum = 0;
    for (uint8_t b : c.upper) sum = static_cast<uint16_t>(sum + b);
    EXPECT_EQ(n.sum, sum) << c.segment;
    for (size_t i = 0; i < c.upper.size(); i++) EXPECT_EQ(n.name[i], c.upper[i]) << c.segment;
    for (size_t i = c.upper.size(); i < 4u * n.length; i++) EXPECT_EQ(n.name[i], 0) << c.segment;
  }
  // A Korean archive takes any high byte as a lead byte.
  ArchiveName n;
  int consumed = 0;
  NormalizeArchiveName("\xA0\x5C" "b", &n, CHARSET_HANGEUL, &consumed);
  EXPECT_EQ(consumed, 3);
  NormalizeArchiveName("\xA0\x5C" "b", &n, CHARSET_SHIFTJIS, &consumed);
  EXPECT_EQ(consumed, 1);
  // Too long for a lookup: matches nothing, but is consumed whole.
  std::string longName(2000, 'k');
  NormalizeArchiveName(longName.c_str(), &n, CHARSET_SHIFTJIS, &consumed);
  EXPECT_EQ(consumed, 2000);
  EXPECT_GT(n.length, ZVA_NAME_BYTES / 4);
}

TEST(ArchiveKey, MakingAndScrambling) {
  uint8_t def[12], none[12], empty[12], retry[12], abc[12], abc4[12], longer[12], first12[12];
  MakeArchiveKey(nullptr, def);
  MakeArchiveKey(nullptr, none);
  MakeArchiveKey("", empty);
  MakeArchiveRetryKey(retry);
  MakeArchiveKey("abc", abc);
  MakeArchiveKey("abcabcabcabc", abc4);
  MakeArchiveKey("0123456789abcdefgh", longer);
  MakeArchiveKey("0123456789ab", first12);
  EXPECT_EQ(std::memcmp(def, none, 12), 0);
  EXPECT_EQ(std::memcmp(def, empty, 12), 0);
  EXPECT_NE(std::memcmp(def, retry, 12), 0);
  EXPECT_NE(std::memcmp(def, abc, 12), 0);
  EXPECT_EQ(std::memcmp(abc, abc4, 12), 0);
  EXPECT_EQ(std::memcmp(longer, first12, 12), 0);
  // The per-position transform makes a uniform key non-uniform.
  int distinct = 0;
  for (int i = 1; i < 12; i++) distinct += def[i] != def[0];
  EXPECT_GT(distinct, 6);

  auto data = Noise(100, 1);
  for (uint32_t position : {0u, 5u, 11u, 12u, 4000000001u}) {
    auto x = data;
    XorArchiveData(static_cast<uint32_t>(x.size()), x.data(), position, def);
    for (size_t i = 0; i < x.size(); i++) ASSERT_EQ(x[i], data[i] ^ def[(position + i) % 12]) << position;
    XorArchiveData(static_cast<uint32_t>(x.size()), x.data(), position, def);
    EXPECT_EQ(x, data);
  }
}

// ---- opening ----

enum class Mode { Mem, Stream, Whole };
const char* ModeName(Mode m) { return m == Mode::Mem ? "mem" : m == Mode::Stream ? "stream" : "whole"; }

// An archive opened one of the three ways; the caller's image is kept for Mem.
class Opened {
 public:
  Opened(const std::vector<uint8_t>& archive, Mode mode, const char* key = nullptr) : image_(archive), mode_(mode) {
    ClearArchiveState(&st_);
    if (mode == Mode::Mem) {
      result_ = OpenArchiveMem(&st_, image_.data(), static_cast<uint32_t>(image_.size()), key);
    } else {
      path_ = dir_.Write("test.zva", archive);
      result_ = mode == Mode::Stream ? OpenArchiveStream(&st_, path_.c_str(), key)
                                     : OpenArchiveWhole(&st_, path_.c_str(), key, 0);
    }
  }
  ~Opened() { CloseArchive(&st_); }
  int result() const { return result_; }
  ArchiveState* st() { return &st_; }
  std::vector<uint8_t>& image() { return image_; }

 private:
  TempDir dir_;
  std::vector<uint8_t> image_;
  Mode mode_;
  std::string path_;
  ArchiveState st_;
  int result_ = -1;
};

struct RoundTrip {
  int version;
  Packing packing;
};

class ArchiveRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(ArchiveRoundTrip, EveryFileReadsBackInEveryMode) {
  const RoundTrip p = GetParam();
  const zvapack::Node tree = SampleTree(p.packing);
  zvapack::Layout layout;
  const auto archive = Build(tree, Version(p.version), &layout);
  bool anyPacked = false;
  for (const auto& e : layout.entries) anyPacked |= e.packed;
  EXPECT_EQ(anyPacked, p.version >= 2 && p.packing != Packing::Store);
  for (Mode mode : {Mode::Mem, Mode::Stream, Mode::Whole}) {
    Opened a(archive, mode);
    ASSERT_EQ(a.result(), 0) << ModeName(mode);
    EXPECT_EQ(a.st()->header.version, p.version);
    EXPECT_EQ(a.st()->entrySize, p.version >= 2 ? 44u : 40u);
    EXPECT_EQ(a.st()->charSet, p.version >= 4 ? CHARSET_SHIFTJIS : 0);
    EXPECT_EQ(a.st()->header.codePage, p.version >= 4 ? 932u : 0u);
    for (const FileData& f : FilesOf(tree)) {
      for (uint32_t chunk : {1u, 7u, 4096u}) {
        for (int async : {0, 1}) {
          std::vector<uint8_t> got;
          ASSERT_TRUE(ReadEntry(a.st(), f.path, &got, chunk, async)) << f.path << " " << ModeName(mode);
          ASSERT_EQ(got, f.data) << f.path << " " << ModeName(mode) << " chunk " << chunk;
        }
      }
    }
    EXPECT_EQ(GetArchiveImage(a.st()) != nullptr, mode != Mode::Stream);
  }
}

INSTANTIATE_TEST_SUITE_P(Versions, ArchiveRoundTrip,
                         ::testing::Values(RoundTrip{1, Packing::Auto}, RoundTrip{2, Packing::Auto},
                                           RoundTrip{2, Packing::Store}, RoundTrip{3, Packing::Pack},
                                           RoundTrip{4, Packing::Auto}, RoundTrip{4, Packing::Store},
                                           RoundTrip{5, Packing::Auto}, RoundTrip{5, Packing::Store},
                                           RoundTrip{5, Packing::Pack}),
                         [](const auto& info) {
                           const char* k = info.param.packing == Packing::Auto    ? "auto"
                                           : info.param.packing == Packing::Store ? "stored"
                                                                                  : "packed";
                           return "v" + std::to_string(info.param.version) + "_" + k;
                         });

TEST(ArchiveOpen, AutoPackingKeepsTheSmallerForm) {
  zvapack::Layout layout;
  Build(SampleTree(), Version(5), &layout);
  EXPECT_TRUE(EntryNamed(layout, "grp/Title.png").packed);
  EXPECT_TRUE(EntryNamed(layout, "readme.txt").packed);
  EXPECT_FALSE(EntryNamed(layout, "grp/sub/deep.dat").packed);  // noise
  EXPECT_FALSE(EntryNamed(layout, "empty.bin").packed);
  EXPECT_LT(EntryNamed(layout, "grp/Title.png").storedSize, 4000u / 4);
}

TEST(ArchiveOpen, CallersImageIsGivenBackUnchanged) {
  for (int version = 1; version <= 5; version++) {
    const auto archive = Build(SampleTree(), Version(version));
    auto image = archive;
    ArchiveState st;
    ClearArchiveState(&st);
    ASSERT_EQ(OpenArchiveMem(&st, image.data(), static_cast<uint32_t>(image.size()), nullptr), 0);
    EXPECT_NE(image, archive);  // unscrambled in place while open
    std::vector<uint8_t> got;
    ASSERT_TRUE(ReadEntry(&st, "grp/sub/deep.dat", &got));
    EXPECT_EQ(got, Noise(300, 3));
    EXPECT_EQ(OpenArchiveMem(&st, image.data(), static_cast<uint32_t>(image.size()), nullptr), -1);  // not closed
    EXPECT_EQ(CloseArchiveMem(&st), 0);
    EXPECT_EQ(image, archive) << "version " << version;
    EXPECT_TRUE(IsArchiveClosed(&st));
    EXPECT_EQ(CloseArchive(&st), 0);  // closing a closed state
  }
}

TEST(ArchiveOpen, KeyPositionsOfVersions4And5) {
  const std::vector<uint8_t> data = Text("fourteen bytes");
  ASSERT_EQ(data.size(), 14u);
  zvapack::Node tree = Folder("", {File("noise.bin", Noise(5, 1), Packing::Store), File("f", data, Packing::Store)});
  uint8_t key[12];
  MakeArchiveKey(nullptr, key);
  for (int version : {4, 5}) {
    zvapack::Options plain = Version(version);
    plain.scramble = false;
    zvapack::Layout layout;
    const auto clear = Build(tree, plain, &layout);
    const auto scrambled = Build(tree, Version(version));
    const uint32_t at = EntryNamed(layout, "f").dataOffset;
    const uint8_t expected = version == 5 ? key[2] : key[at % 12];
    EXPECT_EQ(static_cast<uint8_t>(clear[at] ^ scrambled[at]), expected) << "version " << version;
    EXPECT_EQ(clear[at], 'f');
  }
}

TEST(ArchiveOpen, KeysAndRetryKey) {
  struct Case {
    const char* what;
    bool retry;
    const char* packedWith;
    const char* openedWith;
    bool opens;
  };
  const Case cases[] = {
      {"built-in key", false, "", nullptr, true},
      {"retry key after one failed magic test", true, "", nullptr, true},
      {"key string", false, "secret", "secret", true},
      {"key string needed", false, "secret", nullptr, false},
      {"wrong key string", false, "secret", "other", false},
  };
  for (int version : {3, 5}) {
    for (const Case& c : cases) {
      zvapack::Options o = Version(version);
      o.retryKey = c.retry;
      o.keyString = c.packedWith;
      const auto archive = Build(SampleTree(), o);
      for (Mode mode : {Mode::Mem, Mode::Stream, Mode::Whole}) {
        Opened a(archive, mode, c.openedWith);
        EXPECT_EQ(a.result() == 0, c.opens) << c.what << " " << ModeName(mode) << " v" << version;
        if (a.result() != 0) {
          EXPECT_TRUE(IsArchiveClosed(a.st()));
          if (mode == Mode::Mem) {
            EXPECT_EQ(a.image(), archive) << c.what;
          }
          continue;
        }
        std::vector<uint8_t> got;
        ASSERT_TRUE(ReadEntry(a.st(), "readme.txt", &got)) << c.what;
        EXPECT_EQ(got.size(), FilesOf(SampleTree())[1].data.size());
      }
    }
  }
}

TEST(ArchiveOpen, MissingOrShortFilesAreRefused) {
  TempDir dir;
  ArchiveState st;
  ClearArchiveState(&st);
  EXPECT_EQ(OpenArchiveStream(&st, (dir.path() + "/none.zva").c_str(), nullptr), -1);
  EXPECT_EQ(OpenArchiveWhole(&st, (dir.path() + "/none.zva").c_str(), nullptr, 0), -1);
  const auto archive = Build(SampleTree(), Version(4));
  for (size_t cut : {0, 5, 8, 20, 27}) {
    std::vector<uint8_t> part(archive.begin(), archive.begin() + cut);
    const std::string p = dir.Write("short.zva", part);
    EXPECT_EQ(OpenArchiveStream(&st, p.c_str(), nullptr), -1) << cut;
    EXPECT_EQ(OpenArchiveWhole(&st, p.c_str(), nullptr, 0), -1) << cut;
    EXPECT_EQ(OpenArchiveMem(&st, part.data(), static_cast<uint32_t>(part.size()), nullptr), -1) << cut;
    EXPECT_EQ(part, std::vector<uint8_t>(archive.begin(), archive.begin() + cut));
    EXPECT_TRUE(IsArchiveClosed(&st));
  }
}

TEST(ArchiveOpen, WholeReadWithoutWaitFinishesOnFirstUse) {
  TempDir dir;
  const auto archive = Build(SampleTree(), Version(5));
  const std::string p = dir.Write("a.zva", archive);
  ArchiveState st;
  ClearArchiveState(&st);
  ASSERT_EQ(OpenArchiveWhole(&st, p.c_str(), nullptr, 1), 0);
  EXPECT_EQ(st.readPending, 1u);
  std::vector<uint8_t> got;
  ASSERT_TRUE(ReadEntry(&st, "grp/Title.png", &got));
  EXPECT_EQ(st.readPending, 0u);
  EXPECT_EQ(got, Pattern(4000, 2));
  EXPECT_EQ(FinishArchiveAsyncOpen(&st), 1);
  EXPECT_EQ(CloseArchive(&st), 0);
}

// ---- malformed archives ----

struct Corruption {
  const char* what;
  int version;
  // Edits a plain build; the layout tells where things are.
  void (*edit)(std::vector<uint8_t>* image, const zvapack::Layout& layout);
};

void SetHeaderBlockOffset(std::vector<uint8_t>* v, const zvapack::Layout& l) { Put32(v, 12, static_cast<uint32_t>(v->size()) - l.headerBlockSize + 1); }
void SetHeaderBlockSize(std::vector<uint8_t>* v, const zvapack::Layout&) { Put32(v, 4, 0xFFFFFF00u); }
void SetFileTablePastBlock(std::vector<uint8_t>* v, const zvapack::Layout& l) { Put32(v, 16, l.headerBlockSize + 4); }
void SetDirTablePastBlock(std::vector<uint8_t>* v, const zvapack::Layout& l) { Put32(v, 20, l.headerBlockSize - 8); }
void SetNameOffsetOutside(std::vector<uint8_t>* v, const zvapack::Layout& l) {
  Put32(v, EntryNamed(l, "A.PNG").entryOffset, l.fileTableOffset - l.headerBlockOffset - 2);
}
void SetNameLengthOutside(std::vector<uint8_t>* v, const zvapack::Layout& l) {
  Put16(v, EntryNamed(l, "readme.txt").nameOffset, 0x4000);
}
void SetEntryCountPastTable(std::vector<uint8_t>* v, const zvapack::Layout& l) { Put32(v, l.dirTableOffset + 8, 1000); }
void SetFirstEntryPastTable(std::vector<uint8_t>* v, const zvapack::Layout& l) { Put32(v, l.dirTableOffset + 12, 0xFFFFFFF0u); }
void SetDirRecordPastTable(std::vector<uint8_t>* v, const zvapack::Layout& l) {
  Put32(v, EntryNamed(l, "grp").entryOffset + 32, 0x7FFFFFF0u);
}
void SetDataPastEnd(std::vector<uint8_t>* v, const zvapack::Layout& l) {
  Put32(v, EntryNamed(l, "grp/sub/deep.dat").entryOffset + 32, static_cast<uint32_t>(v->size()));
}
void SetDataSizePastEnd(std::vector<uint8_t>* v, const zvapack::Layout& l) {
  Put32(v, EntryNamed(l, "grp/sub/deep.dat").entryOffset + 36, 0xFFFFFFF0u);
}
void SetDataOverTheTables(std::vector<uint8_t>* v, const zvapack::Layout& l) {
  Put32(v, EntryNamed(l, "grp/sub/deep.dat").entryOffset + 32, l.headerBlockOffset - l.dataStart);
}
void SetPackedSizeBelow9(std::vector<uint8_t>* v, const zvapack::Layout& l) {
  Put32(v, EntryNamed(l, "grp/Title.png").entryOffset + 40, 8);
}
void SetImpossibleRatio(std::vector<uint8_t>* v, const zvapack::Layout& l) {
  Put32(v, EntryNamed(l, "grp/Title.png").entryOffset + 36, 0xF0000000u);
}
void SetCycle(std::vector<uint8_t>* v, const zvapack::Layout& l) {
  // grp/sub's folder entry points back at the root record.
  Put32(v, EntryNamed(l, "grp/sub").entryOffset + 32, 0);
}
void SetSelfLoop(std::vector<uint8_t>* v, const zvapack::Layout& l) {
  const auto& sub = EntryNamed(l, "grp/sub");
  Put32(v, sub.entryOffset + 32, Get32(*v, EntryNamed(l, "grp").entryOffset + 32));
}
void SetParentOutside(std::vector<uint8_t>* v, const zvapack::Layout& l) {
  Put32(v, EntryNamed(l, "grp").dirRecordOffset + 4, 0x10000);
}
void SetSharedEntries(std::vector<uint8_t>* v, const zvapack::Layout& l) {
  // Two folders list the root's first three files as well: more entries than the table holds.
  for (const char* folder : {"grp", "\x83\x5C"}) {
    Put32(v, EntryNamed(l, folder).dirRecordOffset + 8, 3);
    Put32(v, EntryNamed(l, folder).dirRecordOffset + 12, 0);
  }
}

TEST(ArchiveMalformed, RefusedWithTheImageUntouched) {
  const Corruption cases[] = {
      {"header block offset past the end", 4, SetHeaderBlockOffset},
      {"header block size past the end", 5, SetHeaderBlockSize},
      {"file table offset past the block", 4, SetFileTablePastBlock},
      {"directory table without room for the root", 5, SetDirTablePastBlock},
      {"name entry outside the name table", 4, SetNameOffsetOutside},
      {"name length past the name table", 5, SetNameLengthOutside},
      {"entry count past the file table", 1, SetEntryCountPastTable},
      {"first entry past the file table", 5, SetFirstEntryPastTable},
      {"directory record past its table", 4, SetDirRecordPastTable},
      {"data offset past the end", 5, SetDataPastEnd},
      {"data size past the end", 2, SetDataSizePastEnd},
      {"file data over the header block", 5, SetDataOverTheTables},
      {"file data over the header block, version 3", 3, SetDataOverTheTables},
      {"packed size below 9", 5, SetPackedSizeBelow9},
      {"more data than a packed block can give", 3, SetImpossibleRatio},
      {"cyclic directories", 5, SetCycle},
      {"directory that contains itself", 4, SetSelfLoop},
      {"parent outside the tree", 5, SetParentOutside},
      {"directories sharing entries", 5, SetSharedEntries},
  };
  for (const Corruption& c : cases) {
    zvapack::Options o = Version(c.version);
    o.scramble = false;
    zvapack::Layout layout;
    auto image = Build(SampleTree(), o, &layout);
    c.edit(&image, layout);
    zvapack::ScrambleArchive(&image, layout);
    for (Mode mode : {Mode::Mem, Mode::Stream, Mode::Whole}) {
      Opened a(image, mode);
      EXPECT_EQ(a.result(), -1) << c.what << " " << ModeName(mode);
      EXPECT_TRUE(IsArchiveClosed(a.st())) << c.what;
      EXPECT_EQ(a.image(), image) << c.what;
    }
  }
}

TEST(ArchiveMalformed, DeepButFiniteTreesOpenUpToTheLimit) {
  auto chain = [](int depth) {
    zvapack::Node leaf = File("x", Text("leaf"));
    for (int i = 0; i < depth; i++) leaf = Folder("d", {leaf});
    return Folder("", {leaf});
  };
  for (int depth : {ZVA_MAX_DIR_DEPTH, ZVA_MAX_DIR_DEPTH + 1}) {
    auto image = Build(chain(depth), Version(5));
    Opened a(image, Mode::Mem);
    EXPECT_EQ(a.result(), depth <= ZVA_MAX_DIR_DEPTH ? 0 : -1) << depth;
  }
}

TEST(ArchiveMalformed, VersionAboveFiveIsRefused) {
  for (int version : {4, 5}) {
    zvapack::Options o = Version(version);
    o.scramble = false;
    zvapack::Layout layout;
    auto image = Build(SampleTree(), o, &layout);
    Put16(&image, 2, 6);
    zvapack::ScrambleArchive(&image, layout);
    for (Mode mode : {Mode::Mem, Mode::Stream, Mode::Whole}) {
      Opened a(image, mode);
      EXPECT_EQ(a.result(), -1);
      EXPECT_EQ(a.image(), image);
    }
  }
}

// A packed entry whose block does not fit its entry is refused; the rest of the
// archive still reads.
TEST(ArchiveMalformed, BadPackedEntryIsRefusedAlone) {
  struct Case {
    const char* what;
    void (*edit)(std::vector<uint8_t>* image, const zvapack::EntryInfo& e);
  };
  const Case cases[] = {
      {"unpacked size above the data size",
       [](std::vector<uint8_t>* v, const zvapack::EntryInfo& e) { Put32(v, e.dataOffset, e.dataSize + 1000); }},
      {"unpacked size below the data size",
       [](std::vector<uint8_t>* v, const zvapack::EntryInfo& e) { Put32(v, e.dataOffset, e.dataSize - 1); }},
      {"block longer than the stored bytes",
       [](std::vector<uint8_t>* v, const zvapack::EntryInfo& e) { Put32(v, e.dataOffset + 4, e.storedSize + 1); }},
      {"distance code 3",
       [](std::vector<uint8_t>* v, const zvapack::EntryInfo& e) {
         const uint8_t esc = (*v)[e.dataOffset + 8];
         (*v)[e.dataOffset + 9] = esc;
         (*v)[e.dataOffset + 10] = static_cast<uint8_t>(esc <= 3 ? 4 : 3);
       }},
  };
  for (int version : {2, 4, 5}) {
    for (const Case& c : cases) {
      zvapack::Options o = Version(version);
      o.scramble = false;
      zvapack::Layout layout;
      auto image = Build(SampleTree(), o, &layout);
      const auto& title = EntryNamed(layout, "grp/Title.png");
      ASSERT_TRUE(title.packed);
      c.edit(&image, title);
      zvapack::ScrambleArchive(&image, layout);
      for (Mode mode : {Mode::Mem, Mode::Stream}) {
        for (int async : {0, 1}) {
          Opened a(image, mode);
          ASSERT_EQ(a.result(), 0) << c.what;
          std::vector<uint8_t> got;
          const bool opened = ReadEntry(a.st(), "grp/Title.png", &got, 4096, async);
          EXPECT_TRUE(!opened || got.empty()) << c.what << " " << ModeName(mode) << " v" << version;
          if (!async) {
            EXPECT_FALSE(opened) << c.what;
          }
          ASSERT_TRUE(ReadEntry(a.st(), "readme.txt", &got)) << c.what;
          EXPECT_FALSE(got.empty());
        }
      }
    }
  }
}

// Refusals of malformed input leave a line in the log.
class ArchiveLog : public LogFileTest {};

TEST_F(ArchiveLog, RefusalsAreLogged) {
  zvapack::Options o = Version(5);
  o.scramble = false;
  zvapack::Layout layout;
  auto image = Build(SampleTree(), o, &layout);
  SetCycle(&image, layout);
  zvapack::ScrambleArchive(&image, layout);
  ArchiveState st;
  ClearArchiveState(&st);
  EXPECT_EQ(OpenArchiveMem(&st, image.data(), static_cast<uint32_t>(image.size()), nullptr), -1);
  auto bad = Block(6, 0xFF, {'a', 'b', 0xFF, 0x03, 0x00});
  std::vector<uint8_t> dest(6);
  EXPECT_EQ(DecompressArchiveData(bad.data(), dest.data()), ZVA_LZ_BAD);
  const std::string log = LogText();
  EXPECT_NE(log.find("アーカイブファイル (メモリ) の形式が正しくありません"), std::string::npos) << log;
  EXPECT_NE(log.find("圧縮データの形式が正しくありません"), std::string::npos) << log;
}

}  // namespace
