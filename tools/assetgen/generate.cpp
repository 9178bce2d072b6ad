#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "assetgen.h"
#include "res_table.h"

namespace assetgen {

namespace {

bool MakeDir(const std::string& path, std::string* error) {
  if (mkdir(path.c_str(), 0755) == 0 || errno == EEXIST) return true;
  *error = "cannot make " + path + ": " + std::strerror(errno);
  return false;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error) {
  FILE* f = std::fopen(path.c_str(), "wb");
  bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  if (f && std::fclose(f) != 0) ok = false;
  if (!ok) *error = "cannot write " + path;
  return ok;
}

// "se/at1.wav" -> "at1".
std::string Stem(const char* file) {
  std::string s = file;
  s = s.substr(s.rfind('/') + 1);
  return s.substr(0, s.rfind('.'));
}

}  // namespace

bool Generate(const std::string& root, std::string* error) {
  for (const char* dir : {"", "/grp", "/se", "/bgm", "/system"})
    if (!MakeDir(root + dir, error)) return false;
  for (int id = 0; id < kSheetCount; id++) {
    const Canvas canvas = DrawSheet(id);
    const std::string path = root + "/" + kSheets[id].file;
    if (!WritePng(path, canvas.width(), canvas.height(), canvas.Rgba())) {
      *error = "cannot write " + path;
      return false;
    }
  }
  for (const SoundFile& f : kSoundFiles)
    if (!WriteFile(root + "/" + f.file, WavBytes(SynthEffect(Stem(f.file))), error)) return false;
  for (int b = 0; b < kBgmCount; b++)
    if (!WriteFile(root + "/" + kBgmFiles[b].file, WavBytes(SynthTrack(b)), error)) return false;
  const std::vector<uint8_t> mp3 = Mp3Bytes(SynthTitle());
  if (mp3.empty()) {
    *error = "the MP3 encoder failed";
    return false;
  }
  return WriteFile(root + "/" + kTitleMusicFile, mp3, error);
}

}  // namespace assetgen
