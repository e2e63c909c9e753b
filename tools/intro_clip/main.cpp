// Makes one of the game's clips: `laneshift_intro_clip intro|reward OUTPUT.webm`. The build runs
// it for every clip the game ships; a changed drawing or sound makes new clips at the next build.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "intro_clip/clip_art.h"

extern "C" {
#include <libavutil/log.h>
}

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s intro|reward OUTPUT.webm\n", argv[0]);
    return 2;
  }
  av_log_set_level(AV_LOG_ERROR);  // the encoders' banners are not news at every build
  const clip_art::ClipDesign* design = clip_art::findClipDesign(argv[1]);
  if (!design) {
    std::fprintf(stderr, "laneshift_intro_clip: no clip called '%s' (intro, reward)\n", argv[1]);
    return 2;
  }
  const std::filesystem::path out = argv[2];
  // Written beside the target and renamed at the end, so a failed run leaves no half clip that
  // a later build would take for done.
  const std::filesystem::path partial = out.string() + ".part";
  std::error_code ec;
  if (out.has_parent_path()) std::filesystem::create_directories(out.parent_path(), ec);
  std::string error;
  // Whatever goes wrong below, no partial file is left behind.
  struct RemoveOnFailure {
    const std::filesystem::path& file;
    bool done = false;
    ~RemoveOnFailure() {
      std::error_code ignored;
      if (!done) std::filesystem::remove(file, ignored);
    }
  } cleanup{partial};
  auto writer = clip_art::ClipWriter::open(partial, design->settings, error);
  if (!writer) {
    std::fprintf(stderr, "laneshift_intro_clip: %s\n", error.c_str());
    return 1;
  }
  const int frames = static_cast<int>(design->seconds * design->settings.fps + 0.5);
  clip_art::Picture picture(design->settings.width, design->settings.height);
  std::vector<std::uint8_t> rgba;
  for (int f = 0; f < frames; ++f) {
    design->drawFrame(picture, static_cast<double>(f) / design->settings.fps, design->seconds);
    picture.toRgba(rgba);
    if (!writer->addFrame(rgba, error)) {
      std::fprintf(stderr, "laneshift_intro_clip: frame %d: %s\n", f, error.c_str());
      return 1;
    }
  }
  if (design->settings.withSound && !writer->addSound(design->makeSound(design->seconds), error)) {
    std::fprintf(stderr, "laneshift_intro_clip: sound: %s\n", error.c_str());
    return 1;
  }
  if (!writer->finish(error)) {
    std::fprintf(stderr, "laneshift_intro_clip: %s\n", error.c_str());
    return 1;
  }
  writer.reset();
  std::filesystem::rename(partial, out, ec);
  cleanup.done = !ec;
  if (ec) {
    std::fprintf(stderr, "laneshift_intro_clip: cannot rename '%s': %s\n", partial.string().c_str(),
                 ec.message().c_str());
    return 1;
  }
  std::printf("%s: %d frames of %dx%d, %.0f KB\n", out.string().c_str(), frames, design->settings.width,
              design->settings.height, static_cast<double>(std::filesystem::file_size(out, ec)) / 1024.0);
  return 0;
}
