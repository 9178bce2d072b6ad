// Start and end of the sound device: the primary format per capability
// profile, the log lines of each failing step, a second start, an end without
// a start, no silence buffer and no sound thread.
#include <string>
#include <vector>

#include "core/log.h"
#include "core/system.h"
#include "platform/dsound/dsound_hooks.h"
#include "sound/sound_hooks.h"
#include "sound/sound_support.h"

namespace {

using SoundStart = SoundEngine;

const std::vector<std::string> kStartBlock = {
    "DirectSound の初期化を行います",
    "DirectSound インターフェースの取得を行います....  成功",
    "引き続きインターフェースの初期化処理...  成功",
    "\tDirectSound デバイスを列挙します",
    "\t\tモジュール名:         manual  ドライバ記述:Zarvo software mixer ",
    "\t最大サンプリングレート:200.00KHz 最小サンプリングレート:0.10KHz 総サウンドメモリ領域:0.00KB 空きサウンドメモリ領域:0.00KB ",
    "\t利用可能サンプリング精度",
    "\t プライマリ １６bit = OK  ８bit = OK  セカンダリ １６bit = OK  ８bit = OK ",
    "\t利用可能チャンネル",
    "\t プライマリ MONO = OK  STEREO = OK  セカンダリ MONO = OK  STEREO = OK ",
    "DirectSound の初期化は正常に終了しました",
};

TEST_F(SoundStart, StartAndEndLogTheDeviceAndItsCapabilities) {
  ASSERT_EQ(InitEngine(), 0);
  EXPECT_EQ(SoundState().started, 1);
  EXPECT_EQ(InitSoundSystem(), -1);  // a second start changes nothing
  ASSERT_EQ(EndEngine(), 0);
  std::vector<std::string> lines = LogLines();
  EXPECT_GE(FindBlock(lines, kStartBlock), 0) << Log();
  EXPECT_EQ(CountContaining(lines, "DirectSound の終了処理は正常に終了しました"), 1) << Log();
  EXPECT_EQ(SoundState().device, nullptr);
  EXPECT_EQ(TermSoundSystem(), -1);  // the end without a start
}

// Profiles: the primary format takes the smaller of the maximum rate and 44100,
// stereo and 16 bits only when offered.
TEST_F(SoundStart, PrimaryFormatFollowsTheProfile) {
  struct Case {
    uint32_t maxRate, clearFlags;
    uint32_t rate;
    int channels, bits;
  } cases[] = {
      {200000, 0, 44100, 2, 16},
      {48000, 0, 44100, 2, 16},
      {22050, 0, 22050, 2, 16},
      {44100, DSCAPS_PRIMARYSTEREO, 44100, 1, 16},
      {44100, DSCAPS_PRIMARY16BIT, 44100, 2, 8},
  };
  for (const Case& c : cases) {
    DSCAPS caps = DefaultDsCaps();
    caps.dwMaxSecondarySampleRate = c.maxRate;
    caps.dwFlags &= ~c.clearFlags;
    SetDsCapsProfile(caps);
    ASSERT_EQ(InitSoundSystem(), 0);
    WAVEFORMATEX f = GetDsMixFormat();
    EXPECT_EQ(f.nSamplesPerSec, c.rate) << c.maxRate;
    EXPECT_EQ(f.nChannels, c.channels);
    EXPECT_EQ(f.wBitsPerSample, c.bits);
    ASSERT_EQ(TermSoundSystem(), 0);
  }
  DSCAPS mono = DefaultDsCaps();
  mono.dwFlags &= ~(DSCAPS_PRIMARYSTEREO | DSCAPS_PRIMARY8BIT);
  SetDsCapsProfile(mono);
  StartLog();
  ASSERT_EQ(InitSoundSystem(), 0);
  ASSERT_EQ(TermSoundSystem(), 0);
  EXPECT_EQ(CountContaining(LogLines(), " プライマリ MONO = OK  STEREO = NO "), 1) << Log();
  EXPECT_EQ(CountContaining(LogLines(), " プライマリ １６bit = OK  ８bit = NO "), 1) << Log();
}

struct FailCase {
  DsOp op;
  int nth;
  int result;  // of InitSoundSystem
  std::vector<std::string> lines;
};

class SoundStartFailure : public SoundEngine, public ::testing::WithParamInterface<FailCase> {};

TEST_P(SoundStartFailure, LogsTheStepAndEndsOrGoesOn) {
  const FailCase& c = GetParam();
  SetDsFault(c.op, c.nth);
  EXPECT_EQ(InitSoundSystem(), c.result);
  EXPECT_EQ(SoundState().started, c.result == 0 ? 1 : 0);
  EXPECT_EQ(SoundState().device != nullptr, c.result == 0);
  if (c.result == 0) {
    EXPECT_EQ(TermSoundSystem(), 0);
  } else {
    EXPECT_EQ(TermSoundSystem(), -1);
    EXPECT_EQ(GetHandleKindManager(KindSound)->initialized, 0);  // nothing registered
  }
  EXPECT_EQ(GetDsBufferCount(), 0);
  EXPECT_TRUE(LinesInOrder(LogLines(), c.lines)) << Log();
}

INSTANTIATE_TEST_SUITE_P(
    Steps, SoundStartFailure,
    ::testing::Values(
        FailCase{DsOp::Create, 1, -1, {"DirectSound インターフェースの取得を行います....  DirectSoundインターフェースの作成に失敗しました"}},
        FailCase{DsOp::Initialize, 1, -1, {"引き続きインターフェースの初期化処理...  初期化に失敗しました", "エラーコード 80004005"}},
        FailCase{DsOp::SetCooperativeLevel, 1, -1, {"DirectSoundの協調レベルの設定に失敗しました"}},
        FailCase{DsOp::CreateSoundBuffer, 1, -1, {"DirectSoundのプライマリサウンドバッファの作成に失敗しました"}},
        FailCase{DsOp::SetFormat, 1, 0,
                 {"DirectSoundのプライマリサウンドバッファのフォーマット設定に失敗しました", "DirectSound の初期化は正常に終了しました"}},
        FailCase{DsOp::CreateSoundBuffer, 2, 0, {"無音バッファの作成に失敗しました", "DirectSound の初期化は正常に終了しました"}},
        FailCase{DsOp::Lock, 1, 0, {"無音バッファのロックに失敗しました", "DirectSound の初期化は正常に終了しました"}},
        // The first read of the capabilities fails: the format comes from zeros.
        FailCase{DsOp::GetCaps, 1, 0, {"DirectSound の初期化は正常に終了しました"}}));

TEST_F(SoundStart, CapabilitiesReadFailedGiveAZeroedFormat) {
  SetDsFault(DsOp::GetCaps, 1);
  ASSERT_EQ(InitSoundSystem(), 0);
  WAVEFORMATEX f = GetDsMixFormat();
  // Rate 0 is refused by the primary: the mix keeps its own format, and the log says so.
  EXPECT_EQ(f.nSamplesPerSec, 22050u);
  ASSERT_EQ(TermSoundSystem(), 0);
  EXPECT_EQ(CountContaining(LogLines(), "DirectSoundのプライマリサウンドバッファのフォーマット設定に失敗しました"), 1);
}

TEST_F(SoundStart, DeviceListMissingSkipsTheCapabilityLines) {
  struct Case {
    int missing;
    const char* line;
  } cases[] = {{1, "\tDSOUND.DLL のロードに失敗しました"},
               {2, "\tDirectSound デバイスの列挙用関数のポインタ取得に失敗しました"}};
  for (const Case& c : cases) {
    SetDsDeviceListMissing(c.missing);
    ASSERT_EQ(InitSoundSystem(), 0);
    ASSERT_EQ(TermSoundSystem(), 0);
    std::vector<std::string> lines = LogLines();
    EXPECT_GE(FindBlock(lines, {"\tDirectSound デバイスを列挙します", c.line, "DirectSound の初期化は正常に終了しました"}),
              0)
        << Log();
    EXPECT_EQ(CountContaining(lines, "最大サンプリングレート"), 0);
  }
}

TEST_F(SoundStart, NoSilenceBufferAndNoThread) {
  SetDsFault(DsOp::CreateSoundBuffer, 2);
  SetSoundThreadDisabled(1);
  ASSERT_EQ(InitSoundSystem(), 0);
  EXPECT_EQ(SoundState().silence, nullptr);
  EXPECT_EQ(HasSoundThread(), 0);
  EXPECT_EQ(RefillAllStreamSounds(), 0);  // the pump's refill on one processor
  EXPECT_EQ(TermSoundSystem(), 0);
  EXPECT_EQ(RefillAllStreamSounds(), -1);
  SetSoundThreadDisabled(0);
}

TEST_F(SoundStart, SoftSoundAndMusicCallsFindNothing) {
  EXPECT_EQ(SetSoftSoundPlayersPaused(1), -1);
  EXPECT_EQ(PollMusicPlayback(), -1);
  ASSERT_EQ(InitSoundSystem(), 0);
  EXPECT_EQ(SetSoftSoundPlayersPaused(1), 0);
  EXPECT_EQ(RefillAllSoftSoundPlayers(), 0);
  EXPECT_EQ(PollMusicPlayback(), 0);
  EXPECT_EQ(StopCurrentMusic(), 0);
  EXPECT_EQ(EndWaveCapture(), -1);
  EXPECT_EQ(SoundState().currentMidi, -1);
  ASSERT_EQ(TermSoundSystem(), 0);
}

}  // namespace
