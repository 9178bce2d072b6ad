// The loaders keep no state between calls: several threads decoding at once
// (as loader threads may) get what one thread gets.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "graphics/image/imageload.h"
#include "graphics/image/imageload_support.h"

using namespace imgtest;

namespace {

std::vector<Bytes> Files() {
  std::vector<Bytes> files;
  PngFile png;
  png.width = 9;
  png.height = 5;
  png.colorType = 6;
  for (int y = 0; y < 5; y++) {
    std::vector<uint16_t> row;
    for (int i = 0; i < 36; i++) row.push_back(static_cast<uint16_t>((y * 50 + i * 7) & 255));
    png.rows.push_back(row);
  }
  files.push_back(WritePng(png));
  JpegFile jpeg;
  jpeg.width = 17;
  jpeg.height = 9;
  for (int i = 0; i < 17 * 9 * 3; i++) jpeg.samples.push_back(static_cast<uint8_t>(i * 5));
  files.push_back(WriteJpeg(jpeg));
  jpeg.progressive = true;
  files.push_back(WriteJpeg(jpeg));
  BmpFile bmp;
  bmp.width = 6;
  bmp.height = 3;
  bmp.bitCount = 8;
  bmp.compression = 1;
  for (uint32_t i = 0; i < 256; i++) bmp.palette.push_back(i * 0x010203);
  bmp.payload = {6, 9, 0, 0, 0, 3, 1, 2, 3, 0, 0, 1};
  files.push_back(WriteBmp(bmp));
  TgaFile tga;
  tga.type = 10;
  tga.width = 4;
  tga.height = 2;
  tga.descriptor = 0x10;
  tga.data = {0x83, 1, 2, 3, 0x03, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  files.push_back(WriteTga(tga));
  return files;
}

TEST(ImageLoadThreadsTest, ConcurrentDecodesMatchASingleThread) {
  const std::vector<Bytes> files = Files();
  std::vector<Bytes> expected;
  for (const Bytes& f : files) {
    OwnedImage img;
    ASSERT_EQ(Dispatch(f, &img.img), 0);
    expected.push_back(PixelBytes(img.img));
  }
  constexpr int kThreads = 4;
  std::vector<int> mismatches(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; t++)
    threads.emplace_back([&, t] {
      for (int round = 0; round < 10; round++)
        for (size_t i = 0; i < files.size(); i++) {
          OwnedImage img;
          if (Dispatch(files[(i + t) % files.size()], &img.img) != 0 ||
              PixelBytes(img.img) != expected[(i + t) % files.size()])
            mismatches[t]++;
        }
    });
  for (std::thread& th : threads) th.join();
  for (int t = 0; t < kThreads; t++) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

}  // namespace
