// Stream sounds: the refill's sizes, its window, end and play-position rules as
// tables; the converter's seek back from its end; loop starts and positions on
// sound handles.
#include <climits>
#include <vector>

#include "core/memory.h"
#include "sound/converter.h"
#include "sound/sound_stream_support.h"

namespace {

TEST(StreamRules, Sizes) {
  struct Case {
    uint32_t avg, block;
    int buffer, firstFill, chunk, safeSpan;
  } cases[] = {
      {176400, 4, 176400, 132300, 22048, 132300},  // 44100 Hz, 16 bits, stereo
      {88200, 4, 88200, 66148, 11024, 66152},      // 22050 Hz
      {264600, 6, 264600, 198450, 33072, 198450},  // 44100 Hz, 24 bits, stereo
      {100, 1, 100, 75, 12, 75},                   // 100 Hz, 8 bits, mono
      {11025, 1, 11025, 8268, 1378, 8268},         // 11025 Hz, 8 bits, mono
  };
  for (const Case& c : cases) {
    const StreamSizes z = GetStreamSizes(c.avg, c.block);
    EXPECT_EQ(z.buffer, c.buffer) << c.avg;
    EXPECT_EQ(z.firstFill, c.firstFill) << c.avg;
    EXPECT_EQ(z.chunk, c.chunk) << c.avg;
    EXPECT_EQ(z.safeSpan, c.safeSpan) << c.avg;
  }
  // Top-up to 0.375 s from T/512 s ahead, whole blocks.
  EXPECT_EQ(StreamTopUpBytes(176400, 4, 0), 66148);
  EXPECT_EQ(StreamTopUpBytes(176400, 4, 96), 33072);
  EXPECT_EQ(StreamTopUpBytes(176400, 4, 191), 344);
  EXPECT_EQ(StreamTopUpBytes(100, 1, 191), 0);
}

// The window from S to W, ends included, straight and across the wrap.
TEST(StreamRules, Window) {
  struct Case {
    int s, w, c;
    bool in;
  } cases[] = {
      {100, 500, 100, true},  {100, 500, 500, true},  {100, 500, 300, true},  {100, 500, 99, false},
      {100, 500, 501, false}, {500, 100, 500, true},  {500, 100, 100, true},  {500, 100, 900, true},
      {500, 100, 0, true},    {500, 100, 300, false}, {500, 100, 101, false}, {500, 100, 499, false},
      {0, 0, 0, true},        {0, 0, 1, false},
  };
  for (const Case& c : cases) EXPECT_EQ(InStreamWindow(c.c, c.s, c.w), c.in) << c.s << " " << c.w << " " << c.c;
}

// End played over (a cursor at the end, d data end, c cursor), in a buffer of 1000.
TEST(StreamRules, EndPlayed) {
  struct Case {
    int a, d, c;
    bool played;
  } cases[] = {
      {100, 500, 300, false}, {100, 500, 100, false}, {100, 500, 500, false}, {100, 500, 501, true},
      {100, 500, 50, true},   {500, 100, 300, true},  {500, 100, 100, false}, {500, 100, 500, false},
      {500, 100, 50, false},  {500, 100, 600, false}, {1050, 100, 150, true}, {1050, 100, 80, false},
      {300, 300, 300, true},  {300, 300, 10, true},
  };
  for (const Case& c : cases) EXPECT_EQ(StreamEndPlayed(c.a, c.d, c.c), c.played) << c.a << " " << c.d << " " << c.c;
}

// Play position over (L last cursor, c cursor, P jump) in a buffer of 1000, at
// 5000 before the step, with a jump back to 400 pending or not.
TEST(StreamRules, PlayPosition) {
  struct Case {
    int last, cursor;
    bool pending;
    int wrap;
    int pos;
    bool cleared;
  } cases[] = {
      {100, 100, true, 100, 5000, false},  // the cursor did not move
      {100, 300, false, 200, 5200, false}, {900, 100, false, 950, 5200, false},
      {100, 300, true, 200, 500, true},    {100, 300, true, 300, 400, true},   {100, 300, true, 100, 5200, false},
      {100, 300, true, 350, 5200, false},  {900, 100, true, 950, 550, true},   {900, 100, true, 50, 450, true},
      {900, 100, true, 100, 400, true},    {900, 100, true, 0, 500, true},     {900, 100, true, 500, 5200, false},
      {900, 100, true, 900, 5200, false},
  };
  for (const Case& c : cases) {
    const StreamPlayStep s = StepStreamPlayPosition(5000, c.last, c.cursor, 1000, c.pending, c.wrap, 400);
    EXPECT_EQ(s.playPos, c.pos) << c.last << " " << c.cursor << " " << c.wrap;
    EXPECT_EQ(s.wrapCleared, c.cleared) << c.last << " " << c.cursor << " " << c.wrap;
  }
}

// After the end, a seek back to a target less than 16 bytes before the length
// is carried out: the frames there are read again.
TEST(StreamRules, ConverterSeeksBackFromItsEnd) {
  std::vector<uint8_t> file = RampWav(100, 1, 8000);
  MemStream* stream = OpenMemStream(file.data(), file.size());
  SoundConverter c;
  ASSERT_EQ(OpenSoundConverter(&c, GetMemStreamFuncs(), reinterpret_cast<StreamValue>(stream), 0, 2, 0), 0);
  std::vector<int16_t> out(100);
  EXPECT_EQ(ReadSoundConverter(&c, out.data(), 200), 200);
  EXPECT_EQ(ReadSoundConverter(&c, out.data(), 2), 0);
  EXPECT_EQ(SeekSoundConverter(&c, 95), 0);
  EXPECT_EQ(ReadSoundConverter(&c, out.data(), 200), 10);
  EXPECT_EQ(out[0], 95);
  EXPECT_EQ(out[4], 99);
  // Before the end, a near seek still does nothing.
  EXPECT_EQ(SeekSoundConverter(&c, 0), 0);
  EXPECT_EQ(ReadSoundConverter(&c, out.data(), 4), 4);
  EXPECT_EQ(SeekSoundConverter(&c, 0), 0);
  EXPECT_EQ(ReadSoundConverter(&c, out.data(), 2), 2);
  EXPECT_EQ(out[0], 2);
  CloseSoundConverter(&c);
  CloseMemStream(stream);
}

class StreamHandles : public StreamEngine {};

TEST_F(StreamHandles, LoopStartOnANormalSound) {
  struct Case {
    int ms;
    int result;
    int stream;
  } cases[] = {
      {-1, 0, 0}, {1000, 0, 0}, {5000, 0, 0}, {-5, 0, 0}, {INT_MAX, 0, 0}, {999, 0, 1}, {0, 0, 1},
  };
  for (const Case& c : cases) {
    Handle h = LoadRamp(44100, 2, 44100, 0);  // 1 s
    ASSERT_NE(h, -1);
    EXPECT_EQ(SetSoundLoopStartMs(c.ms, h), c.result) << c.ms;
    EXPECT_EQ(Record(h)->streamFlag, c.stream) << c.ms;
    if (c.stream) {
      EXPECT_EQ(Record(h)->sources[0].loopCount, 255) << c.ms;
      EXPECT_EQ(Record(h)->sources[0].loopStart, c.ms * 441 / 10) << c.ms;
    }
    DeleteHandle(h);
  }
  EXPECT_EQ(SetSoundLoopStartMs(100, -1), -1);
  EXPECT_EQ(SetSoundLoopStartMs(100, 0x0C000001), -1);
}

// The loop point of a stream: no new record; -1 takes it away again.
TEST_F(StreamHandles, LoopStartOnAStream) {
  Handle h = LoadRamp(44100, 2, 44100, 2);
  ASSERT_NE(h, -1);
  SoundRecord* r = Record(h);
  ASSERT_EQ(SetSoundLoopStartMs(500, h), 0);
  EXPECT_EQ(Record(h), r);
  EXPECT_EQ(r->sources[0].loopCount, 255);
  EXPECT_EQ(r->sources[0].loopStart, 22050);
  EXPECT_EQ(r->sources[0].converter.loopStart, 22050 * 4);
  ASSERT_EQ(SetSoundLoopStartMs(-1, h), 0);
  EXPECT_EQ(r->sources[0].loopCount, 0);
  EXPECT_EQ(r->sources[0].loopStart, 0);
}

// A normal sound that becomes a stream keeps its handle, volume, pan,
// frequency and position, and plays on from there.
TEST_F(StreamHandles, ConversionKeepsTheSettingsAndThePosition) {
  Handle h = LoadRamp(44100, 2, 44100, 0);
  ASSERT_NE(h, -1);
  ASSERT_EQ(PlaySoundHandle(h, 1, 1), 0);
  Render(1000);
  ASSERT_EQ(StopSoundHandle(h), 0);
  ASSERT_EQ(SetSoundVolume255(64, h), 0);
  ASSERT_EQ(SetSoundPan(-300, h), 0);
  ASSERT_EQ(SetSoundFrequency(-1, h), 0);
  ASSERT_EQ(SetSoundLoopStartMs(100, h), 0);
  ASSERT_EQ(Record(h)->streamFlag, 1);
  EXPECT_EQ(GetSoundVolumeRaw(h), 10000 - 600);
  EXPECT_EQ(GetSoundPan(h), -300);
  EXPECT_EQ(Record(h)->frequency, 0);
  EXPECT_EQ(GetSoundPosition(h), 1000 * 4);
  EXPECT_EQ(GetSoundLengthSamples(h), 44100);
  ASSERT_EQ(SetSoundVolume255(255, h), 0);
  ASSERT_EQ(SetSoundPan(0, h), 0);
  ASSERT_EQ(PlaySoundHandle(h, 3, 0), 0);
  ASSERT_TRUE(PlayAndCheck(h, 1000, 441 * 4, [](int64_t n) { return n; }));
  // A sound without buffers has no buffer volume: its stored one goes over.
  Handle none = LoadSoundFile(WriteFile("none.wav", RampWav(4410, 2, 44100)).c_str(), 0, -1);
  ASSERT_NE(none, -1);
  ASSERT_EQ(SetSoundVolume255(128, none), 0);
  ASSERT_EQ(SetSoundLoopStartMs(10, none), 0);
  ASSERT_EQ(Record(none)->streamFlag, 1);
  EXPECT_EQ(GetSoundVolumeRaw(none), 10000 - 299);
}

TEST_F(StreamHandles, Position) {
  Handle h = LoadRamp(44100, 2, 44100, 2);
  ASSERT_NE(h, -1);
  struct Case {
    int bytes, result;
  } cases[] = {{-4, -1}, {44101 * 4, -1}, {44100 * 4 + 3, 0}, {0, 0}, {22050 * 4, 0}};
  for (const Case& c : cases) EXPECT_EQ(SetSoundPosition(c.bytes, h), c.result) << c.bytes;
  EXPECT_EQ(GetSoundPosition(h), 22050 * 4);
  EXPECT_EQ(GetSoundTimeMs(h), 500);
  EXPECT_EQ(GetSoundLengthMs(h), 1000);
  ASSERT_EQ(PlaySoundHandle(h, 1, 0), 0);
  ASSERT_TRUE(PlayAndCheck(h, 22050, 441 * 4, [](int64_t n) { return n; }));
  EXPECT_EQ(GetSoundTimeMs(h), (22050 + 441 * 4) * 1000 / 44100);
}

// A file image asked to be read from its file is kept in memory.
TEST_F(StreamHandles, ImageWithKeepModeThreeIsHeldInMemory) {
  std::vector<uint8_t> file = RampWav(4410, 2, 44100);
  Handle h = CreateHandle(KindSound, -1);
  SoundLoadSettings s{3, 0, 2, 0};
  ASSERT_EQ(LoadSoundFromImage(&s, h, file.data(), static_cast<int>(file.size()), 1, -1, 0), 0);
  EXPECT_EQ(Record(h)->sources[0].type, 2);
  EXPECT_EQ(Record(h)->active, 1);
  DeleteHandle(h);
}

}  // namespace
