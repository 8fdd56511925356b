// SPDX-License-Identifier: MIT
#include "image.h"

#include <png.h>

#include <stdexcept>

namespace harness {

std::string Rgb::describe() const
{
    // to_string takes the 8-bit values as int, so they print as numbers, such as (255, 0, 10), not
    // as characters.
    return "(" + std::to_string(red) + ", " + std::to_string(green) + ", " + std::to_string(blue) + ")";
}

Image::Image(int columns, int rows, Rgb fill)
    : width(columns)
    , height(rows)
    , pixels(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows), fill)
{
}

void writePng(const Image& image, const std::string& path)
{
    // The row stride of 0 given to libpng here and in finishRead means rows without gaps, so a
    // padded Rgb would shift the colours.
    static_assert(sizeof(Rgb) == 3, "pixels are handed to libpng as packed RGB bytes");
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGB;
    if (png_image_write_to_file(&png, path.c_str(), 0, image.pixels.data(), 0, nullptr) == 0) {
        throw std::runtime_error("cannot write " + path + ": " + png.message);
    }
}

namespace {

// The rest of a read that png_image_begin_read_* has begun; what names the
// source in a message.
Image finishRead(png_image& png, const std::string& what)
{
    // Set after the begin call, which fills png from the file's header, and before the finish
    // call, which converts to this format. The image can only be sized now, too, as the header
    // gives width and height.
    png.format = PNG_FORMAT_RGB;
    Image image(static_cast<int>(png.width), static_cast<int>(png.height));
    if (png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr) == 0) {
        throw std::runtime_error("cannot read " + what + ": " + png.message);
    }
    return image;
}

} // namespace

Image readPng(const std::string& path)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&png, path.c_str()) == 0) {
        throw std::runtime_error("cannot read " + path + ": " + png.message);
    }
    return finishRead(png, path);
}

Image decodePng(const std::string& bytes)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    // libpng keeps a pointer to the bytes and reads on from them in finishRead, so they must stay
    // alive until it returns.
    if (png_image_begin_read_from_memory(&png, bytes.data(), bytes.size()) == 0) {
        throw std::runtime_error(std::string("cannot decode a PNG image: ") + png.message);
    }
    return finishRead(png, "a PNG image");
}

} // namespace harness
