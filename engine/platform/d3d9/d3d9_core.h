// The memory core under every device: surfaces and textures with their levels,
// real pitches (compressed formats by 4 x 4 blocks), pools and usages, held in
// system memory and checked by Direct3D 9's rules (only lockable resources
// lock, rectangles lie inside, updates come from system memory with equal
// format and levels). On it: the recording device and its Direct3D object, and
// the decorator that logs, faults and charges another device's calls.
#pragma once
#include <cstdint>

#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/d3d9_record.h"

// Bytes per pixel, or per 4 x 4 block for the compressed formats; false for a
// format the core does not hold.
struct D3D9FormatLayout {
  int bytes;
  bool blocks;
};
bool GetD3D9FormatLayout(D3DFORMAT format, D3D9FormatLayout* out);
// Bytes per row as the core lays them out: rows padded to 16 bytes; block rows
// of compressed formats unpadded.
int D3D9RowPitch(D3DFORMAT format, UINT width);

// A Direct3D object answering from the profile; its devices are memory-core
// devices. The object and devices leave hooks to the decorator; the resources
// (surfaces, textures, buffers, swap chains) go through them on each call.
IDirect3D9Ex* CreateCoreDirect3D(const D3D9Profile& profile);
// The decorator: logs, faults and charges each call of the object and of the
// devices it makes, then forwards it. Takes over the reference to inner.
IDirect3D9Ex* WrapRecordingDirect3D(IDirect3D9Ex* inner);
IDirect3DDevice9Ex* WrapRecordingDevice(IDirect3DDevice9Ex* inner);
