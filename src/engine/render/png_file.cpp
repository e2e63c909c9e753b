/*
 * Writes and reads 8-bit RGBA pictures through the stb image libraries, turning their failures
 * into a false result and a message.
 */
#include "engine/render/png_file.h"

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <cerrno>
#include <cstring>

namespace engine {

bool writePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba,
              std::string& error) {
  // A larger buffer is accepted, and only the first width x height x 4 bytes are used.
  if (width <= 0 || height <= 0 ||
      rgba.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4U) {
    error = "no picture to write";
    return false;
  }
  // Cleared so that an older, unrelated error is not reported below.
  errno = 0;
  if (stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4) == 0) {
    error = "cannot write '" + path + "'" + (errno != 0 ? std::string(": ") + std::strerror(errno) : std::string());
    return false;
  }
  return true;
}

bool readPng(const std::string& path, int& width, int& height, std::vector<std::uint8_t>& rgba, std::string& error) {
  int channels = 0;
  // The last argument asks for four channels whatever the file holds, which the size computed
  // below relies on.
  unsigned char* data = stbi_load(path.c_str(), &width, &height, &channels, 4);
  if (!data) {
    error = "cannot read '" + path + "': " + (stbi_failure_reason() ? stbi_failure_reason() : "unknown");
    return false;
  }
  rgba.assign(data, data + static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4U);
  stbi_image_free(data);
  return true;
}

}  // namespace engine
