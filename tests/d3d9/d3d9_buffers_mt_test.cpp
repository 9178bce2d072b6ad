// A shader handle given its code on a loader thread.
#include <gtest/gtest.h>

#include <vector>

#include "core/asyncload.h"
#include "core/handle.h"
#include "core/lock.h"
#include "core/syslib.h"
#include "d3d9/d3d9_shader.h"
#include "platform/d3d9/d3d9_record.h"
#include "wait_support.h"
#include "zvapack.h"

namespace L = d3d9layer;

namespace {

TEST(ShaderHandleAsync, TheLoaderSetsTheCodeOrDeletesTheHandle) {
  LoadSysLibs();
  SetClockMode(ClockMode::Virtual);
  setenv("ZARVO_D3D", "recording", 1);
  ResetD3D9Recorder();
  L::ResetD3D9LayerState();
  SetD3D9Profile(MakeD3D9Profile(kD3D9ShaderModel2));
  ASSERT_EQ(L::SetupDisplayDevice(), 0);
  L::UseProgrammableShaders = 1;
  const DeviceHandleKindInfo info = GetDeviceHandleKindInfo(KindShader);
  ASSERT_EQ(InitHandleKind(KindShader, info.recordSize, 4096, nullptr, info.deleteRecord, "shader"), 0);
  ASSERT_EQ(InitAsyncLoad(GetCurrentThreadId()), 0);
  ASSERT_EQ(StartAsyncLoadThreads(2), 0);

  const std::vector<uint8_t> code = zvapack::WrapShaderSource("pixel", false);
  const int good = L::CreateShaderHandleFromMem(0, code.data(), int(code.size()), 0, 1);
  ASSERT_NE(good, -1);
  ASSERT_TRUE(WaitUntil("the loader's shader", [&] { return IsHandleLoading(good) == 0; },
                        [] { RunMainThreadRequests(); }));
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
  ASSERT_TRUE(WaitUntil("the loader's failure", [&] { return IsHandleLoading(bad) == -1 && count() == 1; },
                        [] { RunMainThreadRequests(); }));

  EXPECT_EQ(StopAsyncLoadThreads(), 0);
  EXPECT_EQ(EndAsyncLoad(), 0);
  DeleteAllHandles(KindShader, nullptr);
  EndHandleKind(KindShader);
  L::TermDisplayDevice();
  EXPECT_EQ(D3D9LiveObjectCount(), 0u) << D3D9LiveObjectList();
}

}  // namespace
