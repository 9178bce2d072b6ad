// Folder input and archive output of the packer.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "zvapack.h"

namespace zvapack {
namespace {

constexpr uint32_t kAttrReadOnly = 0x01;
constexpr uint32_t kAttrHidden = 0x02;
constexpr uint32_t kAttrDirectory = 0x10;
constexpr uint32_t kAttrArchive = 0x20;
constexpr int kMaxDepth = 200;

bool Fail(std::string* error, const std::string& text) {
  if (error) *error = text;
  return false;
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* out) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  out->clear();
  uint8_t buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0) out->insert(out->end(), buf, buf + n);
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

// Attributes and times of one file: creation from the birth time where the file
// system keeps one, else the modification time.
bool Describe(const std::string& path, const std::string& name, Node* node) {
  struct statx sx;
  if (statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) return false;
  node->directory = S_ISDIR(sx.stx_mode);
  uint32_t attributes = node->directory ? kAttrDirectory : kAttrArchive;
  if (!(sx.stx_mode & S_IWUSR)) attributes |= kAttrReadOnly;
  if (!name.empty() && name[0] == '.') attributes |= kAttrHidden;
  node->attributes = attributes;
  const statx_timestamp& born = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_mtime;
  node->creation = UnixTimeToFileTime(born.tv_sec, born.tv_nsec);
  node->access = UnixTimeToFileTime(sx.stx_atime.tv_sec, sx.stx_atime.tv_nsec);
  node->write = UnixTimeToFileTime(sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec);
  return true;
}

bool LoadChildren(const std::string& folder, Node* parent, int depth, std::string* error) {
  if (depth > kMaxDepth) return Fail(error, "folders nested too deep at " + folder);
  DIR* d = opendir(folder.c_str());
  if (!d) return Fail(error, "cannot read folder " + folder + ": " + std::strerror(errno));
  std::vector<std::string> names;
  while (dirent* e = readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    names.push_back(e->d_name);
  }
  closedir(d);
  std::vector<Node> children;
  for (const std::string& native : names) {
    const std::string path = folder + "/" + native;
    Node node;
    node.name = Utf8ToCodePage(932, native.c_str());
    if (node.name.empty()) return Fail(error, "name has no code page 932 form: " + path);
    if (!Describe(path, native, &node)) return Fail(error, "cannot read " + path + ": " + std::strerror(errno));
    if (node.directory) {
      if (!LoadChildren(path, &node, depth + 1, error)) return false;
    } else {
      struct stat st;
      if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;  // sockets, devices, ...
      if (!ReadWholeFile(path, &node.data)) return Fail(error, "cannot read " + path + ": " + std::strerror(errno));
    }
    children.push_back(std::move(node));
  }
  std::sort(children.begin(), children.end(), [](const Node& a, const Node& b) { return a.name < b.name; });
  parent->children = std::move(children);
  return true;
}

}  // namespace

bool LoadFolder(const std::string& folder, Node* root, std::string* error) {
  *root = Node();
  root->directory = true;
  struct stat st;
  if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return Fail(error, "not a folder: " + folder);
  return LoadChildren(folder, root, 0, error);
}

std::string ArchivePathFor(const std::string& folder, const std::string& extension) {
  std::string base = folder;
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  return base + "." + extension;
}

bool WriteArchiveFile(const std::string& path, const std::vector<uint8_t>& image, std::string* error) {
  const std::string temp = path + ".part";
  FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) return Fail(error, "cannot write " + temp + ": " + std::strerror(errno));
  const bool written = std::fwrite(image.data(), 1, image.size(), f) == image.size();
  const bool closed = std::fclose(f) == 0;
  if (!written || !closed || std::rename(temp.c_str(), path.c_str()) != 0) {
    std::remove(temp.c_str());
    return Fail(error, "cannot write " + path);
  }
  return true;
}

bool PackFolder(const std::string& folder, const std::string& outPath, const Options& options, std::string* error) {
  Node root;
  if (!LoadFolder(folder, &root, error)) return false;
  std::vector<uint8_t> image;
  if (!BuildArchive(root, options, &image, nullptr, error)) return false;
  return WriteArchiveFile(outPath, image, error);
}

}  // namespace zvapack
