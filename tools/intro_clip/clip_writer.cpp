/*
 * Encodes RGBA frames and float samples into a WebM file through FFmpeg. ClipWriter::open builds
 * the FFmpeg objects inside State in the order the library needs: muxer, opened encoders and their
 * streams, file, header. addFrame and addSound bring their input into the encoder's layout, stamp
 * it with a running counter and hand it to State::encode, the one place where packets reach the
 * muxer. finish drains the encoders and writes the trailer. State owns the FFmpeg handles and its
 * free calls accept null, so a writer dropped halfway through open releases what it had.
 */
#include "intro_clip/clip_writer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <vector>

namespace clip_art {
namespace {

std::string averr(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

}  // namespace

struct ClipWriter::State {
  ClipSettings settings;
  std::string file;
  AVFormatContext* out = nullptr;
  AVCodecContext* video = nullptr;
  AVCodecContext* sound = nullptr;
  AVStream* videoStream = nullptr;
  AVStream* soundStream = nullptr;
  SwsContext* toYuv = nullptr;
  AVFrame* frame = nullptr;
  AVFrame* soundFrame = nullptr;
  AVPacket* packet = nullptr;
  // Both count in their encoder's own time base, frames for video and samples for sound. At 30 fps
  // a video pts of 45 and a sound pts of 66150 both mean 1.5 s.
  std::int64_t nextVideoPts = 0;
  std::int64_t nextSoundPts = 0;
  std::vector<float> pending;  // interleaved samples waiting for a whole encoder frame
  bool headerWritten = false;
  bool finished = false;

  ~State() {
    // The trailer goes first because it needs the muxer and the open file, both released below.
    // FFmpeg allows one only after a written header, and finish() may have written it already.
    if (out && headerWritten && !finished) av_write_trailer(out);
    sws_freeContext(toYuv);
    av_frame_free(&frame);
    av_frame_free(&soundFrame);
    av_packet_free(&packet);
    avcodec_free_context(&video);
    avcodec_free_context(&sound);
    if (out) {
      if (out->pb) avio_closep(&out->pb);
      avformat_free_context(out);
    }
  }

  // Sends one frame (null flushes) and writes every packet the encoder hands back.
  bool encode(AVCodecContext* codec, AVStream* stream, AVFrame* input, std::string& error) {
    int rc = avcodec_send_frame(codec, input);
    if (rc < 0) {
      error = "encoding failed: " + averr(rc);
      return false;
    }
    // One frame may yield no packet or several, so this reads until the encoder has nothing to
    // give. With a 1/30 time base and a stream in milliseconds, pts 45 becomes 1500.
    while ((rc = avcodec_receive_packet(codec, packet)) >= 0) {
      // The muxer picks its own time base when the header is written: rescale into it.
      av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
      packet->stream_index = stream->index;
      // The muxer takes over the packet's reference and leaves the packet blank, so the same one
      // serves the next round.
      rc = av_interleaved_write_frame(out, packet);
      if (rc < 0) {
        error = "writing '" + file + "' failed: " + averr(rc);
        return false;
      }
    }
    // EAGAIN means the encoder wants more input, EOF that a flush is complete; both are the normal
    // end of the loop.
    if (rc != AVERROR(EAGAIN) && rc != AVERROR_EOF) {
      error = "encoding failed: " + averr(rc);
      return false;
    }
    return true;
  }

