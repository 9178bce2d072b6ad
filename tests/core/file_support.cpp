#include "core/file_support.h"

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace {
int RemoveEntry(const char* p, const struct stat*, int, struct FTW*) { return remove(p); }
}  // namespace

TempFolder::TempFolder() {
  const char* dir = std::getenv("TMPDIR");
  std::string t = (dir && *dir) ? dir : "/tmp";
  if (t.back() != '/') t += '/';
  t += "zarvo_files_XXXXXX";
  std::vector<char> buf(t.begin(), t.end());
  buf.push_back(0);
  if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp");
  path_ = buf.data();
  char cwd[4096];
  if (getcwd(cwd, sizeof(cwd))) oldCwd_ = cwd;
  if (chdir(path_.c_str()) != 0) throw std::runtime_error("chdir");
}

TempFolder::~TempFolder() {
  if (!oldCwd_.empty() && chdir(oldCwd_.c_str()) != 0) {
    // nothing more to do
  }
  nftw(path_.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

void TempFolder::Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
  std::string p = path_ + "/" + name;
  int fd = open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) throw std::runtime_error("open " + p);
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t r = write(fd, bytes.data() + done, bytes.size() - done);
    if (r <= 0) break;
    done += static_cast<size_t>(r);
  }
  close(fd);
  if (done != bytes.size()) throw std::runtime_error("write " + p);
}

void TempFolder::MakeFolder(const std::string& name) const {
  std::string p = path_ + "/" + name;
  if (mkdir(p.c_str(), 0755) != 0) throw std::runtime_error("mkdir " + p);
}

void TempFolder::Patch(const std::string& name, int64_t offset, const std::vector<uint8_t>& bytes) const {
  std::string p = path_ + "/" + name;
  int fd = open(p.c_str(), O_WRONLY);
  if (fd < 0) throw std::runtime_error("open " + p);
  ssize_t r = pwrite(fd, bytes.data(), bytes.size(), offset);
  close(fd);
  if (r != static_cast<ssize_t>(bytes.size())) throw std::runtime_error("pwrite " + p);
}

void TempFolder::Truncate(const std::string& name, int64_t size) const {
  std::string p = path_ + "/" + name;
  if (truncate(p.c_str(), size) != 0) throw std::runtime_error("truncate " + p);
}

std::vector<uint8_t> PatternBytes(size_t n, uint8_t seed) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; i++) v[i] = static_cast<uint8_t>((i % 251) * 7 + seed * 31 + (i / 251));
  return v;
}
