#pragma once
// PNG pictures on disk: screenshots and the pixel checks of the render test.
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// RGBA pixels, rows top-down as PNG stores them. False with a reason when the file cannot be
// written or read.
bool writePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba,
              std::string& error);
bool readPng(const std::string& path, int& width, int& height, std::vector<std::uint8_t>& rgba, std::string& error);

}  // namespace engine
