// Encoders for test media made at run time: MP3 by libmp3lame, Ogg Vorbis by
// libvorbisenc. Only the sound tests and benchmarks link them.
#pragma once
#include <lame/lame.h>
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

// Interleaved 16-bit sines at the given frequencies (one per channel), amplitude 0.5.
inline std::vector<int16_t> SinePcm(int frames, int rate, const std::vector<double>& hz) {
  std::vector<int16_t> out;
  out.reserve(static_cast<size_t>(frames) * hz.size());
  for (int i = 0; i < frames; ++i)
    for (double f : hz) out.push_back(static_cast<int16_t>(std::lround(16383.0 * std::sin(2 * M_PI * f * i / rate))));
  return out;
}

struct EncodedMp3 {
  std::vector<uint8_t> bytes;
  int frames = 0;
};

// CBR MP3 without an info frame.
inline EncodedMp3 EncodeMp3(const std::vector<int16_t>& pcm, int rate, int channels, int kbps) {
  EncodedMp3 r;
  lame_global_flags* gf = lame_init();
  lame_set_in_samplerate(gf, rate);
  lame_set_out_samplerate(gf, rate);
  lame_set_num_channels(gf, channels);
  lame_set_mode(gf, channels == 1 ? MONO : JOINT_STEREO);
  lame_set_brate(gf, kbps);
  lame_set_bWriteVbrTag(gf, 0);
  lame_set_quality(gf, 7);
  if (lame_init_params(gf) < 0) {
    lame_close(gf);
    return r;
  }
  const int frames = static_cast<int>(pcm.size()) / channels;
  std::vector<unsigned char> buf(static_cast<size_t>(frames) * 5 / 4 + 7200 + 16384);
  int n;
  if (channels == 2) {
    n = lame_encode_buffer_interleaved(gf, const_cast<short*>(pcm.data()), frames, buf.data(),
                                       static_cast<int>(buf.size()));
  } else {
    n = lame_encode_buffer(gf, pcm.data(), pcm.data(), frames, buf.data(), static_cast<int>(buf.size()));
  }
  if (n >= 0) r.bytes.assign(buf.begin(), buf.begin() + n);
  n = lame_encode_flush(gf, buf.data(), static_cast<int>(buf.size()));
  if (n > 0) r.bytes.insert(r.bytes.end(), buf.begin(), buf.begin() + n);
  r.frames = lame_get_frameNum(gf);
  lame_close(gf);
  return r;
}

// Ogg Vorbis at a quality of 0.3; each page is its own element, in order. With
// small pages every audio packet gets a page of its own.
inline std::vector<std::vector<uint8_t>> EncodeOggPages(const std::vector<int16_t>& pcm, int rate, int channels,
                                                        bool smallPages = false) {
  std::vector<std::vector<uint8_t>> pages;
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, channels, rate, 0.3f) != 0) {
    vorbis_info_clear(&vi);
    return pages;
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, 1234);
  ogg_packet h1, h2, h3;
  vorbis_analysis_headerout(&vd, &vc, &h1, &h2, &h3);
  ogg_stream_packetin(&os, &h1);
  ogg_stream_packetin(&os, &h2);
  ogg_stream_packetin(&os, &h3);
  ogg_page og;
  auto take = [&](const ogg_page& p) {
    std::vector<uint8_t> page(p.header, p.header + p.header_len);
    page.insert(page.end(), p.body, p.body + p.body_len);
    pages.push_back(std::move(page));
  };
  while (ogg_stream_flush(&os, &og)) take(og);
  const int frames = static_cast<int>(pcm.size()) / channels;
  int done = 0;
  bool eos = false;
  while (!eos) {
    int n = frames - done < 1024 ? frames - done : 1024;
    if (n > 0) {
      float** in = vorbis_analysis_buffer(&vd, n);
      for (int i = 0; i < n; ++i)
        for (int c = 0; c < channels; ++c) in[c][i] = pcm[static_cast<size_t>(done + i) * channels + c] / 32768.0f;
      vorbis_analysis_wrote(&vd, n);
      done += n;
    } else {
      vorbis_analysis_wrote(&vd, 0);
    }
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet op;
      while (vorbis_bitrate_flushpacket(&vd, &op)) {
        ogg_stream_packetin(&os, &op);
        while (smallPages ? ogg_stream_flush(&os, &og) : ogg_stream_pageout(&os, &og)) {
          take(og);
          if (ogg_page_eos(&og)) eos = true;
        }
      }
    }
  }
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return pages;
}

inline std::vector<uint8_t> JoinPages(const std::vector<std::vector<uint8_t>>& pages) {
  std::vector<uint8_t> out;
  for (const auto& p : pages) out.insert(out.end(), p.begin(), p.end());
  return out;
}
