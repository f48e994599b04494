#pragma once
// Screenshots of the window: the pixels read back from OpenGL, written as
// PNG (libpng) or as a 24-bit BMP (SDL), by the file's extension.
#include <filesystem>
#include <string>
#include <vector>

namespace cm::viewer {

// `rgba`: width x height pixels, rows from top to bottom.
bool WritePng(const std::filesystem::path& path, int width, int height,
              const std::vector<unsigned char>& rgba, std::string& why);
bool WriteBmp(const std::filesystem::path& path, int width, int height,
              std::vector<unsigned char>& rgba, std::string& why);

// Reads the back buffer (what is about to be shown) and writes it by the
// path's extension (.png or .bmp).
bool SaveScreenshot(const std::filesystem::path& path, int width, int height, std::string& why);

}  // namespace cm::viewer
