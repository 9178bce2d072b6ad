// zvapack: writes ZVA archives (versions 1 to 5) and the LZ blocks the engine
// expands. The library builds an archive from a tree held in memory or from a
// folder; the command-line tool packs one folder into "<folder>.<extension>".
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/os/os.h"  // FILETIME

namespace zvapack {

enum class Packing { Auto, Store, Pack };

// Stores x little-endian in v[at] to v[at + 3].
void Put32(std::vector<uint8_t>& v, size_t at, uint32_t x);

// One file or folder. Names are code page 932 bytes (case kept); the root's name
// is not written.
struct Node {
  std::string name;
  bool directory = false;
  uint32_t attributes = 0;  // 0: 0x10 for a folder, 0x20 for a file
  FILETIME creation{};
  FILETIME access{};
  FILETIME write{};
  std::vector<uint8_t> data;
  Packing packing = Packing::Auto;  // Auto keeps whichever form is smaller
  std::vector<Node> children;
};

struct Options {
  int version = 5;          // 1 to 5
  uint32_t codePage = 932;  // written from version 4
  std::string keyString;    // empty: the engine's built-in key
  bool retryKey = false;    // scramble with the fixed retry key instead
  bool scramble = true;     // false: plain bytes (ScrambleArchive applies it later)
  int level = 2;            // match search effort, 0 (fastest) to 3
};

// Where everything landed; offsets are from the start of the archive.
struct EntryInfo {
  std::string path;  // "/"-separated, case kept
  bool directory = false;
  uint32_t entryOffset = 0;      // the file entry
  uint32_t nameOffset = 0;       // its name entry
  uint32_t dirRecordOffset = 0;  // folders: their directory record
  uint32_t dataOffset = 0;       // files: the stored bytes
  uint32_t dataSize = 0;
  uint32_t storedSize = 0;
  bool packed = false;
};
struct Layout {
  int version = 0;
  uint32_t headerSize = 0;
  uint32_t dataStart = 0;
  uint32_t headerBlockOffset = 0;
  uint32_t headerBlockSize = 0;
  uint32_t fileTableOffset = 0;  // absolute
  uint32_t dirTableOffset = 0;   // absolute
  uint8_t key[12] = {};
  std::vector<EntryInfo> entries;  // file table order
};

// An LZ block (u32 unpacked size, u32 packed size, u8 escape byte, tokens).
std::vector<uint8_t> PackLz(const uint8_t* data, size_t size, int level = 2);

bool BuildArchive(const Node& root, const Options& options, std::vector<uint8_t>* out, Layout* layout,
                  std::string* error);
// Applies (or, being an XOR, removes) the scramble of the layout's version.
void ScrambleArchive(std::vector<uint8_t>* image, const Layout& layout);

// Reads a folder tree: names to code page 932, attributes and times from the files.
bool LoadFolder(const std::string& folder, Node* root, std::string* error);
// "<folder>.<extension>", a trailing "/" of the folder dropped.
std::string ArchivePathFor(const std::string& folder, const std::string& extension);
bool WriteArchiveFile(const std::string& path, const std::vector<uint8_t>& image, std::string* error);
bool PackFolder(const std::string& folder, const std::string& outPath, const Options& options, std::string* error);

// ---- built-in shaders ----
// Shader code as the engine carries it: the version token (0xFFFE0200 vertex,
// 0xFFFF0200 pixel), one comment block tagged "GLSL" holding the source text
// (zero-padded to whole words, at least one zero), the end token 0x0000FFFF.
// Empty when the text is too long for one comment block.
std::vector<uint8_t> WrapShaderSource(const std::string& source, bool vertex);

struct ShaderFile {
  std::string name;           // archive member name
  std::vector<uint8_t> code;  // stored as it is
};
// A version 5 archive with the built-in key, every member stored unpacked,
// wrapped in one LZ block.
bool PackShaderArchive(const std::vector<ShaderFile>& files, std::vector<uint8_t>* blob, std::string* error);
// A table of u16 code sizes, one per entry, then the code of each entry in
// entry order, wrapped in one LZ block. codes[i] empty: an entry of size 0.
bool PackShaderTable(const std::vector<std::vector<uint8_t>>& codes, std::vector<uint8_t>* blob,
                     std::string* error);

// The RGBA-mix pixel shaders, all from one template: output channel i is the
// channel its selector picks (0..3 the source's R, G, B, A on s0 at vTex0,
// 4..7 the blend graph's on s1 at vTex1).
// The 256 table entries, entry ((R x 4 + G) x 4 + B) x 4 + A, selectors 0..3.
std::vector<std::string> RgbaMixTableSources();
// The formed "RGBAMix_S?S?S?B?.pso" names (the three colour selectors from the
// source, the alpha from the blend graph) and "RGBAMix_Base.pso", which picks
// by the selectors plus 0.5 in c1; as member name and GLSL text.
std::vector<std::pair<std::string, std::string>> RgbaMixNamedSources();

// The 64 base blend slots "ps_blend<b>_type<k>_igcolor<c>_igtalpha<a>.pso"
// (blend kind, stage kind, colour ignored, texture alpha ignored), as member
// name and GLSL text.
std::vector<std::pair<std::string, std::string>> BaseBlendSources();
// The blend types "BasBF_<name>.pso", as member name and GLSL text.
std::vector<std::pair<std::string, std::string>> BlendTypeSources();
// The filter passes ("BrightClipLess.pso", "Gauss_08Pixel_PS.pso", ...), as
// member name and GLSL text.
std::vector<std::pair<std::string, std::string>> FilterPassSources();

}  // namespace zvapack
