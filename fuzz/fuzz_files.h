// A private temporary folder for fuzz targets that need their input as a file:
// made on first use, removed with its files at exit.
#pragma once
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace fuzzfiles {

class TempFolder {
 public:
  static TempFolder& Get() {
    static TempFolder folder;
    return folder;
  }
  const std::string& path() const { return path_; }
  // Writes the bytes as the named file of the folder (replacing it); its path,
  // or "" when it cannot be written.
  std::string Write(const std::string& name, const uint8_t* data, size_t size) {
    const std::string file = path_ + "/" + name;
    FILE* f = std::fopen(file.c_str(), "wb");
    if (!f) return std::string();
    const bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
    if (std::fclose(f) != 0 || !ok) return std::string();
    bool known = false;
    for (const std::string& n : names_) known = known || n == name;
    if (!known) names_.push_back(name);
    return file;
  }

 private:
  TempFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zarvo-fuzz-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back(0);
    if (!mkdtemp(buf.data())) std::abort();
    path_ = buf.data();
  }
  ~TempFolder() {
    for (const std::string& n : names_) std::remove((path_ + "/" + n).c_str());
    rmdir(path_.c_str());
  }
  std::string path_;
  std::vector<std::string> names_;
};

}  // namespace fuzzfiles
