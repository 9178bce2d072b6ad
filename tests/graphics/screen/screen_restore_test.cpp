// The device rebuild and the reloading of every graph: graphs cut from one
// sheet come back from one load, a lost file is logged and skipped, the
// rebuild runs in order on the recording device, and a hardware rebuild that
// comes back without a device ends the program.
#include <cstdio>
#include <cstdint>
#include <string>
#include <vector>

#include "d3d9/display_fake_support.h"
#include "graphics/draw/drawsettings.h"
#include "graphics/draw/graph.h"
#include "graphics/draw/graphload.h"
#include "graphics/screen/screen.h"
#include "graphics/screen/screen_fixture.h"
#include "graphics/screen/screen_hooks.h"

namespace {

void WriteSheet(const std::string& path, int w, int h, uint32_t (*f)(int, int)) {
  ASSERT_TRUE(WritePngFile(path, w, h, 3, f));
}

uint32_t SheetColour(int x, int y) { return 0x102030u + static_cast<uint32_t>(x) * 0x0A0000u + static_cast<uint32_t>(y) * 0x000B00u; }

// A software graph's pixel (32-bit screen) as 0xRRGGBB.
uint32_t GraphPixel(int handle, int x, int y) {
  const MEMIMG& v = GetGraphRecord(handle, 1)->view;
  return reinterpret_cast<const uint32_t*>(v.pixels + static_cast<size_t>(y) * v.body->pitch)[x] & 0xFFFFFF;
}

void Scribble(int handle) {
  MEMIMG& v = GetGraphRecord(handle, 1)->view;
  FillMemImgRaw(&v, nullptr, 0x00ABCDEF);
}

using GraphReload = ScreenFixture;

TEST_F(GraphReload, CutsOfOneSheetComeBackFromOneLoad) {
  struct Case {
    const char* what;
    bool secondFile;  // a second graph loaded from another file between the cuts
    bool removeSheet;
    int loads;
  };
  const Case cases[] = {
      {"one sheet and two cuts", false, false, 1},
      {"another file in between loads the sheet again", true, false, 3},
      // Each graph of the lost file tries again.
      {"a lost file is logged and skipped", true, true, 4},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(SetScreenMode(640, 480, 32, 60), 0);
    ASSERT_EQ(InitEngine(), 0) << c.what;
    const std::string sheet = Path("sheet.png"), other = Path("other.png");
    WriteSheet(sheet, 16, 8, SheetColour);
    WriteSheet(other, 4, 4, [](int, int) -> uint32_t { return 0x00FF00u; });
    const int whole = LoadGraphFromFile(sheet.c_str(), 0);
    ASSERT_NE(whole, -1) << c.what;
    const int left = CutGraph(2, 1, 4, 4, whole);
    const int otherGraph = c.secondFile ? LoadGraphFromFile(other.c_str(), 0) : -1;
    const int right = CutGraph(9, 3, 5, 5, whole);
    ASSERT_NE(left, -1);
    ASSERT_NE(right, -1);
    Scribble(whole);
    if (otherGraph != -1) Scribble(otherGraph);
    if (c.removeSheet) std::remove(sheet.c_str());

    ReloadAllGraphs();
    EXPECT_EQ(GetReloadLoadCountForTests(), c.loads) << c.what;
    const uint32_t scribbled = 0xABCDEF;
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 16; ++x)
        ASSERT_EQ(GraphPixel(whole, x, y), c.removeSheet ? scribbled : SheetColour(x, y)) << c.what << " " << x << "," << y;
    if (!c.removeSheet) {
      EXPECT_EQ(GraphPixel(left, 0, 0), SheetColour(2, 1));
      EXPECT_EQ(GraphPixel(right, 4, 4), SheetColour(13, 7));
    }
    if (otherGraph != -1) {
      EXPECT_EQ(GraphPixel(otherGraph, 3, 3), 0x00FF00u) << c.what;
    }
    const std::vector<std::string> lines = LogLines();
    EXPECT_TRUE(LinesInOrder(lines, {"グラフィックを復帰します", "グラフィックの復帰が完了しました"}));
    EXPECT_EQ(CountContaining(lines, "がロードできませんでした"), c.removeSheet ? 3 : 0) << c.what;
    ASSERT_EQ(EndEngine(), 0);
  }
}

// Graphs made from the same bytes in memory come back from one load.
TEST_F(GraphReload, GraphsOfTheSameMemoryDataShareOneLoad) {
  ASSERT_EQ(SetScreenMode(640, 480, 32, 60), 0);
  ASSERT_EQ(InitEngine(), 0);
  const std::string sheet = Path("sheet.png");
  WriteSheet(sheet, 16, 8, SheetColour);
  const std::string bytes = ReadFileBytes(sheet);
  const std::string copy = bytes;  // equal bytes elsewhere
  ImageLoadSettings settings{};
  MakeLoadSettings(&settings);
  const int first = CreateGraphFromMemImage(&settings, 0, -1, bytes.data(), bytes.size(), nullptr, 0, 0, 0, 0);
  const int second = CreateGraphFromMemImage(&settings, 0, -1, copy.data(), copy.size(), nullptr, 0, 0, 0, 0);
  ASSERT_NE(first, -1);
  ASSERT_NE(second, -1);
  const int cut = CutGraph(3, 2, 4, 4, second);
  ASSERT_NE(cut, -1);
  for (int handle : {first, second}) Scribble(handle);
  ReloadAllGraphs();
  EXPECT_EQ(GetReloadLoadCountForTests(), 1);
  EXPECT_EQ(GraphPixel(first, 15, 7), SheetColour(15, 7));
  EXPECT_EQ(GraphPixel(second, 1, 1), SheetColour(1, 1));
  EXPECT_EQ(GraphPixel(cut, 0, 0), SheetColour(3, 2));
}

