// Converter test support: a converter over bytes in memory, fixture files and
// measures of decoded sound.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "sound/converter.h"

// Opens a converter on a memory stream over its own copy of the bytes (loads the
// compression-manager library first); closes both when it goes.
struct ConverterOn {
  explicit ConverterOn(const std::vector<uint8_t>& bytes, int mask = 0, int oggBytes = 2, int older = 0);
  ~ConverterOn();
  ConverterOn(const ConverterOn&) = delete;
  ConverterOn& operator=(const ConverterOn&) = delete;
  // Reads to the end in pieces of the given size.
  std::vector<uint8_t> ReadAll(int piece = 10000);
  std::vector<int16_t> ReadAll16(int piece = 10000);
  std::vector<uint8_t> data;
  MemStream* stream = nullptr;
  SoundConverter c{};
  int result = -1;
};

std::vector<uint8_t> ReadFixture(const std::string& name);  // under fixtures/sound; empty when missing
std::vector<int16_t> AsSamples(const std::vector<uint8_t>& bytes);
// One channel of interleaved samples.
std::vector<int16_t> Channel(const std::vector<int16_t>& samples, int channels, int channel);
double Rms(const std::vector<int16_t>& samples);
// Sign changes per second of a channel at the rate.
double CrossingsPerSecond(const std::vector<int16_t>& samples, int rate);
