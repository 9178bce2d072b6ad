#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "core/handle.h"
#include "core/memory.h"
#include "d3d9/d3d9_layer_fixture.h"
#include "d3d9/d3d9_shader.h"
#include "zvapack.h"

namespace L = d3d9layer;

namespace {

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::vector<uint8_t> Code(const std::string& text, bool vertex) { return zvapack::WrapShaderSource(text, vertex); }

// The layer on a shader-model-2.0 device with the built-in shaders in use and
// the three device handle kinds registered as graphics start-up does.
class DeviceHandleTest : public D3D9LayerTest {
 protected:
  void SetUp() override {
    D3D9LayerTest::SetUp();
    SetD3D9Profile(MakeD3D9Profile(kD3D9ShaderModel2));
    ASSERT_EQ(L::SetupDisplayDevice(), 0);
    L::UseProgrammableShaders = 1;  // the built-in archives hold no base shaders yet
    for (int kind : {KindShader, KindVertexBuffer, KindIndexBuffer}) {
      const DeviceHandleKindInfo info = GetDeviceHandleKindInfo(kind);
      ASSERT_EQ(InitHandleKind(kind, info.recordSize, 4096, nullptr, info.deleteRecord, "device"), 0);
    }
    Mark();
  }
  void TearDown() override {
    SetUserShaderHandleRefs(nullptr, nullptr);
    for (int kind : {KindShader, KindVertexBuffer, KindIndexBuffer}) {
      DeleteAllHandles(kind, nullptr);
      EndHandleKind(kind);
    }
    L::FreeBuiltinShaderArchives();
    D3D9LayerTest::TearDown();
  }
  // A buffer record of count elements of size bytes with a device buffer
  // (nothing in the engine makes one).
  int MakeBuffer(int kind, int size, int count) {
    const int h = CreateHandle(kind, -1);
    auto* r = reinterpret_cast<L::VertexBufferRecord*>(GetHandleRecord(h));
    r->elementSize = size;
    r->elementCount = count;
    r->systemCopy = static_cast<uint8_t*>(TrackedCalloc(size_t(size) * count, __FILE__, __LINE__));
    if (kind == KindVertexBuffer) {
      EXPECT_EQ(L::CreateVertexBufferOnMainThread(size * count, D3DUSAGE_WRITEONLY, 0x2D2, D3DPOOL_DEFAULT, &r->buffer,
                                                  0),
                0);
    } else {
      auto* ir = reinterpret_cast<L::IndexBufferRecord*>(r);
      EXPECT_EQ(L::CreateIndexBufferOnMainThread(size * count, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_DEFAULT,
                                                 &ir->buffer, 0),
                0);
    }
    return h;
  }
  // The device buffer's bytes and the system copy of a buffer record.
  std::vector<uint8_t> DeviceBytes(int h) {
    if (CheckHandle(KindIndexBuffer, h))
      return BytesOf(reinterpret_cast<L::IndexBufferRecord*>(GetHandleRecord(h)));
    return BytesOf(reinterpret_cast<L::VertexBufferRecord*>(GetHandleRecord(h)));
  }
  template <typename Record>
  static std::vector<uint8_t> BytesOf(Record* r) {
    const size_t n = size_t(r->elementSize) * r->elementCount;
    void* p = nullptr;
    if (!r->buffer || r->buffer->Lock(0, 0, &p, 0) != D3D_OK) return {};
    std::vector<uint8_t> out(static_cast<uint8_t*>(p), static_cast<uint8_t*>(p) + n);
    r->buffer->Unlock();
    return out;
  }
  std::vector<uint8_t> CopyBytes(int h) {
    auto* r = reinterpret_cast<L::VertexBufferRecord*>(GetHandleRecord(h));
    return std::vector<uint8_t>(r->systemCopy, r->systemCopy + size_t(r->elementSize) * r->elementCount);
  }
  int Count(int kind) { return GetHandleKindManager(kind)->count; }
};

TEST_F(DeviceHandleTest, AShaderHandleKeepsItsCodeAndObject) {
  const auto ps = Code("pixel", false), vs = Code("vertex", true);
  const int p = L::LoadPixelShaderFromMem(ps.data(), int(ps.size()));
  const int v = L::CreateShaderHandleFromMem(1, vs.data(), int(vs.size()), 0, 0);
  ASSERT_NE(p, -1);
  ASSERT_NE(v, -1);
  auto* pr = reinterpret_cast<L::ShaderRecord*>(CheckHandle(KindShader, p));
  auto* vr = reinterpret_cast<L::ShaderRecord*>(CheckHandle(KindShader, v));
  EXPECT_EQ(pr->isVertexShader, 0);
  EXPECT_EQ(vr->isVertexShader, 1);
  EXPECT_NE(pr->shader, nullptr);
  EXPECT_NE(vr->shader, nullptr);
  EXPECT_NE(pr->code, ps.data());
  EXPECT_EQ(std::vector<uint8_t>(pr->code, pr->code + ps.size()), ps);
  // A "GLSL" block is no constant table.
  EXPECT_EQ(pr->constantCount, 0);
  EXPECT_EQ(pr->constantInfo, nullptr);

  // Deleting the current user pixel shader clears that setting only.
  int userVertex = v, userPixel = p;
  SetUserShaderHandleRefs(&userVertex, &userPixel);
  EXPECT_EQ(DeleteHandle(p), 0);
  EXPECT_EQ(userPixel, 0);
  EXPECT_EQ(userVertex, v);
}

TEST_F(DeviceHandleTest, AShaderThatCannotBeMadeLeavesNoHandle) {
  const auto ps = Code("pixel", false);
  auto misKind = Code("vertex", true);
  auto noEnd = ps;
  noEnd[noEnd.size() - 4] = 0;  // the end token's low byte
  struct Case {
    const char* what;
    std::vector<uint8_t> code;
    const char* failCall;
    bool noShaders;
    bool logged;
  };
  const Case cases[] = {
      {"the device refuses the pixel shader", ps, "CreatePixelShader", false, true},
      {"vertex code given as a pixel shader", misKind, nullptr, false, true},
      {"code without its end token", noEnd, nullptr, false, true},
      {"code cut short", std::vector<uint8_t>(ps.begin(), ps.begin() + 12), nullptr, false, true},
      {"no programmable shaders", ps, nullptr, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Mark();
    L::UseProgrammableShaders = c.noShaders ? 0 : 1;
    if (c.failCall) FailD3D9Call(c.failCall, 1);
    // The free-code flag hands the buffer over: it is freed on failure too.
    const int blocks = TrackedBlockCount();
    void* owned = TrackedAlloc(c.code.size(), __FILE__, __LINE__);
    std::memcpy(owned, c.code.data(), c.code.size());
    EXPECT_EQ(L::CreateShaderHandleFromMem(0, owned, int(c.code.size()), 1, 0), -1);
    EXPECT_EQ(TrackedBlockCount(), blocks);
    EXPECT_EQ(Count(KindShader), 0);
    EXPECT_EQ(Contains(Log(), "頂点シェーダーの作成に失敗しました\n"), c.logged) << Log();
  }
  L::UseProgrammableShaders = 1;
  // With the flag on success the caller's block is freed as well, the copy kept.
  const int blocks = TrackedBlockCount();
  void* owned = TrackedAlloc(ps.size(), __FILE__, __LINE__);
  std::memcpy(owned, ps.data(), ps.size());
  const int h = L::CreateShaderHandleFromMem(0, owned, int(ps.size()), 1, 0);
  ASSERT_NE(h, -1);
  EXPECT_EQ(TrackedBlockCount(), blocks + 2);  // the record and its code copy
}

TEST(ShaderConstantTable, OnlyATableInsideItsCommentCounts) {
  // Version token, comment token of n words, "CTAB", a 28-byte table header
  // with its constant count at byte 24, then 20-byte entries.
  auto code = [](uint32_t commentWords, const char* tag, uint32_t count, size_t size) {
    std::vector<uint8_t> c(size, 0);
    const uint32_t words[] = {0xFFFF0200u, 0xFFFEu | commentWords << 16};
    std::memcpy(c.data(), words, std::min<size_t>(size, 8));
    if (size >= 12) std::memcpy(c.data() + 8, tag, 4);
    if (size >= 28) std::memcpy(c.data() + 24, &count, 4);
    return c;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> code;
    int count;
  };
  std::vector<uint8_t> noComment = code(20, "CTAB", 2, 100);
  noComment[4] = 0x05;  // an instruction, not a comment
  const Case cases[] = {
      {"two entries inside the comment", code(20, "CTAB", 2, 100), 2},
      {"entries reaching the comment's end", code(18, "CTAB", 2, 100), 2},
      {"entries past the comment's end", code(17, "CTAB", 2, 100), 0},
      {"comment past the code", code(40, "CTAB", 2, 100), 0},
      {"no comment after the version token", noComment, 0},
      {"another tag", code(20, "GLSL", 2, 100), 0},
      {"shorter than 40 bytes", code(8, "CTAB", 0, 36), 0},
      {"a count that is negative as i32", code(20, "CTAB", 0x80000000u, 100), 0},
      {"no entries", code(8, "CTAB", 0, 40), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int32_t count = -1;
    const uint8_t* info = reinterpret_cast<const uint8_t*>(1);
    L::FindShaderConstantTable(c.code.data(), c.code.size(), &count, &info);
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(info, c.count ? c.code.data() + 40 : nullptr);
  }
}

// Writes into a buffer of 10 elements of 8 bytes holding 0xEE.
TEST_F(DeviceHandleTest, BufferWritesStayInsideTheBuffer) {
  struct Case {
    const char* what;
    int first, count;
    bool nullData;
    int result;
    int touchedFrom, touchedTo;  // elements written
  };
  const Case cases[] = {
      {"all ten from 0", 0, 10, false, 0, 0, 10},
      {"four from 2", 2, 4, false, 0, 2, 6},
      {"four from 8 runs past the end", 8, 4, false, -1, 0, 0},
      {"a negative count", 2, -1, false, -1, 0, 0},
      {"a count that wraps the end", 2, INT_MIN, false, -1, 0, 0},
      {"a negative first", -1, 2, false, -1, 0, 0},
      {"first plus count past INT_MAX", INT_MAX, 2, false, -1, 0, 0},
      {"no elements", 10, 0, false, 0, 0, 0},
      {"no data", 0, 2, true, -1, 0, 0},
  };
  for (int kind : {KindVertexBuffer, KindIndexBuffer}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << kind << ": " << c.what);
      const int h = MakeBuffer(kind, 8, 10);
      const std::vector<uint8_t> old(80, 0xEE);
      auto write = kind == KindVertexBuffer ? L::WriteVertexBufferData : L::WriteIndexBufferData;
      ASSERT_EQ(write(0, old.data(), 10, h), 0);
      std::vector<uint8_t> data(80);
      for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i + 1);
      EXPECT_EQ(write(c.first, c.nullData ? nullptr : data.data(), c.count, h), c.result);
      std::vector<uint8_t> expected = old;
      for (int e = c.touchedFrom; e < c.touchedTo; ++e)
        for (int b = 0; b < 8; ++b) expected[e * 8 + b] = data[(e - c.touchedFrom) * 8 + b];
      EXPECT_EQ(DeviceBytes(h), expected);
      EXPECT_EQ(CopyBytes(h), expected);
      DeleteHandle(h);
    }
  }
  // A refused lock writes nothing and says so.
  const int h = MakeBuffer(KindIndexBuffer, 2, 4);
  const std::vector<uint8_t> data(8, 7);
  FailD3D9Call("Lock", 1);
  EXPECT_EQ(L::WriteIndexBufferData(0, data.data(), 4, h), -1);
  EXPECT_TRUE(Contains(Log(), "インデックスバッファのロックに失敗しました\n")) << Log();
  EXPECT_EQ(CopyBytes(h), std::vector<uint8_t>(8, 0));
}

