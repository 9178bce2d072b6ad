#include "sound/converter_support.h"

#include <cmath>
#include <fstream>
#include <iterator>

#include "core/file.h"
#include "core/syslib.h"

ConverterOn::ConverterOn(const std::vector<uint8_t>& bytes, int mask, int oggBytes, int older) : data(bytes) {
  LoadAcmDll();
  stream = OpenMemStream(data.data(), data.size());
  result = OpenSoundConverter(&c, GetMemStreamFuncs(), reinterpret_cast<StreamValue>(stream), mask, oggBytes, older);
}

ConverterOn::~ConverterOn() {
  if (result == 0) CloseSoundConverter(&c);
  if (stream) CloseMemStream(stream);
}

std::vector<uint8_t> ConverterOn::ReadAll(int piece) {
  std::vector<uint8_t> out;
  std::vector<uint8_t> buf(static_cast<size_t>(piece));
  for (;;) {
    int n = ReadSoundConverter(&c, buf.data(), piece);
    if (n <= 0) break;
    out.insert(out.end(), buf.begin(), buf.begin() + n);
  }
  return out;
}

std::vector<int16_t> ConverterOn::ReadAll16(int piece) { return AsSamples(ReadAll(piece)); }

std::vector<uint8_t> ReadFixture(const std::string& name) {
  std::ifstream f(std::string(ZARVO_FIXTURES) + "/sound/" + name, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

std::vector<int16_t> AsSamples(const std::vector<uint8_t>& bytes) {
  std::vector<int16_t> s(bytes.size() / 2);
  for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  return s;
}

std::vector<int16_t> Channel(const std::vector<int16_t>& samples, int channels, int channel) {
  std::vector<int16_t> out;
  for (size_t i = static_cast<size_t>(channel); i < samples.size(); i += static_cast<size_t>(channels))
    out.push_back(samples[i]);
  return out;
}

double Rms(const std::vector<int16_t>& samples) {
  if (samples.empty()) return 0;
  double sum = 0;
  for (int16_t s : samples) sum += static_cast<double>(s) * s;
  return std::sqrt(sum / static_cast<double>(samples.size()));
}

double CrossingsPerSecond(const std::vector<int16_t>& samples, int rate) {
  if (samples.size() < 2) return 0;
  int crossings = 0;
  for (size_t i = 1; i < samples.size(); ++i)
    if ((samples[i - 1] < 0) != (samples[i] < 0)) ++crossings;
  return crossings * static_cast<double>(rate) / static_cast<double>(samples.size());
}
