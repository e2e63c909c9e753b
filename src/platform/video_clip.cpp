/*
 * Decodes a video file through FFmpeg into RGBA frames on demand, and its sound track into 44.1
 * kHz stereo samples. open() fills a State with the demuxer, the decoder and the clip's timing;
 * frameAt() then pulls frames through decodeNext() until one lies after the asked time, and
 * converts only the last one due. One decoded frame is kept ahead, so rising times only decode
 * forward, while a time before the current frame starts again from the beginning. decodeSound()
 * opens the file anew with its own demuxer and so leaves the picture's position alone.
 */
#include "platform/video_clip.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <mutex>

#include "engine/log.h"

namespace platform {
namespace {

// Slack in seconds for comparing times, so that rounding does not delay a frame: 0.0333333 is
// about 3e-8 short of 1/30 s and still reaches the frame due there.
constexpr double kEpsilon = 1e-6;

std::string averr(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

// FFmpeg's own messages would add lines of their own to ours (and name no file the player
// knows); our one line a failure says what went wrong and where.
void quietFfmpeg() {
  // The log level belongs to the whole process, so one call serves every clip, whichever thread
  // opens the first.
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

// Owns the container and the decoder of one stream. Each pointer is null or valid at every step of
// open(), so the destructor also tidies up after an open() that failed half way.
struct Demuxer {
  AVFormatContext* fmt = nullptr;
  AVCodecContext* dec = nullptr;
  int stream = -1;
  ~Demuxer() {
    avcodec_free_context(&dec);
    if (fmt) avformat_close_input(&fmt);
  }
  // Opens the file and the decoder of its best stream of that kind. False with a reason.
  bool open(const std::string& path, AVMediaType kind, std::string& why) {
    int rc = avformat_open_input(&fmt, path.c_str(), nullptr, nullptr);
    if (rc < 0) {
      // On failure avformat_open_input() has already freed the context, so nothing may be left
      // here for the destructor to close.
      fmt = nullptr;
      why = averr(rc);
      return false;
    }
    if ((rc = avformat_find_stream_info(fmt, nullptr)) < 0) {
      why = "no stream can be read (" + averr(rc) + ")";
      return false;
    }
    const AVCodec* codec = nullptr;
    // Asking for the codec too makes FFmpeg pass over streams it has no decoder for.
    stream = av_find_best_stream(fmt, kind, -1, -1, &codec, 0);
    if (stream < 0 || !codec) {
      why = kind == AVMEDIA_TYPE_VIDEO ? "no video stream this build can decode" : "no sound track";
      stream = -1;
      return false;
    }
    // Lets the demuxer drop the other streams' packets early. It need not do so for each one, so
    // the reading loops still compare stream_index.
    for (unsigned i = 0; i < fmt->nb_streams; ++i) {
      if (static_cast<int>(i) != stream) fmt->streams[i]->discard = AVDISCARD_ALL;
    }
    dec = avcodec_alloc_context3(codec);
    if (!dec || avcodec_parameters_to_context(dec, fmt->streams[stream]->codecpar) < 0) {
      why = "no decoder context";
      return false;
    }
    // One thread: a frame's cost stays on the caller's core and no frames are held back.
    dec->thread_count = 1;
    if ((rc = avcodec_open2(dec, codec, nullptr)) < 0) {
      why = "cannot start the " + std::string(codec->name) + " decoder (" + averr(rc) + ")";
      return false;
    }
    return true;
  }
};

}  // namespace

// What an opened clip holds. A clip that failed to open keeps its State as well, so that file()
// and failure() can still answer.
struct VideoClip::State {
  std::filesystem::path file;
  std::string failure;
  Demuxer in;
  AVRational timeBase{1, 1};
  // The timestamp, in timeBase units, that counts as clip time 0; rewind() seeks to it too.
  std::int64_t startPts = 0;
  int width = 0;
  int height = 0;
  double frameRate = 0.0;
  double headerDuration = 0.0;  // 0 when the file does not say
  bool hasSound = false;

  AVPacket* packet = nullptr;
  AVFrame* next = nullptr;  // decoded, not yet due
  AVFrame* due = nullptr;   // the frame last handed out
  bool haveNext = false;
  double nextTime = 0.0;
  std::int64_t nextIndex = -1;
  // Frames decoded since the start or the last rewind. It numbers the frames and gives the time of
  // one that has no timestamp.
  std::int64_t decoded = 0;
  bool inputDone = false;  // the demuxer is at its end (or gave up); the decoder was flushed
  bool drained = false;    // no more frames will come
  // The latest end of any frame decoded so far, in seconds. It becomes the clip's length once the
  // frames run out, and rewind() leaves it as it is.
  double lastFrameEnd = 0.0;
  bool damageNoted = false;

  SwsContext* sws = nullptr;
  int outWidth = 0;
  int outHeight = 0;
  bool convert = true;
  VideoFrame out;

  ~State() {
    sws_freeContext(sws);
    av_frame_free(&next);
    av_frame_free(&due);
    av_packet_free(&packet);
  }

  // One line per clip about damage, however many damaged packets follow.
  void noteDamage(const std::string& what) {
    if (damageNoted) return;
    damageNoted = true;
    failure = what;
    engine::log("video: '" + file.string() + "' is damaged: " + what + "; it ends where its frames stop");
  }

  double timeOf(const AVFrame* f) const {
    const std::int64_t ts = f->best_effort_timestamp;
    // Relies on `decoded` not yet counting this frame: the 31st frame finds 30 there, which at 30
    // frames a second is 1.0 s.
    if (ts == AV_NOPTS_VALUE) return static_cast<double>(decoded) / frameRate;
    const double t = static_cast<double>(ts - startPts) * av_q2d(timeBase);
    // Containers round times to their own unit (WebM: a millisecond), so 1/30 s is stored as
    // 0.033 s. Back on the clip's frame grid, frames change on the game's frames evenly
    // instead of one showing for three game frames and the next for one.
    const double onGrid = std::round(t * frameRate) / frameRate;
    // The limit lets millisecond rounding through but keeps times that are really off the grid. At
    // 30 frames a second 0.033 is 0.0003 away and becomes 1/30, while 0.040 is 0.0067 away and
    // stays.
    return std::abs(onGrid - t) <= 0.0015 ? onGrid : t;
  }

  // Decodes the next frame into `next`. False when no frame is left.
  bool decodeNext() {
    if (drained) return false;
    // Counted within one call, so a frame that comes out ends the run just as an accepted packet
    // does.
    int badInARow = 0;
    // The decoder is emptied before it is fed: a packet is read only when it answers EAGAIN. It
    // may need several packets for one frame, or give several frames after one. `next` is
    // overwritten here, so the caller must have used up the frame in it.
    while (true) {
      int rc = avcodec_receive_frame(in.dec, next);
      if (rc == 0) {
        haveNext = true;
        nextTime = timeOf(next);
        nextIndex = decoded++;
        const double length =
            next->pkt_duration > 0 ? static_cast<double>(next->pkt_duration) * av_q2d(timeBase) : 1.0 / frameRate;
        lastFrameEnd = std::max(lastFrameEnd, nextTime + length);
        return true;
      }
      // After the flush an error also counts as the end, since no further input can come to get
      // the decoder past it.
      if (rc == AVERROR_EOF || (rc != AVERROR(EAGAIN) && inputDone)) {
        finishDecoding();
        return false;
      }
      if (rc != AVERROR(EAGAIN)) {
        noteDamage("a frame cannot be decoded (" + averr(rc) + ")");
        continue;
      }
      if (inputDone) {
        finishDecoding();
        return false;
      }
      rc = av_read_frame(in.fmt, packet);
      if (rc < 0) {
        if (rc != AVERROR_EOF) noteDamage("reading stopped (" + averr(rc) + ")");
        inputDone = true;
        // A null packet tells the decoder that the input is over; the loop then collects the
        // frames it still holds until it answers AVERROR_EOF.
        avcodec_send_packet(in.dec, nullptr);
        continue;
      }
      if (packet->stream_index != in.stream) {
        av_packet_unref(packet);
        continue;
      }
      rc = avcodec_send_packet(in.dec, packet);
      // The packet stays ours whether the decoder took it or not, so its buffer is let go before
      // the result is looked at.
      av_packet_unref(packet);
      if (rc < 0 && rc != AVERROR(EAGAIN)) {
        noteDamage("a frame cannot be decoded (" + averr(rc) + ")");
        // A run of bad packets is a file of rubbish after a good header: stop there.
        if (++badInARow >= 16) {
          inputDone = true;
          avcodec_send_packet(in.dec, nullptr);
        }
      } else {
        badInARow = 0;
      }
    }
  }

  void finishDecoding() {
    drained = true;
    // One and a half frames of slack allow for rounded lengths. At 30 frames a second that is 0.05
    // s: with a header of 10 s, frames ending at 9.96 s pass and frames ending at 9.90 s are noted
    // as damage.
    if (headerDuration > 0.0 && lastFrameEnd + 1.5 / frameRate < headerDuration) {
      char what[96];
      std::snprintf(what, sizeof what, "its frames stop at %.2f s of %.2f s", lastFrameEnd, headerDuration);
      noteDamage(what);
    }
  }

  void toRgba(const AVFrame* f) {
    const int w = outWidth > 0 ? outWidth : f->width;
    const int h = outHeight > 0 ? outHeight : f->height;
    // Gives back the same context while sizes and format stay the same and replaces it otherwise,
    // so a new output size or a stream that changes its picture size midway is picked up here.
    sws = sws_getCachedContext(sws, f->width, f->height, static_cast<AVPixelFormat>(f->format), w, h, AV_PIX_FMT_RGBA,
                               SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!sws) {
      noteDamage("its pixels cannot be converted to RGBA");
      return;
    }
    out.width = w;
    out.height = h;
    out.rgba.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4U);
    std::uint8_t* planes[4] = {out.rgba.data(), nullptr, nullptr, nullptr};
    // RGBA is a single packed plane, so only the first entry is used; rows have no padding, and a
    // width of 640 makes 2560 bytes a row.
    int strides[4] = {w * 4, 0, 0, 0};
    sws_scale(sws, f->data, f->linesize, 0, f->height, planes, strides);
  }

  void rewind() {
    av_seek_frame(in.fmt, in.stream, startPts, AVSEEK_FLAG_BACKWARD);
    // Must follow the seek: it drops what the decoder holds from the old position and lets a
    // decoder that was drained take packets again.
    avcodec_flush_buffers(in.dec);
    av_frame_unref(next);
    haveNext = false;
    inputDone = false;
    drained = false;
    decoded = 0;
    // With no current frame, frameAt() returns null until a frame is due again.
    out.index = -1;
    out.time = 0.0;
  }
};

VideoClip::VideoClip() = default;
VideoClip::~VideoClip() = default;
VideoClip::VideoClip(VideoClip&& other) noexcept = default;
VideoClip& VideoClip::operator=(VideoClip&& other) noexcept = default;

VideoClip VideoClip::open(const std::filesystem::path& file) {
  quietFfmpeg();
  VideoClip clip;
  clip.s_ = std::make_unique<State>();
  State& s = *clip.s_;
  s.file = file;
  std::string why;
  if (!s.in.open(file.string(), AVMEDIA_TYPE_VIDEO, why)) {
    s.failure = why;
    engine::log("video: cannot play '" + file.string() + "': " + why);
    return clip;
  }
  const AVStream* st = s.in.fmt->streams[s.in.stream];
  s.timeBase = st->time_base;
  s.startPts = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
  s.width = s.in.dec->width;
  s.height = s.in.dec->height;
  // The average rate is preferred, then FFmpeg's own guess, then 30. The result must be above 0,
  // because frame times and lengths are divided by it.
  const AVRational rate = st->avg_frame_rate.num > 0 ? st->avg_frame_rate : st->r_frame_rate;
  s.frameRate = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 30.0;
  // The video stream's own length comes first, as the container's may cover a longer sound track.
  // The two use different units: the stream's time base here, AV_TIME_BASE (microseconds) below.
  if (st->duration != AV_NOPTS_VALUE && st->duration > 0) {
    s.headerDuration = static_cast<double>(st->duration) * av_q2d(st->time_base);
  } else if (s.in.fmt->duration != AV_NOPTS_VALUE && s.in.fmt->duration > 0) {
    s.headerDuration = static_cast<double>(s.in.fmt->duration) / AV_TIME_BASE;
  }
  s.hasSound = av_find_best_stream(s.in.fmt, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0) >= 0;
  if (s.width <= 0 || s.height <= 0) {
    s.failure = "its pictures have no size";
    engine::log("video: cannot play '" + file.string() + "': " + s.failure);
    return clip;
  }
  s.packet = av_packet_alloc();
  s.next = av_frame_alloc();
  s.due = av_frame_alloc();
  return clip;
}

// open() allocates the packet only after its checks have passed, so a packet marks a playable
// clip. A default-made or moved-from clip has no State at all.
bool VideoClip::isValid() const { return s_ && s_->packet; }

// Can be filled for a valid clip too, once noteDamage() has met damage during play.
const std::string& VideoClip::failure() const {
  static const std::string kNone = "not opened";
  return s_ ? s_->failure : kNone;
}

const std::filesystem::path& VideoClip::file() const {
  static const std::filesystem::path kNone;
  return s_ ? s_->file : kNone;
}

int VideoClip::width() const { return isValid() ? s_->width : 0; }
int VideoClip::height() const { return isValid() ? s_->height : 0; }
double VideoClip::frameRate() const { return isValid() ? s_->frameRate : 0.0; }
bool VideoClip::hasSound() const { return isValid() && s_->hasSound; }

// May change during play: a header saying 10 s is believed until the frames run out at, say, 6 s,
// and then 6 is returned. Without a header length it grows as frames are decoded.
double VideoClip::duration() const {
  if (!isValid()) return 0.0;
  if (s_->drained || s_->headerDuration <= 0.0) return s_->lastFrameEnd;
  return s_->headerDuration;
}

// A size needs both sides: 640 by 0 counts as unset, and frames keep their own size. It applies
// from the next converted frame; the current pixels are not redone.
void VideoClip::setOutputSize(int width, int height) {
  if (!s_) return;
  s_->outWidth = std::max(width, 0);
  s_->outHeight = std::max(height, 0);
  if (s_->outWidth == 0 || s_->outHeight == 0) s_->outWidth = s_->outHeight = 0;
}

// While this is off, frameAt() still decodes and moves index and time on, but leaves the pixels as
// they were.
void VideoClip::setConvert(bool convert) {
  if (s_) s_->convert = convert;
}

// The result points into the State and is overwritten by later calls. At 30 frames a second, going
// from frame 0 to t = 0.1 takes frames 1, 2 and 3 in turn, converts only 3 and keeps frame 4
// waiting in `next`.
const VideoFrame* VideoClip::frameAt(double t) {
  if (!isValid()) return nullptr;
  State& s = *s_;
  if (s.out.index >= 0 && t + kEpsilon < s.out.time) s.rewind();
  bool promoted = false;
  std::int64_t index = -1;
  double time = 0.0;
  while (true) {
    if (!s.haveNext && !s.decodeNext()) break;
    if (s.nextTime > t + kEpsilon) break;
    // Due: it replaces the frame before it, which is never converted if it was passed over.
    std::swap(s.due, s.next);
    av_frame_unref(s.next);
    s.haveNext = false;
    promoted = true;
    index = s.nextIndex;
    time = s.nextTime;
  }
  if (promoted) {
    s.out.index = index;
    s.out.time = time;
    if (s.convert) s.toRgba(s.due);
    av_frame_unref(s.due);
  }
  return s.out.index >= 0 ? &s.out : nullptr;
}

bool VideoClip::endedAt(double t) const {
  if (!isValid()) return true;
  const State& s = *s_;
  // Once the frames have run out their real end decides, so a clip cut short ends there and not at
  // the header's length.
  if (s.drained && !s.haveNext) return t + kEpsilon >= s.lastFrameEnd;
  if (s.headerDuration > 0.0) return t + kEpsilon >= s.headerDuration;
  // With no header length the end is unknown until frameAt() has decoded the last frame.
  return false;
}

void VideoClip::rewind() {
  if (isValid()) s_->rewind();
}

engine::AudioClip VideoClip::decodeSound(const std::string& clipName) const {
  if (!hasSound()) return {};
  quietFfmpeg();
  const std::string path = s_->file.string();
  Demuxer in;
  std::string why;
  if (!in.open(path, AVMEDIA_TYPE_AUDIO, why)) {
    engine::log("video: the sound of '" + path + "' cannot be played: " + why);
    return {};
  }
  AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
  SwrContext* swr = nullptr;
  if (swr_alloc_set_opts2(&swr, &stereo, AV_SAMPLE_FMT_S16, engine::AudioClip::kSampleRate, &in.dec->ch_layout,
                          in.dec->sample_fmt, in.dec->sample_rate, 0, nullptr) < 0 ||
      swr_init(swr) < 0) {
    swr_free(&swr);
    engine::log("video: the sound of '" + path + "' cannot be converted to 44.1 kHz stereo");
    return {};
  }
  std::vector<std::int16_t> samples;
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  std::string damage;
  // Converts what the resampler holds (input may be null to drain it) and appends it.
  const auto take = [&](const AVFrame* f) {
    const int inSamples = f ? f->nb_samples : 0;
    // An upper bound that includes samples the resampler still holds. The vector grows to it and
    // is then cut to what was made: room for 1100 with 1024 made adds 2200 values and keeps 2048,
    // two per sample for stereo.
    const int room = swr_get_out_samples(swr, inSamples);
    if (room <= 0) return 0;
    const std::size_t at = samples.size();
    samples.resize(at + static_cast<std::size_t>(room) * 2U);
    std::uint8_t* outPlanes[1] = {reinterpret_cast<std::uint8_t*>(samples.data() + at)};
    const int made =
        swr_convert(swr, outPlanes, room, f ? const_cast<const std::uint8_t**>(f->extended_data) : nullptr, inSamples);
    samples.resize(at + static_cast<std::size_t>(std::max(made, 0)) * 2U);
    return made;
  };
  bool inputDone = false;
  while (true) {
    int rc = avcodec_receive_frame(in.dec, frame);
    if (rc == 0) {
      take(frame);
      av_frame_unref(frame);
      continue;
    }
    if (rc == AVERROR_EOF || inputDone) break;
    // Unlike the picture, the sound stops at the first error from the decoder; the samples
    // gathered before it are kept. A packet refused below is only noted, and reading goes on.
    if (rc != AVERROR(EAGAIN)) {
      damage = averr(rc);
      break;
    }
    rc = av_read_frame(in.fmt, packet);
    if (rc < 0) {
      if (rc != AVERROR_EOF) damage = averr(rc);
      inputDone = true;
      avcodec_send_packet(in.dec, nullptr);
      continue;
    }
    if (packet->stream_index == in.stream) {
      rc = avcodec_send_packet(in.dec, packet);
      if (rc < 0 && rc != AVERROR(EAGAIN) && damage.empty()) damage = averr(rc);
    }
    av_packet_unref(packet);
  }
  // The resampler can hold back samples between calls; without this the last moment of the sound
  // would be missing.
  while (take(nullptr) > 0) {
  }
  av_frame_free(&frame);
  av_packet_free(&packet);
  swr_free(&swr);
  if (!damage.empty()) {
    engine::log("video: the sound of '" + path + "' is damaged (" + damage + "); " +
                (samples.empty() ? "no sound is played" : "what could be decoded is played"));
  }
  if (samples.empty()) return {};
  return engine::AudioClip(clipName, 2, std::move(samples));
}

}  // namespace platform
