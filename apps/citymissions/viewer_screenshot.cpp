/*
 * Pixels go from OpenGL's back buffer through one top-down RGBA copy into a PNG or BMP encoder,
 * chosen by the file's extension. SaveScreenshot rejects an unknown extension before it touches
 * OpenGL, and must run with the context current and before the buffers are swapped. Failures come
 * back as false with the reason in `why`.
 */
#include "viewer_screenshot.h"

#include <SDL2/SDL.h>
#include <png.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>

#include "viewer.h"
#include "viewer_gl.h"

namespace cm::viewer {
namespace {

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  return text;
}

struct FileCloser {
  // The unique_ptr skips its deleter when it holds null, so a failed fopen never reaches fclose.
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

bool ScreenshotFormatKnown(const std::filesystem::path& path, std::string& why) {
  // The extension keeps its dot and is lowered first, so "shot.PNG" compares as ".png".
  const std::string ext = Lower(path.extension().string());
  if (ext == ".png" || ext == ".bmp") return true;
  why = "--screenshot '" + path.string() + "': the file must end in .png or .bmp";
  return false;
}

bool WritePng(const std::filesystem::path& path, int width, int height,
              const std::vector<unsigned char>& rgba, std::string& why) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.string().c_str(), "wb"));
  if (!file) {
    why = "cannot write the screenshot '" + path.string() + "'";
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_write_struct(&png, nullptr);
    why = "cannot start the PNG encoder";
    return false;
  }
  // The row table is built before setjmp because a longjmp runs no destructors for objects made
  // after it. Each entry points into `rgba`, width * 4 bytes apart, so nothing is copied.
  std::vector<png_bytep> rows(static_cast<size_t>(height));
  for (int y = 0; y < height; ++y)
    rows[size_t(y)] = const_cast<png_bytep>(rgba.data() + size_t(y) * size_t(width) * 4);
  // libpng reports a failure by jumping back here.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    why = "cannot write the screenshot '" + path.string() + "' as PNG";
    return false;
  }
  png_init_io(png, file.get());
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB_ALPHA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Flushing here brings out a late write error, such as a full disk, while it can still be
  // reported; the closer drops fclose's result.
  if (std::fflush(file.get()) != 0) {
    why = "cannot write the screenshot '" + path.string() + "'";
    return false;
  }
  return true;
}

bool WriteBmp(const std::filesystem::path& path, int width, int height,
              std::vector<unsigned char>& rgba, std::string& why) {
  // The surface borrows the pixels, so `rgba` must outlive it. On a little-endian machine ABGR8888
  // means the bytes R, G, B, A in memory.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(rgba.data(), width, height, 32,
                                                            width * 4, SDL_PIXELFORMAT_ABGR8888);
  SDL_Surface* rgb =
      surface ? SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_BGR24, 0) : nullptr;
  bool ok = rgb && SDL_SaveBMP(rgb, path.string().c_str()) == 0;
  // SDL's error text is read before the surfaces are freed, so that later calls cannot replace it.
  if (!ok) why = "cannot write the screenshot '" + path.string() + "': " + SDL_GetError();
  if (rgb) SDL_FreeSurface(rgb);
  if (surface) SDL_FreeSurface(surface);
  return ok;
}

bool SaveScreenshot(const std::filesystem::path& path, int width, int height, std::string& why) {
  if (!ScreenshotFormatKnown(path, why)) return false;
  std::vector<unsigned char> pixels(size_t(width) * size_t(height) * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  // GL rows run bottom to top; the picture's run top to bottom. The window
  // is opaque: the alpha read back is whatever the drawing left, so it is
  // set to full.
  const size_t row = size_t(width) * 4;
  // With height 3, output row 0 comes from read row 2, row 1 stays, and row 2 comes from row 0.
  std::vector<unsigned char> flipped(pixels.size());
  for (int y = 0; y < height; ++y)
    std::copy_n(pixels.data() + size_t(height - 1 - y) * row, row,
                flipped.data() + size_t(y) * row);
  for (size_t i = 3; i < flipped.size(); i += 4) flipped[i] = 255;
  if (Lower(path.extension().string()) == ".png")
    return WritePng(path, width, height, flipped, why);
  return WriteBmp(path, width, height, flipped, why);
}

}  // namespace cm::viewer
