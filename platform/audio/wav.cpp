/*
 * Turns WAV bytes into a clip of floats, and a clip back into 16-bit WAV bytes. parse_wav walks
 * the chunks to find the format and the samples, checks the format fields against each other, and
 * only then allocates and converts. load_wav adds the file reading, the clip's name and the path
 * in error messages. A failure comes back as a null clip with a message, not as an exception from
 * the parser's checks.
 */
#include "platform/audio/wav.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/storage/files.h"

namespace gy {

namespace {

uint16_t u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// Built byte by byte, so neither alignment nor the machine's byte order matters. The top byte is
// made unsigned first, as shifting 128 or more by 24 would run into an int's sign bit.
uint32_t u32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }

WavResult fail(std::string why) {
  WavResult r;
  r.error = "bad WAV file: " + std::move(why);
  return r;
}

}  // namespace

WavResult parse_wav(const uint8_t* data, size_t size) {
  if (!data || size < 12) return fail("too short");
  if (std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0) return fail("not a RIFF WAVE file");
  // Held in 64 bits so that adding 8 to a size near the 32-bit maximum cannot wrap and slip past
  // the check.
  const uint64_t riff = u32(data + 4);
  if (riff + 8 > size) return fail("the file is shorter than its header says");
  // Bytes after the size in the RIFF header are ignored.
  const size_t end = static_cast<size_t>(riff + 8);

  const uint8_t* fmt = nullptr;
  uint32_t fmt_size = 0;
  const uint8_t* pcm = nullptr;
  uint32_t pcm_size = 0;
  for (size_t at = 12; at + 8 <= end;) {
    const uint8_t* chunk = data + at;
    const uint64_t len = u32(chunk + 4);
    if (at + 8 + len > end) return fail("a chunk runs past the end of the file");
    // The first chunk of each kind counts, in either order; later ones and unknown kinds are
    // skipped.
    if (std::memcmp(chunk, "fmt ", 4) == 0 && !fmt) {
      fmt = chunk + 8;
      fmt_size = static_cast<uint32_t>(len);
    } else if (std::memcmp(chunk, "data", 4) == 0 && !pcm) {
      pcm = chunk + 8;
      pcm_size = static_cast<uint32_t>(len);
    }
    // A chunk of 5 bytes moves on by 8 + 5 + 1 = 14. If the last chunk lacks its padding byte,
    // this lands one past the end and the loop stops.
    at += 8 + static_cast<size_t>(len) + (len & 1);  // chunks are padded to even sizes
  }
  if (!fmt) return fail("no format chunk");
  if (!pcm) return fail("no data chunk");
  if (fmt_size < 16) return fail("the format chunk is too small");

  uint16_t format = u16(fmt);
  const uint16_t channels = u16(fmt + 2);
  const uint32_t rate = u32(fmt + 4);
  const uint32_t byte_rate = u32(fmt + 8);
  const uint16_t block = u16(fmt + 12);
  const uint16_t bits = u16(fmt + 14);
  if (format == 0xFFFE) {  // extensible: the real format is the first two bytes of the sub-format
    if (fmt_size < 40) return fail("the extensible format chunk is too small");
    format = u16(fmt + 24);
  }
  if (format != 1 && format != 3) return fail("only PCM and float samples are supported");
  if (channels < 1 || channels > 2) return fail("only mono and stereo are supported");
  if (rate < 8000 || rate > 192000) return fail("sample rate " + std::to_string(rate) + " is out of range");
  if (format == 1 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return fail("unsupported sample size");
  if (format == 3 && bits != 32) return fail("unsupported float sample size");
  const uint32_t bytes_per_sample = bits / 8u;
  // Stereo at 16 bits must give 2 x 2 = 4. The match also proves that block is not zero before the
  // remainder is taken below.
  if (block != channels * bytes_per_sample) return fail("the block size does not match the channels and sample size");
  if (byte_rate != rate * block) return fail("the byte rate does not match");
  // Checked before the resize, because the samples grow in memory: each 8-bit sample becomes a
  // 4-byte float.
  if (pcm_size > kMaxWavDataBytes) return fail("the sound is too long");
  if (pcm_size % block != 0) return fail("the data ends in the middle of a frame");

  auto clip = std::make_shared<AudioClip>();
  clip->sample_rate = static_cast<int>(rate);
  clip->channels = channels;
  const size_t count = pcm_size / bytes_per_sample;
  clip->samples.resize(count);
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* p = pcm + i * bytes_per_sample;
    float v = 0;
    if (format == 3) {
      uint32_t raw = u32(p);
      std::memcpy(&v, &raw, 4);
      // Clamping would let a NaN through, and one NaN would spoil the sum of every voice mixed
      // with it, so non-finite samples become silence.
      if (!std::isfinite(v)) v = 0;
      v = std::clamp(v, -1.0f, 1.0f);
    } else if (bits == 8) {
      // 8-bit samples are unsigned with silence at 128: 0 gives -1 and 255 gives about 0.992.
      v = (p[0] - 128) / 128.0f;
    } else if (bits == 16) {
      v = static_cast<int16_t>(u16(p)) / 32768.0f;
    } else if (bits == 24) {
      // The three bytes go into the top of the word and are shifted back down, which copies the
      // sign: FF FF FF becomes -1, not 16777215.
      const int32_t s = static_cast<int32_t>((p[0] << 8) | (p[1] << 16) | (static_cast<uint32_t>(p[2]) << 24)) >> 8;
      v = s / 8388608.0f;
    } else {
      v = static_cast<float>(static_cast<int32_t>(u32(p)) / 2147483648.0);
    }
    clip->samples[i] = v;
  }
  WavResult r;
  r.clip = std::move(clip);
  return r;
}