  // Splits interleaved sound into the planar layout the encoder was opened with: {L0, R0, L1, R1}
  // gives left {L0, L1} and right {R0, R1}. samples counts per channel, so the input holds twice
  // as many floats; it must not exceed the size open() allocated.
  bool encodeSoundFrame(const float* interleaved, int samples, std::string& error) {
    soundFrame->nb_samples = samples;
    // The encoder may still hold a reference to the last buffer; the frame then gets a new one, so
    // sound not yet encoded is not overwritten.
    int rc = av_frame_make_writable(soundFrame);
    if (rc < 0) {
      error = "no sound frame: " + averr(rc);
      return false;
    }
    auto* left = reinterpret_cast<float*>(soundFrame->data[0]);
    auto* right = reinterpret_cast<float*>(soundFrame->data[1]);
    for (int i = 0; i < samples; ++i) {
      left[i] = interleaved[2 * i];
      right[i] = interleaved[2 * i + 1];
    }
    soundFrame->pts = nextSoundPts;
    nextSoundPts += samples;
    return encode(sound, soundStream, soundFrame, error);
  }
};

ClipWriter::ClipWriter(std::unique_ptr<State> state) : s_(std::move(state)) {}
// Defined here because unique_ptr needs the complete State to delete it, and the header only
// declares it.
ClipWriter::~ClipWriter() = default;

std::unique_ptr<ClipWriter> ClipWriter::open(const std::filesystem::path& file, const ClipSettings& settings,
                                             std::string& error) {
  auto s = std::make_unique<State>();
  s->settings = settings;
  s->file = file.string();
  // The format is named outright since the path need not end in .webm: main() passes one ending in
  // .part.
  int rc = avformat_alloc_output_context2(&s->out, nullptr, "webm", s->file.c_str());
  if (rc < 0 || !s->out) {
    error = "no WebM muxer: " + averr(rc);
    return nullptr;
  }

  const AVCodec* vp8 = avcodec_find_encoder_by_name("libvpx");
  if (!vp8) {
    error = "this FFmpeg has no VP8 encoder (libvpx)";
    return nullptr;
  }
  s->video = avcodec_alloc_context3(vp8);
  s->video->width = settings.width;
  s->video->height = settings.height;
  s->video->time_base = AVRational{1, settings.fps};
  s->video->framerate = AVRational{settings.fps, 1};
  s->video->pix_fmt = AV_PIX_FMT_YUV420P;
  s->video->bit_rate = settings.videoBitrate;
  s->video->gop_size = settings.fps * 2;  // a key frame every 2 s: rewinding never decodes far
  s->video->thread_count = 2;
  av_opt_set(s->video->priv_data, "deadline", "realtime", 0);
  av_opt_set_int(s->video->priv_data, "cpu-used", 8, 0);
  // Has to be set before the encoder is opened, which then puts its setup data in extradata for
  // the file header.
  if (s->out->oformat->flags & AVFMT_GLOBALHEADER) s->video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if ((rc = avcodec_open2(s->video, vp8, nullptr)) < 0) {
    error = "cannot start the VP8 encoder: " + averr(rc);
    return nullptr;
  }
  s->videoStream = avformat_new_stream(s->out, nullptr);
  s->videoStream->time_base = s->video->time_base;
  s->videoStream->avg_frame_rate = s->video->framerate;
  // Copied only after avcodec_open2, which fills in what the muxer needs for the header.
  avcodec_parameters_from_context(s->videoStream->codecpar, s->video);

  if (settings.withSound) {
    const AVCodec* vorbis = avcodec_find_encoder_by_name("libvorbis");
    if (!vorbis) {
      error = "this FFmpeg has no Vorbis encoder (libvorbis)";
      return nullptr;
    }
    s->sound = avcodec_alloc_context3(vorbis);
    s->sound->sample_fmt = AV_SAMPLE_FMT_FLTP;
    s->sound->sample_rate = kSampleRate;
    av_channel_layout_default(&s->sound->ch_layout, 2);
    s->sound->bit_rate = settings.soundBitrate;
    s->sound->time_base = AVRational{1, kSampleRate};
    if (s->out->oformat->flags & AVFMT_GLOBALHEADER) s->sound->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if ((rc = avcodec_open2(s->sound, vorbis, nullptr)) < 0) {
      error = "cannot start the Vorbis encoder: " + averr(rc);
      return nullptr;
    }
    s->soundStream = avformat_new_stream(s->out, nullptr);
    s->soundStream->time_base = s->sound->time_base;
    avcodec_parameters_from_context(s->soundStream->codecpar, s->sound);
    s->soundFrame = av_frame_alloc();
    s->soundFrame->format = AV_SAMPLE_FMT_FLTP;
    s->soundFrame->sample_rate = kSampleRate;
    av_channel_layout_copy(&s->soundFrame->ch_layout, &s->sound->ch_layout);
    // addSound() and finish() repeat this choice and the three must agree, as their blocks are
    // copied into the buffers allocated here. 1024 serves an encoder that names no frame size.
    s->soundFrame->nb_samples = s->sound->frame_size > 0 ? s->sound->frame_size : 1024;
    if ((rc = av_frame_get_buffer(s->soundFrame, 0)) < 0) {
      error = "no sound frame: " + averr(rc);
      return nullptr;
    }
  }

  if ((rc = avio_open(&s->out->pb, s->file.c_str(), AVIO_FLAG_WRITE)) < 0) {
    error = "cannot write '" + s->file + "': " + averr(rc);
    return nullptr;
  }
  if ((rc = avformat_write_header(s->out, nullptr)) < 0) {
    error = "cannot write the header of '" + s->file + "': " + averr(rc);
    return nullptr;
  }
  s->headerWritten = true;

  s->frame = av_frame_alloc();
  s->frame->format = AV_PIX_FMT_YUV420P;
  s->frame->width = settings.width;
  s->frame->height = settings.height;
  s->packet = av_packet_alloc();
  if ((rc = av_frame_get_buffer(s->frame, 0)) < 0) {
    error = "no video frame: " + averr(rc);
    return nullptr;
  }
  s->toYuv = sws_getContext(settings.width, settings.height, AV_PIX_FMT_RGBA, settings.width, settings.height,
                            AV_PIX_FMT_YUV420P, SWS_BICUBIC | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
  if (!s->toYuv) {
    error = "no RGBA to YUV converter";
    return nullptr;
  }
  return std::unique_ptr<ClipWriter>(new ClipWriter(std::move(s)));
}

bool ClipWriter::addFrame(std::span<const std::uint8_t> rgba, std::string& error) {
  const std::size_t expected =
      static_cast<std::size_t>(s_->settings.width) * static_cast<std::size_t>(s_->settings.height) * 4U;
  // sws_scale reads height rows of width * 4 bytes and is not told where the span ends, so the
  // size has to match: 1280x720 needs 3686400 bytes.
  if (rgba.size() != expected) {
    error = "a frame of " + std::to_string(rgba.size()) + " bytes for a clip that needs " + std::to_string(expected);
    return false;
  }
  int rc = av_frame_make_writable(s_->frame);
  if (rc < 0) {
    error = "no video frame: " + averr(rc);
    return false;
  }
  const std::uint8_t* planes[1] = {rgba.data()};
  const int strides[1] = {s_->settings.width * 4};
  sws_scale(s_->toYuv, planes, strides, 0, s_->settings.height, s_->frame->data, s_->frame->linesize);
  s_->frame->pts = s_->nextVideoPts++;
  return s_->encode(s_->video, s_->videoStream, s_->frame, error);
}

bool ClipWriter::addSound(std::span<const float> stereo, std::string& error) {
  if (!s_->sound) {
    error = "this clip was opened without sound";
    return false;
  }
  s_->pending.insert(s_->pending.end(), stereo.begin(), stereo.end());
  const auto frameSamples = static_cast<std::size_t>(s_->sound->frame_size > 0 ? s_->sound->frame_size : 1024);
  // Steps over the encoded blocks so that the rest is moved down once, by the erase at the end.
  // With blocks of 1024 samples, 5000 waiting floats give two blocks, this ends at 4096 and 904
  // floats stay.
  std::size_t at = 0;
  while (s_->pending.size() - at >= frameSamples * 2U) {
    if (!s_->encodeSoundFrame(s_->pending.data() + at, static_cast<int>(frameSamples), error)) return false;
    at += frameSamples * 2U;
  }
  s_->pending.erase(s_->pending.begin(), s_->pending.begin() + static_cast<std::ptrdiff_t>(at));
  return true;
}

// The order matters: the padded sound goes in before its encoder is flushed, since a flushed
// encoder takes no more frames, and both flushes come before the trailer that closes the file.
bool ClipWriter::finish(std::string& error) {
  if (s_->finished) return true;
  if (s_->sound && !s_->pending.empty()) {
    // The last frame is padded with silence: not every encoder takes a short one.
    const auto frameSamples = static_cast<std::size_t>(s_->sound->frame_size > 0 ? s_->sound->frame_size : 1024);
    s_->pending.resize(frameSamples * 2U, 0.0F);
    if (!s_->encodeSoundFrame(s_->pending.data(), static_cast<int>(frameSamples), error)) return false;
    s_->pending.clear();
  }
  if (!s_->encode(s_->video, s_->videoStream, nullptr, error)) return false;
  if (s_->sound && !s_->encode(s_->sound, s_->soundStream, nullptr, error)) return false;
  const int rc = av_write_trailer(s_->out);
  // Set even when the trailer failed, so that the destructor does not write a second one.
  s_->finished = true;
  if (rc < 0) {
    error = "cannot finish '" + s_->file + "': " + averr(rc);
    return false;
  }
  return true;
}

}  // namespace clip_art
