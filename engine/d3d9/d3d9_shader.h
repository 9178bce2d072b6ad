// Built-in shaders, vertex declarations and the colour volume texture; the
// shader, vertex-buffer and index-buffer handles (kinds 12, 15 and 16) with their
// steps of the device release and restore. Main thread only, but for the shader
// code given on a loader thread.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/archive.h"
#include "core/handle.h"
#include "d3d9/d3d9_layer.h"

namespace d3d9layer {

// ---------------------------------------------------------------------------
// Built-in shader blobs and archives

// An LZ block as compiled in (u32 unpacked size, u32 packed size, escape, tokens).
struct ShaderBlob {
  const uint8_t* data;
  uint32_t size;
};
// The blobs the build made from engine/d3d9/shaders.
extern const uint8_t BaseShaderBlob[], FilterShaderBlob[], RgbaMixShaderBlob[], FixedShaderBlob[];
extern const uint32_t BaseShaderBlobSize, FilterShaderBlobSize, RgbaMixShaderBlobSize, FixedShaderBlobSize;

constexpr int kFixedVertexEntries = 16384 * 6;
constexpr int kFixedPixelEntries = 20736 * 6;
constexpr int kFixedVertexShaderEntry = 32774;  // the only entries ever created
constexpr int kFixedPixelShaderEntry = 2454;

// The fixed-function tables: code and size of every entry (null / 0 for an
// empty entry) and one object slot each.
struct FixedShaderTablesRecord {
  const uint8_t* vertexCode[kFixedVertexEntries];
  uint16_t vertexSize[kFixedVertexEntries];
  const uint8_t* pixelCode[kFixedPixelEntries];
  uint16_t pixelSize[kFixedPixelEntries];
  IDirect3DVertexShader9* vertexShaders[kFixedVertexEntries];
  IDirect3DPixelShader9* pixelShaders[kFixedPixelEntries];
};
extern FixedShaderTablesRecord FixedShaderTables;
extern ArchiveState BaseShaderArchive;
extern int ShaderArchivesLoaded;

// 1 loaded (or already loaded), 0 failure: nothing is kept and the flag stays 0.
// A table whose sizes run past its unpacked data fails the load.
int LoadBuiltinShaderArchives();
int FreeBuiltinShaderArchives();  // 1

// Test hook: blobs used by the next load in place of the built-in ones; null
// for any of them (or for all) takes the built-in one.
void SetBuiltinShaderBlobs(const ShaderBlob* base, const ShaderBlob* filter, const ShaderBlob* mix,
                           const ShaderBlob* fixed);

// ---------------------------------------------------------------------------
// Built-in shader objects, declarations, the volume texture

struct BasePixelShadersRecord {
  IDirect3DPixelShader9* nonetex[4];
  IDirect3DPixelShader9* blend[64];  // [B * 16 + T * 4 + C * 2 + A]
  IDirect3DPixelShader9* mask;
};
extern BasePixelShadersRecord BasePixelShaders;

constexpr int kModelVertexDeclCount = 54;
// [(tangent * 3 + skin) * 9 + texture-coordinate count]
extern IDirect3DVertexDeclaration9* ModelVertexDeclTable[kModelVertexDeclCount];
extern IDirect3DVertexDeclaration9* ShaderVertexDecl[2];

// The elements of a model declaration kind (ended by D3DDECL_END) into out,
// which holds at least 32; the count without the end. Its vertex size in bytes.
int BuildModelVertexDecl(int tangent, int skin, int texCoords, D3DVERTEXELEMENT9* out);
int ModelVertexDeclStride(int tangent, int skin, int texCoords);
// The two user-shader declarations (entry 0 or 1), as above.
int BuildShaderVertexDecl(int entry, D3DVERTEXELEMENT9* out);

void ComputeFullValueColour(int r, int g, int b, uint8_t* outR, uint8_t* outG, uint8_t* outB);

// 0 when size bytes of code form a shader container of the kind (vertex 1,
// pixel 0): the version token, one comment block tagged "GLSL" whose text ends
// inside it, then the end token; else -1. Anything else is refused before it
// reaches the device.
int CheckShaderContainer(const uint8_t* code, size_t size, int vertex);

// SetupBuiltinShaders, ReleaseBuiltinShaders, CreateVertexDeclarations,
// ReleaseVertexDeclarations and CreateRgbMaxVolumeTexture: d3d9_layer.h.

// ---------------------------------------------------------------------------
// Shader, vertex-buffer and index-buffer handles

struct ShaderRecord {
  HandleHead head;
  int32_t isVertexShader;
  uint8_t* code;      // owned copy
  uint32_t codeSize;
  IUnknown* shader;   // IDirect3DVertexShader9 or IDirect3DPixelShader9; null while the device is lost
  int32_t constantCount;        // entries of the code's constant table, 0 when none
  const uint8_t* constantInfo;  // the first entry (into code), null when none
};

struct VertexBufferRecord {
  HandleHead head;
  int32_t elementSize;
  int32_t elementCount;
  uint8_t* systemCopy;  // elementSize x elementCount bytes, the master data
  IDirect3DVertexBuffer9* buffer;
};
struct IndexBufferRecord {
  HandleHead head;
  int32_t elementSize;
  int32_t elementCount;
  uint8_t* systemCopy;
  IDirect3DIndexBuffer9* buffer;
};

// Bytes of one constant-information entry of a constant table.
constexpr int kShaderConstantInfoBytes = 20;
// The constant table of size bytes of code: a comment block right after the
// version token tagged "CTAB", at least 40 bytes of code, and count entries
// that lie inside the comment; otherwise count 0 and no pointer.
void FindShaderConstantTable(const uint8_t* code, size_t size, int32_t* count, const uint8_t** info);

int LoadPixelShaderFromMem(const void* code, int size);
int CreateShaderHandleFromMem(int vertex, const void* code, int size, int freeCode, int async);
// freeCode: the code is a TrackedAlloc block the call frees, on success and failure.
int SetShaderHandleCode(int handle, int onLoaderThread, int size, int vertex, const void* code, int freeCode);
int WriteVertexBufferData(int first, const void* data, int count, int handle);
int WriteIndexBufferData(int first, const void* data, int count, int handle);
// Delete callbacks of kinds 12, and 15 and 16.
int DeleteShaderHandleRecord(HandleHead* record);
int DeleteBufferHandleRecord(HandleHead* record);

// Steps of the device release and restore walks: every buffer record's device
// buffer and every shader record's object released; and created again from the
// system copies and code (buffers only when the caps allow vertex processing
// in hardware or vertex shader 2.0).
void ReleaseD3D9BufferAndShaderObjects();
void RestoreD3D9BufferAndShaderObjects();

}  // namespace d3d9layer
