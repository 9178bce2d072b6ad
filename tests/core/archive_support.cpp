#include "archive_support.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/archivedir.h"

namespace archtest {

using zvapack::Node;

Node File(const std::string& name, std::vector<uint8_t> data, zvapack::Packing packing) {
  Node n;
  n.name = name;
  n.data = std::move(data);
  n.packing = packing;
  n.creation = UnixTimeToFileTime(1600000000, 0);
  n.access = UnixTimeToFileTime(1600000100, 0);
  n.write = UnixTimeToFileTime(1600000200, 0);
  return n;
}

Node Folder(const std::string& name, std::vector<Node> children) {
  Node n;
  n.name = name;
  n.directory = true;
  n.children = std::move(children);
  n.creation = UnixTimeToFileTime(1500000000, 0);
  n.write = UnixTimeToFileTime(1500000300, 0);
  return n;
}

std::vector<uint8_t> Pattern(size_t size, uint32_t seed) {
  std::vector<uint8_t> v(size);
  for (size_t i = 0; i < size; i++) v[i] = static_cast<uint8_t>((i % 37) * 7 + (i / 500) + seed);
  return v;
}

std::vector<uint8_t> Noise(size_t size, uint32_t seed) {
  std::vector<uint8_t> v(size);
  uint32_t x = seed * 2654435761u + 12345;
  for (size_t i = 0; i < size; i++) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    v[i] = static_cast<uint8_t>(x >> 11);
  }
  return v;
}

std::vector<uint8_t> Text(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

zvapack::Options Version(int version) {
  zvapack::Options o;
  o.version = version;
  return o;
}

std::vector<uint8_t> Build(const Node& root, const zvapack::Options& options, zvapack::Layout* layout) {
  std::vector<uint8_t> out;
  std::string error;
  EXPECT_TRUE(zvapack::BuildArchive(root, options, &out, layout, &error)) << error;
  return out;
}

Node SampleTree(zvapack::Packing packing) {
  std::string text;
  for (int i = 0; i < 60; i++) text += "line " + std::to_string(i % 7) + " of the sample text\r\n";
  return Folder("", {
      File("A.PNG", Pattern(100, 1), packing),
      File("readme.txt", Text(text), packing),
      File("empty.bin", {}, packing),
      Folder("grp", {
          File("Title.png", Pattern(4000, 2), packing),
          Folder("sub", {File("deep.dat", Noise(300, 3), packing)}),
      }),
      Folder("\x83\x5C", {File("\x95\x5C.txt", Text("kanji with a 0x5C second byte"), packing)}),
  });
}

static void Collect(const Node& n, const std::string& prefix, std::vector<FileData>* out) {
  for (const Node& c : n.children) {
    const std::string path = prefix.empty() ? c.name : prefix + "/" + c.name;
    if (c.directory) {
      Collect(c, path, out);
    } else {
      out->push_back({path, c.data});
    }
  }
}

std::vector<FileData> FilesOf(const Node& root) {
  std::vector<FileData> out;
  Collect(root, "", &out);
  return out;
}

bool ReadEntry(ArchiveState* st, const std::string& path, std::vector<uint8_t>* out, uint32_t chunk, int async) {
  ArchiveEntryReader r;
  if (OpenArchiveEntry(&r, st, path.c_str(), async) != 0) return false;
  out->clear();
  std::vector<uint8_t> buf(chunk);
  for (;;) {
    const uint32_t n = ReadArchiveEntry(&r, buf.data(), chunk);
    if (n == 0) break;
    PollArchiveEntryRead(&r);
    out->insert(out->end(), buf.begin(), buf.begin() + n);
  }
  CloseArchiveEntry(&r);
  return true;
}

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string templ = std::string(base && *base ? base : "/tmp") + "/zarvo-archtest-XXXXXX";
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back(0);
  if (mkdtemp(buf.data())) path_ = buf.data();
  EXPECT_FALSE(path_.empty());
}

static void RemoveTree(const std::string& path) {
  if (DIR* d = opendir(path.c_str())) {
    while (dirent* e = readdir(d)) {
      if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
      const std::string child = path + "/" + e->d_name;
      struct stat st;
      if (lstat(child.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        RemoveTree(child);
      } else {
        unlink(child.c_str());
      }
    }
    closedir(d);
  }
  rmdir(path.c_str());
}

TempDir::~TempDir() {
  if (!path_.empty()) RemoveTree(path_);
}

std::string TempDir::Write(const std::string& relative, const std::vector<uint8_t>& bytes) const {
  const std::string p = path_ + "/" + relative;
  FILE* f = std::fopen(p.c_str(), "wb");
  EXPECT_NE(f, nullptr) << p;
  if (f) {
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  return p;
}

std::string TempDir::MakeDir(const std::string& relative) const {
  const std::string p = path_ + "/" + relative;
  mkdir(p.c_str(), 0755);
  return p;
}

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  std::vector<uint8_t> out;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return out;
  uint8_t buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0) out.insert(out.end(), buf, buf + n);
  std::fclose(f);
  return out;
}

void Put32(std::vector<uint8_t>* image, uint32_t at, uint32_t value) {
  for (int i = 0; i < 4; i++) (*image)[at + i] = static_cast<uint8_t>(value >> (8 * i));
}
void Put16(std::vector<uint8_t>* image, uint32_t at, uint16_t value) {
  (*image)[at] = static_cast<uint8_t>(value);
  (*image)[at + 1] = static_cast<uint8_t>(value >> 8);
}
uint32_t Get32(const std::vector<uint8_t>& image, uint32_t at) {
  return image[at] | image[at + 1] << 8 | image[at + 2] << 16 | static_cast<uint32_t>(image[at + 3]) << 24;
}

const zvapack::EntryInfo& EntryNamed(const zvapack::Layout& layout, const std::string& path) {
  for (const auto& e : layout.entries)
    if (e.path == path) return e;
  ADD_FAILURE() << "no entry " << path;
  static zvapack::EntryInfo none;
  return none;
}

}  // namespace archtest
