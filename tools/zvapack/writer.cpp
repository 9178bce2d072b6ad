// Archive layout written here: the header, the data area (each file's stored
// bytes in file-table order), then the header block (name table, file table,
// directory table). Directories are laid out breadth first: the root's entries
// first, each folder's entries side by side.
#include <cstring>

#include "core/archive.h"
#include "zvapack.h"

namespace zvapack {

void Put32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  for (int i = 0; i < 4; i++) v[at + i] = static_cast<uint8_t>(x >> (8 * i));
}

namespace {

constexpr uint32_t kAttrArchive = 0x20;

void Put16(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  v[at] = static_cast<uint8_t>(x);
  v[at + 1] = static_cast<uint8_t>(x >> 8);
}
void PutTime(std::vector<uint8_t>& v, size_t at, const FILETIME& t) {
  Put32(v, at, t.dwLowDateTime);
  Put32(v, at + 4, t.dwHighDateTime);
}

struct Dir {
  const Node* node;
  uint32_t firstEntry = 0;
  uint32_t count = 0;
  int parent = -1;
  int ownEntry = -1;
};
struct Entry {
  const Node* node;
  std::string path;
  int dir = -1;  // folders: their index in the directory list
  ArchiveName upper{};
  uint32_t nameOffset = 0;
  uint32_t dataOffset = 0;  // from the data start; folders: record offset
  uint32_t stored = 0;
  bool packed = false;
  std::vector<uint8_t> block;
};

bool Fail(std::string* error, const std::string& text) {
  if (error) *error = text;
  return false;
}

}  // namespace

void ScrambleArchive(std::vector<uint8_t>* image, const Layout& layout) {
  std::vector<uint8_t>& v = *image;
  if (layout.version < 5) {
    XorArchiveData(static_cast<uint32_t>(v.size()), v.data(), 0, layout.key);
    return;
  }
  XorArchiveData(layout.headerSize, v.data(), 0, layout.key);
  XorArchiveData(layout.headerBlockSize, v.data() + layout.headerBlockOffset, 0, layout.key);
  for (const EntryInfo& e : layout.entries) {
    if (e.directory || e.dataSize == 0) continue;
    XorArchiveData(e.storedSize, v.data() + e.dataOffset, e.dataSize, layout.key);
  }
}

