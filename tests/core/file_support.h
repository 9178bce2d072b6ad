// Temporary folders and files for the file-layer tests.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// A fresh folder under $TMPDIR (else /tmp), made the current folder while it
// lives and removed with everything in it afterwards.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return path_; }  // native, no trailing "/"
  // name is native (UTF-8, "/"-separated), relative to the folder.
  void Write(const std::string& name, const std::vector<uint8_t>& bytes) const;
  void MakeFolder(const std::string& name) const;
  // Overwrites bytes at offset without changing the file's size otherwise.
  void Patch(const std::string& name, int64_t offset, const std::vector<uint8_t>& bytes) const;
  void Truncate(const std::string& name, int64_t size) const;

 private:
  std::string path_;
  std::string oldCwd_;
};

// n bytes of a pattern that differs between seeds and repeats only after 251 bytes.
std::vector<uint8_t> PatternBytes(size_t n, uint8_t seed);
