// Blend-state application: the pending blend inputs of the state cache become
// render states, the texture factor or pixel constant c5, and the stage set-ups.
#include "d3d9/d3d9_blend.h"

namespace d3d9layer {

D3D9BlendBlock D3D9CurrentBlend{};
D3D9UserBlendRecord D3D9UserBlend{};

void ResetD3D9BlendState() {
  D3D9CurrentBlend = D3D9BlendBlock{};
  D3D9UserBlend = D3D9UserBlendRecord{};
}

}  // namespace d3d9layer