bool BuildArchive(const Node& root, const Options& options, std::vector<uint8_t>* out, Layout* layoutOut,
                  std::string* error) {
  const int version = options.version;
  if (version < 1 || version > ZVA_MAX_VERSION) return Fail(error, "version must be 1 to 5");
  const int charSet = version >= 4 ? ArchiveCharSetOf(options.codePage) : 0;
  const uint32_t entrySize = version >= 2 ? ZVA_ENTRY_SIZE : ZVA_ENTRY_SIZE_V1;
  const uint32_t headerSize = version >= 4 ? ZVA_HEADER_SIZE : ZVA_HEADER_SIZE_OLD;

  // Breadth-first walk: directory records and file entries.
  std::vector<Dir> dirs;
  std::vector<Entry> entries;
  dirs.push_back({&root});
  for (size_t d = 0; d < dirs.size(); d++) {
    const Node* node = dirs[d].node;
    const std::string prefix = d == 0 ? std::string() : entries[static_cast<size_t>(dirs[d].ownEntry)].path + "/";
    dirs[d].firstEntry = static_cast<uint32_t>(entries.size());
    dirs[d].count = static_cast<uint32_t>(node->children.size());
    for (const Node& child : node->children) {
      Entry e;
      e.node = &child;
      e.path = prefix + child.name;
      int consumed = 0;
      NormalizeArchiveName(child.name.c_str(), &e.upper, charSet, &consumed);
      if (child.name.empty() || static_cast<size_t>(consumed) != child.name.size())
        return Fail(error, "bad name \"" + e.path + "\"");
      if (e.upper.length > ZVA_NAME_BYTES / 4) return Fail(error, "name too long \"" + e.path + "\"");
      for (uint32_t i = dirs[d].firstEntry; i < entries.size(); i++) {
        const ArchiveName& o = entries[i].upper;
        if (o.length == e.upper.length && std::memcmp(o.name, e.upper.name, 4u * o.length) == 0)
          return Fail(error, "two entries named \"" + e.path + "\" (names are compared upper-cased)");
      }
      if (child.directory) {
        e.dir = static_cast<int>(dirs.size());
        dirs.push_back({&child, 0, 0, static_cast<int>(d), static_cast<int>(entries.size())});
      }
      entries.push_back(std::move(e));
    }
  }

  // Name table.
  uint64_t nameSize = 0;
  for (Entry& e : entries) {
    e.nameOffset = static_cast<uint32_t>(nameSize);
    nameSize += 4 + 8ull * e.upper.length;
  }
  // Data area.
  uint64_t dataSize = 0;
  for (Entry& e : entries) {
    if (e.node->directory) continue;
    const std::vector<uint8_t>& data = e.node->data;
    if (data.size() > 0xFFFFFFF0u) return Fail(error, "file too large \"" + e.path + "\"");
    if (e.node->packing == Packing::Pack && version < 2) return Fail(error, "version 1 stores every file");
    if (version >= 2 && e.node->packing != Packing::Store && !data.empty()) {
      std::vector<uint8_t> block = PackLz(data.data(), data.size(), options.level);
      if (e.node->packing == Packing::Pack || block.size() < data.size()) {
        e.packed = true;
        e.block = std::move(block);
      }
    }
    e.stored = static_cast<uint32_t>(e.packed ? e.block.size() : data.size());
    e.dataOffset = static_cast<uint32_t>(dataSize);
    dataSize += e.stored;
  }
  for (Entry& e : entries)
    if (e.dir >= 0) e.dataOffset = static_cast<uint32_t>(e.dir) * ZVA_DIR_RECORD_SIZE;

  const uint64_t fileTableSize = static_cast<uint64_t>(entries.size()) * entrySize;
  const uint64_t dirTableSize = static_cast<uint64_t>(dirs.size()) * ZVA_DIR_RECORD_SIZE;
  const uint64_t blockSize = nameSize + fileTableSize + dirTableSize;
  const uint64_t total = headerSize + dataSize + blockSize;
  if (total > 0xFFFFFFFFull) return Fail(error, "archive larger than 4 GB");

  Layout layout;
  layout.version = version;
  layout.headerSize = headerSize;
  layout.dataStart = headerSize;
  layout.headerBlockOffset = static_cast<uint32_t>(headerSize + dataSize);
  layout.headerBlockSize = static_cast<uint32_t>(blockSize);
  layout.fileTableOffset = static_cast<uint32_t>(layout.headerBlockOffset + nameSize);
  layout.dirTableOffset = static_cast<uint32_t>(layout.fileTableOffset + fileTableSize);
  if (options.retryKey) {
    MakeArchiveRetryKey(layout.key);
  } else {
    MakeArchiveKey(options.keyString.empty() ? nullptr : options.keyString.c_str(), layout.key);
  }

  std::vector<uint8_t> v(static_cast<size_t>(total), 0);
  // Header.
  v[0] = 'Z';
  v[1] = 'V';
  Put16(v, 2, static_cast<uint32_t>(version));
  Put32(v, 4, layout.headerBlockSize);
  Put32(v, 8, layout.dataStart);
  Put32(v, 12, layout.headerBlockOffset);
  Put32(v, 16, static_cast<uint32_t>(nameSize));
  Put32(v, 20, static_cast<uint32_t>(nameSize + fileTableSize));
  if (version >= 4) Put32(v, 24, options.codePage);

  const size_t names = layout.headerBlockOffset;
  const size_t files = layout.fileTableOffset;
  const size_t records = layout.dirTableOffset;
  for (size_t i = 0; i < entries.size(); i++) {
    const Entry& e = entries[i];
    const Node& n = *e.node;
    // Name entry: length, sum, upper-cased name, name with its case kept.
    const size_t at = names + e.nameOffset;
    Put16(v, at, e.upper.length);
    Put16(v, at + 2, e.upper.sum);
    std::memcpy(&v[at + 4], e.upper.name, 4u * e.upper.length);
    std::memcpy(&v[at + 4 + 4u * e.upper.length], n.name.data(), n.name.size());
    // File entry.
    const size_t fe = files + i * entrySize;
    uint32_t attributes = n.attributes ? n.attributes : (n.directory ? ZVA_ATTR_DIRECTORY : kAttrArchive);
    attributes = n.directory ? (attributes | ZVA_ATTR_DIRECTORY) : (attributes & ~ZVA_ATTR_DIRECTORY);
    Put32(v, fe, e.nameOffset);
    Put32(v, fe + 4, attributes);
    PutTime(v, fe + 8, n.creation);
    PutTime(v, fe + 16, n.access);
    PutTime(v, fe + 24, n.write);
    Put32(v, fe + 32, e.dataOffset);
    Put32(v, fe + 36, n.directory ? 0 : static_cast<uint32_t>(n.data.size()));
    if (version >= 2) Put32(v, fe + 40, e.packed ? e.stored : ZVA_STORED);
    // Stored bytes.
    if (!n.directory && e.stored > 0) {
      const uint8_t* src = e.packed ? e.block.data() : n.data.data();
      std::memcpy(&v[layout.dataStart + e.dataOffset], src, e.stored);
    }
    EntryInfo info;
    info.path = e.path;
    info.directory = n.directory;
    info.entryOffset = static_cast<uint32_t>(fe);
    info.nameOffset = static_cast<uint32_t>(at);
    info.dirRecordOffset = e.dir >= 0 ? static_cast<uint32_t>(records + e.dataOffset) : 0;
    info.dataOffset = n.directory ? 0 : layout.dataStart + e.dataOffset;
    info.dataSize = n.directory ? 0 : static_cast<uint32_t>(n.data.size());
    info.storedSize = n.directory ? 0 : e.stored;
    info.packed = e.packed;
    layout.entries.push_back(std::move(info));
  }
  // Directory records: own entry (not read by the engine), parent, count, first entry.
  for (size_t d = 0; d < dirs.size(); d++) {
    const size_t at = records + d * ZVA_DIR_RECORD_SIZE;
    Put32(v, at, dirs[d].ownEntry < 0 ? 0xFFFFFFFFu : static_cast<uint32_t>(dirs[d].ownEntry) * entrySize);
    Put32(v, at + 4, dirs[d].parent < 0 ? ZVA_NO_PARENT : static_cast<uint32_t>(dirs[d].parent) * ZVA_DIR_RECORD_SIZE);
    Put32(v, at + 8, dirs[d].count);
    Put32(v, at + 12, dirs[d].firstEntry * entrySize);
  }

  if (options.scramble) ScrambleArchive(&v, layout);
  *out = std::move(v);
  if (layoutOut) *layoutOut = std::move(layout);
  return true;
}

}  // namespace zvapack
