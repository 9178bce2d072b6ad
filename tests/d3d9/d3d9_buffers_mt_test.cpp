// A shader handle given its code on a loader thread.
#include <gtest/gtest.h>

#include <vector>

#include "core/handle.h"
#include "core/lock.h"
#include "d3d9/d3d9_loader_fixture.h"
#include "d3d9/d3d9_shader.h"
#include "zvapack.h"

namespace L = d3d9layer;

namespace {

using ShaderHandleAsync = D3D9LoaderTest;

TEST_F(ShaderHandleAsync, TheLoaderSetsTheCodeOrDeletesTheHandle) {
  SetD3D9Profile(MakeD3D9Profile(kD3D9ShaderModel2));
  ASSERT_EQ(L::SetupDisplayDevice(), 0);
  L::UseProgrammableShaders = 1;
  const DeviceHandleKindInfo info = GetDeviceHandleKindInfo(KindShader);
  ASSERT_EQ(InitHandleKind(KindShader, info.recordSize, 4096, nullptr, info.deleteRecord, "shader"), 0);
  ASSERT_NO_FATAL_FAILURE(StartLoaders(2));

  const std::vector<uint8_t> code = zvapack::WrapShaderSource("pixel", false);
  const int good = L::CreateShaderHandleFromMem(0, code.data(), int(code.size()), 0, 1);
  ASSERT_NE(good, -1);
  ASSERT_TRUE(WaitServing("the loader's shader", [&] { return IsHandleLoading(good) == 0; }));
  auto* r = reinterpret_cast<L::ShaderRecord*>(CheckHandle(KindShader, good));
  ASSERT_NE(r, nullptr);
  EXPECT_NE(r->shader, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(r->code, r->code + code.size()), code);

  // The device refuses the next one: the loader deletes its handle.
  FailD3D9Call("CreatePixelShader", 1);
  const int bad = L::CreateShaderHandleFromMem(0, code.data(), int(code.size()), 0, 1);
  ASSERT_NE(bad, -1);
  // The handle is invalid before its deletion ends: the loader's delete may
  // still wait for the main thread, so the count is waited for too.
  const auto count = [] {
    HandleKindManager* m = GetHandleKindManager(KindShader);
    EnterLock(&m->lock);
    const int n = m->count;
    LeaveLock(&m->lock);
    return n;
  };
  ASSERT_TRUE(WaitServing("the loader's failure", [&] { return IsHandleLoading(bad) == -1 && count() == 1; }));

  StopLoaders();
  DeleteAllHandles(KindShader, nullptr);
  EndHandleKind(KindShader);
}

}  // namespace