WavResult load_wav(const std::filesystem::path& path) {
  // The extra 4096 bytes leave room for headers and other chunks around the largest sample data
  // allowed.
  auto bytes = read_file(path, kMaxWavDataBytes + 4096);
  if (!bytes) return fail("cannot read " + path.string());
  WavResult r = parse_wav(*bytes);
  if (r.clip) {
    // The parsed clip is const, so naming it takes a copy, samples included.
    auto named = std::make_shared<AudioClip>(*r.clip);
    named->name = path.stem().string();
    r.clip = std::move(named);
  } else {
    r.error += " (" + path.string() + ")";
  }
  return r;
}

std::vector<uint8_t> encode_wav16(const AudioClip& c) {
  std::vector<uint8_t> out;
  auto put16 = [&](uint32_t v) { out.push_back(v & 0xFF), out.push_back((v >> 8) & 0xFF); };
  auto put32 = [&](uint32_t v) { put16(v & 0xFFFF), put16(v >> 16); };
  const uint32_t channels = static_cast<uint32_t>(std::clamp(c.channels, 1, 2));
  const uint32_t data_bytes = static_cast<uint32_t>(c.samples.size() * 2);
  out.insert(out.end(), {'R', 'I', 'F', 'F'});
  // Counts what follows this field: 4 bytes for WAVE, 24 for the format chunk, 8 for the data
  // chunk's header, then the samples.
  put32(36 + data_bytes);
  out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  put32(16);
  put16(1);
  put16(channels);
  put32(static_cast<uint32_t>(c.sample_rate));
  put32(static_cast<uint32_t>(c.sample_rate) * channels * 2);
  put16(channels * 2);
  put16(16);
  out.insert(out.end(), {'d', 'a', 't', 'a'});
  put32(data_bytes);
  // Scaling by 32767 lets 1.0 fit in 16 bits. parse_wav divides by 32768, so a full-scale sample
  // reads back as about 0.99997.
  for (float s : c.samples) put16(static_cast<uint16_t>(static_cast<int16_t>(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767))));
  return out;
}

}  // namespace gy