TEST_F(DeviceHandleTest, DeletingABufferFreesItsCopyAndBuffer) {
  const int blocks = TrackedBlockCount();
  const int h = MakeBuffer(KindVertexBuffer, 4, 16);
  EXPECT_EQ(DeleteHandle(h), 0);
  EXPECT_EQ(TrackedBlockCount(), blocks);
  EXPECT_EQ(D3D9LiveObjectList().find("VertexBuffer"), std::string::npos);
}

// The device is lost and built again: the shader comes back from its code, the
// vertex buffer from its system copy, written while the device was gone too.
TEST_F(DeviceHandleTest, BothComeBackAfterDeviceLoss) {
  const auto ps = Code("pixel", false);
  const int shader = L::LoadPixelShaderFromMem(ps.data(), int(ps.size()));
  ASSERT_NE(shader, -1);
  const int vb = MakeBuffer(KindVertexBuffer, 4, 8);
  const int ib = MakeBuffer(KindIndexBuffer, 2, 8);
  std::vector<uint8_t> data(32);
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(3 * i + 1);
  ASSERT_EQ(L::WriteVertexBufferData(0, data.data(), 8, vb), 0);
  ASSERT_EQ(L::WriteIndexBufferData(0, data.data(), 8, ib), 0);

  L::ReleaseD3D9BufferAndShaderObjects();
  auto* sr = reinterpret_cast<L::ShaderRecord*>(CheckHandle(KindShader, shader));
  auto* vr = reinterpret_cast<L::VertexBufferRecord*>(CheckHandle(KindVertexBuffer, vb));
  EXPECT_EQ(sr->shader, nullptr);
  EXPECT_EQ(vr->buffer, nullptr);
  L::TermDisplayDevice();
  EXPECT_EQ(D3D9LiveObjectCount(), 0u) << D3D9LiveObjectList();
  // Written while lost: only the copy changes.
  const uint8_t late[4] = {0xA1, 0xA2, 0xA3, 0xA4};
  ASSERT_EQ(L::WriteVertexBufferData(5, late, 1, vb), 0);
  std::memcpy(data.data() + 20, late, 4);

  ASSERT_EQ(L::SetupDisplayDevice(), 0);
  L::UseProgrammableShaders = 1;
  SetD3D9CallLogging(true);
  L::RestoreD3D9BufferAndShaderObjects();
  EXPECT_NE(sr->shader, nullptr);
  EXPECT_EQ(DeviceBytes(vb), data);
  EXPECT_EQ(CopyBytes(vb), data);
  EXPECT_EQ(DeviceBytes(ib).size(), 16u);
  int creates = 0;
  for (const std::string& call : D3D9CallLog()) {
    creates += call.rfind("CreatePixelShader(", 0) == 0;
    if (call.rfind("CreateVertexBuffer(", 0) == 0) {
      EXPECT_TRUE(Contains(call, "(32, 0x8, 0x2D2, 0)")) << call;
    }
  }
  EXPECT_EQ(creates, 1);
}

TEST_F(DeviceHandleTest, WithoutVertexProcessingCapsBuffersGetNoDeviceBuffer) {
  const int vb = MakeBuffer(KindVertexBuffer, 4, 2);
  const uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  ASSERT_EQ(L::WriteVertexBufferData(0, data, 2, vb), 0);
  L::ReleaseD3D9BufferAndShaderObjects();
  L::D3D9Caps.hardwareVertexProcessing = 0;
  L::D3D9Caps.vertexShader20 = 0;
  L::RestoreD3D9BufferAndShaderObjects();
  EXPECT_EQ(reinterpret_cast<L::VertexBufferRecord*>(CheckHandle(KindVertexBuffer, vb))->buffer, nullptr);
  EXPECT_EQ(CopyBytes(vb), std::vector<uint8_t>(data, data + 8));
  // A failing creation is logged and the walk goes on.
  L::D3D9Caps.vertexShader20 = 1;
  FailD3D9Call("CreateVertexBuffer", 1);
  Mark();
  L::RestoreD3D9BufferAndShaderObjects();
  EXPECT_TRUE(Contains(Log(), "頂点バッファの作成に失敗しました\n")) << Log();
}

}  // namespace
