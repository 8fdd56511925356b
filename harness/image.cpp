#include "image.h"

#include <png.h>

#include <stdexcept>

namespace harness {

std::string Rgb::describe() const
{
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

Image readPng(const std::string& path)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&png, path.c_str()) == 0) {
        throw std::runtime_error("cannot read " + path + ": " + png.message);
    }
    png.format = PNG_FORMAT_RGB;
    Image image(static_cast<int>(png.width), static_cast<int>(png.height));
    if (png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr) == 0) {
        throw std::runtime_error("cannot read " + path + ": " + png.message);
    }
    return image;
}

} // namespace harness
