// Ogg Theora test movies made at run time with libtheoraenc and libogg: flat
// frames whose luma tells the frame number, a bright band on top (which way up
// the picture is), a forced key-frame interval, any chroma layout, and an
// optional Ogg Vorbis track in the same file.
#pragma once
#include <ogg/ogg.h>
#include <theora/theoraenc.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "sound/media_encode.h"
#include "sound/movie_support.h"

struct TheoraMovieSpec {
  int width = 64, height = 48;  // picture size; the coded size is rounded up to 16
  int frames = 60;
  int fpsNum = 30, fpsDen = 1;
  int keyInterval = 16;            // forced key frames at least this often
  th_pixel_fmt format = TH_PF_420;
  int framesPerPage = 1;           // 0: pages as the Ogg layer fills them
  bool soundTrack = false;
  double soundSeconds = 0;         // 0: as long as the video
  int u = 128, v = 128;            // chroma of every pixel
};

inline void TakeOggPage(std::vector<uint8_t>* out, const ogg_page& page) {
  out->insert(out->end(), page.header, page.header + page.header_len);
  out->insert(out->end(), page.body, page.body + page.body_len);
}

inline std::vector<uint8_t> EncodeTheoraMovie(const TheoraMovieSpec& spec) {
  std::vector<uint8_t> out;
  th_info ti;
  th_info_init(&ti);
  ti.frame_width = static_cast<ogg_uint32_t>((spec.width + 15) & ~15);
  ti.frame_height = static_cast<ogg_uint32_t>((spec.height + 15) & ~15);
  ti.pic_width = static_cast<ogg_uint32_t>(spec.width);
  ti.pic_height = static_cast<ogg_uint32_t>(spec.height);
  ti.pic_x = ti.pic_y = 0;
  ti.fps_numerator = static_cast<ogg_uint32_t>(spec.fpsNum);
  ti.fps_denominator = static_cast<ogg_uint32_t>(spec.fpsDen);
  ti.aspect_numerator = ti.aspect_denominator = 1;
  ti.colorspace = TH_CS_UNSPECIFIED;
  ti.pixel_fmt = spec.format;
  ti.target_bitrate = 0;
  ti.quality = 56;
  ti.keyframe_granule_shift = 6;
  th_enc_ctx* enc = th_encode_alloc(&ti);
  if (!enc) return out;
  ogg_uint32_t kf = static_cast<ogg_uint32_t>(spec.keyInterval);
  th_encode_ctl(enc, TH_ENCCTL_SET_KEYFRAME_FREQUENCY_FORCE, &kf, sizeof kf);

  ogg_stream_state to;
  ogg_stream_init(&to, 77);
  th_comment tc;
  th_comment_init(&tc);
  ogg_packet op;
  ogg_page og;
  std::vector<uint8_t> theoraHeaders;
  bool first = true;
  while (th_encode_flushheader(enc, &tc, &op) > 0) {
    ogg_stream_packetin(&to, &op);
    if (first) {
      while (ogg_stream_flush(&to, &og)) TakeOggPage(&out, og);  // the first page holds only the id header
      first = false;
    }
  }
  while (ogg_stream_flush(&to, &og)) TakeOggPage(&theoraHeaders, og);

  std::vector<std::vector<uint8_t>> audioData;
  if (spec.soundTrack) {
    const int rate = 22050;
    const int samples = spec.soundSeconds > 0
                            ? static_cast<int>(spec.soundSeconds * rate)
                            : static_cast<int>(static_cast<int64_t>(spec.frames) * rate * spec.fpsDen / spec.fpsNum);
    auto pages = EncodeOggPages(SinePcm(samples, rate, {440.0}), rate, 1);
    for (auto& page : pages) {
      ogg_page view;
      view.header = page.data();
      view.header_len = 27 + page[26];
      view.body = page.data() + view.header_len;
      view.body_len = static_cast<long>(page.size()) - view.header_len;
      if (ogg_page_granulepos(&view) == 0) {
        out.insert(out.end(), page.begin(), page.end());  // the BOS page and the other headers
      } else {
        audioData.push_back(page);
      }
    }
  }
  out.insert(out.end(), theoraHeaders.begin(), theoraHeaders.end());

  const int cw = spec.format == TH_PF_444 ? ti.frame_width : ti.frame_width / 2;
  const int ch = spec.format == TH_PF_420 ? ti.frame_height / 2 : ti.frame_height;
  std::vector<uint8_t> yPlane(ti.frame_width * ti.frame_height), uPlane(cw * ch), vPlane(cw * ch);
  size_t audioNext = 0;
  for (int f = 0; f < spec.frames; ++f) {
    for (unsigned r = 0; r < ti.frame_height; ++r)
      for (unsigned c = 0; c < ti.frame_width; ++c)
        yPlane[r * ti.frame_width + c] = static_cast<uint8_t>(r < kMovieBandRows ? kMovieBandLuma : MovieFrameLuma(f));
    std::fill(uPlane.begin(), uPlane.end(), static_cast<uint8_t>(spec.u));
    std::fill(vPlane.begin(), vPlane.end(), static_cast<uint8_t>(spec.v));
    th_ycbcr_buffer buf;
    buf[0] = {static_cast<int>(ti.frame_width), static_cast<int>(ti.frame_height), static_cast<int>(ti.frame_width),
              yPlane.data()};
    buf[1] = {cw, ch, cw, uPlane.data()};
    buf[2] = {cw, ch, cw, vPlane.data()};
    th_encode_ycbcr_in(enc, buf);
    const bool last = f == spec.frames - 1;
    while (th_encode_packetout(enc, last ? 1 : 0, &op) > 0) ogg_stream_packetin(&to, &op);
    if (spec.framesPerPage > 0 && ((f + 1) % spec.framesPerPage == 0 || last)) {
      while (ogg_stream_flush(&to, &og)) TakeOggPage(&out, og);
    } else {
      while (ogg_stream_pageout(&to, &og)) TakeOggPage(&out, og);
      if (last)
        while (ogg_stream_flush(&to, &og)) TakeOggPage(&out, og);
    }
    // Audio pages spread over the video.
    const size_t due = audioData.size() * static_cast<size_t>(f + 1) / static_cast<size_t>(spec.frames);
    for (; audioNext < due; ++audioNext) out.insert(out.end(), audioData[audioNext].begin(), audioData[audioNext].end());
  }
  for (; audioNext < audioData.size(); ++audioNext)
    out.insert(out.end(), audioData[audioNext].begin(), audioData[audioNext].end());
  ogg_stream_clear(&to);
  th_comment_clear(&tc);
  th_encode_free(enc);
  return out;
}

inline bool WriteBytesFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}
