// SPDX-License-Identifier: MIT
// Pictures: what a window showed, and the files a person can open.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace harness {

struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    bool operator==(const Rgb& other) const { return red == other.red && green == other.green && blue == other.blue; }
    std::string describe() const;
};

// Rows from the top, as the window shows them.
struct Image {
    Image() = default;
    Image(int columns, int rows, Rgb fill = {});
    // Where a pixel is in pixels, and in anything else laid out the same way.
    std::size_t index(int x, int y) const
    {
        return (static_cast<std::size_t>(y) * static_cast<std::size_t>(width)) + static_cast<std::size_t>(x);
    }
    Rgb& at(int x, int y) { return pixels[index(x, y)]; }
    const Rgb& at(int x, int y) const { return pixels[index(x, y)]; }
    bool operator==(const Image& other) const
    {
        return width == other.width && height == other.height && pixels == other.pixels;
    }

    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;
};

// Writes the image as an 8-bit RGB PNG file; throws on failure.
void writePng(const Image& image, const std::string& path);

// Reads a PNG file as 8-bit RGB; throws on failure.
Image readPng(const std::string& path);

// Decodes a PNG file's bytes as 8-bit RGB; throws on failure.
Image decodePng(const std::string& bytes);

} // namespace harness
