// Archives built at test time with zvapack, and small helpers to read them back.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/archive.h"
#include "zvapack.h"

namespace archtest {

zvapack::Node File(const std::string& name, std::vector<uint8_t> data,
                   zvapack::Packing packing = zvapack::Packing::Auto);
zvapack::Node Folder(const std::string& name, std::vector<zvapack::Node> children);

// Compressible bytes (a repeating pattern with a seed-dependent twist) and noise.
std::vector<uint8_t> Pattern(size_t size, uint32_t seed);
std::vector<uint8_t> Noise(size_t size, uint32_t seed);
std::vector<uint8_t> Text(const std::string& s);

std::vector<uint8_t> Build(const zvapack::Node& root, const zvapack::Options& options,
                           zvapack::Layout* layout = nullptr);
zvapack::Options Version(int version);

// A tree with nested folders, an empty file, a packed-friendly and a noisy
// file, and code page 932 names whose second byte is 0x5C ("ソ" and "表").
zvapack::Node SampleTree(zvapack::Packing packing = zvapack::Packing::Auto);
// Every file of a tree: "/"-separated path and contents.
struct FileData {
  std::string path;
  std::vector<uint8_t> data;
};
std::vector<FileData> FilesOf(const zvapack::Node& root);

// Reads an entry through OpenArchiveEntry in reads of `chunk` bytes; false when
// it cannot be opened.
bool ReadEntry(ArchiveState* st, const std::string& path, std::vector<uint8_t>* out, uint32_t chunk = 777,
               int async = 0);

// A private temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }
  std::string Write(const std::string& relative, const std::vector<uint8_t>& bytes) const;
  std::string MakeDir(const std::string& relative) const;

 private:
  std::string path_;
};

std::vector<uint8_t> ReadFileBytes(const std::string& path);

// Archive byte edits on a plain (unscrambled) build, scrambled afterwards.
void Put32(std::vector<uint8_t>* image, uint32_t at, uint32_t value);
void Put16(std::vector<uint8_t>* image, uint32_t at, uint16_t value);
uint32_t Get32(const std::vector<uint8_t>& image, uint32_t at);
const zvapack::EntryInfo& EntryNamed(const zvapack::Layout& layout, const std::string& path);

}  // namespace archtest