TEST_F(GraphReload, RestoreRunsTheCallbackInItsPlace) {
  static int calls = 0;
  ASSERT_EQ(InitEngine(), 0);
  EXPECT_EQ(DrawSettings.restoreCallback, &ReloadAllGraphs);
  EXPECT_EQ(SetRestoreCallback([] { ++calls; }), 0);
  EXPECT_EQ(HasRestoreCallback(), 1);
  EXPECT_EQ(RestoreGraphics(), 0);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(SetRestoreCallback(nullptr), 0);
  EXPECT_EQ(DrawSettings.restoreCallback, &ReloadAllGraphs);
}

// ---- the rebuild on the recording device ----

// The calls of the device whose names are in keep, in order.
std::vector<std::string> Names(const RecordingDisplayDevice& d, const std::vector<std::string>& keep) {
  std::vector<std::string> out;
  for (const DisplayCall& c : d.calls)
    for (const std::string& k : keep)
      if (c.name == k) {
        out.push_back(c.name);
        break;
      }
  return out;
}

using DeviceRebuild = ScreenFixture;

TEST_F(DeviceRebuild, StartEndAndRebuildRunInOrder) {
  RecordingDisplayDevice device;
  device.Install();
  ASSERT_EQ(InitEngine(), 0);
  EXPECT_EQ(hardwareMode, 1);
  EXPECT_FALSE(CheckMemImgReady(&ScreenMemImg));  // no screen image in hardware mode
  const std::vector<std::string> start = {"InitShaderConstManager", "SelectShaderConstAreas", "SetupDisplayDevice",
                                          "InitD3D9DrawStates", "ReapplyD3D9States"};
  EXPECT_EQ(Names(device, start), start);
  const auto areas = device.Find("SelectShaderConstAreas");
  ASSERT_EQ(areas.size(), 1u);
  EXPECT_EQ(areas[0]->Arg("mask"), 1.0);
  EXPECT_EQ(device.Find("InitD3D9DrawStates")[0]->Arg("atStartup"), 1.0);

  const std::string sheet = Path("sheet.png");
  WriteSheet(sheet, 8, 8, SheetColour);
  ASSERT_NE(LoadGraphFromFile(sheet.c_str(), 0), -1);
  device.Clear();
  ASSERT_EQ(RestoreAfterDeviceLoss(), 0);
  const std::vector<std::string> rebuild = {
      "ReleaseAllD3D9Resources", "TermDisplayDevice", "SetupDisplayDevice",     "RestoreD3D9Resources",
      "ReapplyD3D9SceneStates",  "D3D9DevClear",      "PresentScreen",          "D3D9DevClear",
      "PresentScreen",           "TransferImageToD3D9Texture", "RestoreModelTextures", "ReapplyD3D9States",
      "RestoreModelVertexBuffers"};
  EXPECT_EQ(Names(device, rebuild), rebuild);

  // Full-screen deactivation releases the device; activation rebuilds it.
  device.Clear();
  ReleaseGraphicsDevice();
  const std::vector<std::string> release = {"ReleaseAllD3D9Resources", "TermDisplayDevice"};
  EXPECT_EQ(Names(device, release), release);
  EXPECT_EQ(HasD3D9Device(), 0);
  ASSERT_EQ(RestoreAfterDeviceLoss(), 0);
  EXPECT_EQ(HasD3D9Device(), 1);

  device.Clear();
  ASSERT_EQ(EndEngine(), 0);
  const std::vector<std::string> end = {"DeleteAllModels", "DeleteAllModelBases", "ReleaseAllD3D9MemTextures",
                                        "TermDisplayDevice", "FreeBuiltinShaderArchives"};
  EXPECT_EQ(Names(device, end), end);
}

// The device comes back in software mode: textures without a device and no
// screen image. The rebuild logs it and ends the program.
class SoftwareOnRebuild : public RecordingDisplayDevice {
 public:
  int setups = 0;
  int SetupDisplayDevice() override {
    if (++setups == 1) return RecordingDisplayDevice::SetupDisplayDevice();
    hardwareMode = 0;
    return 0;
  }
};

TEST_F(DeviceRebuild, HardwareRebuildThatComesBackInSoftwareModeIsFatal) {
  EXPECT_EXIT(
      {
        SoftwareOnRebuild device;
        device.Install();
        if (InitEngine() != 0 || hardwareMode != 1) std::_Exit(3);
        RestoreAfterDeviceLoss();
        std::_Exit(4);
      },
      ::testing::ExitedWithCode(255), "");
  EXPECT_EQ(CountContaining(LogLines(), "グラフィックデバイスの再構築がハードウエアモードで行えませんでした"), 1);
}

// In software mode the rebuild ends and makes the device again and keeps the
// screen image.
TEST_F(DeviceRebuild, SoftwareRebuildKeepsTheScreenImage) {
  ASSERT_EQ(InitEngine(), 0);
  FillMemImgRaw(&ScreenMemImg, nullptr, 0x1234);
  const MemImgBody* body = ScreenMemImg.body;
  ASSERT_EQ(RestoreAfterDeviceLoss(), 0);
  EXPECT_EQ(ScreenMemImg.body, body);
  EXPECT_EQ(ScreenPixel(5, 5), 0x1234u);
  EXPECT_NE(GetDirectDrawObject(), nullptr);
  EXPECT_EQ(PresentFrame(), 0);
}

}  // namespace
