/*
 * Turns surfaces into PNG files and back through libpng's simplified API. Writing clips the
 * rectangle to the surface, packs it into a tight three-byte RGB buffer and hands that to libpng
 * in one call. Reading takes two steps, header and then pixels, with the size checked between
 * them. A libpng failure takes one route in both directions: the message is copied out, the image
 * is freed, and Fail throws with the path in front.
 */
#include "platform/graphics/Png.h"

#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace
{

[[noreturn]] void Fail(const std::string& Path, const std::string& Reason)
{
    throw std::runtime_error(Path + ": " + Reason);
}

// libpng leaves its error text in an array inside the image; the string made here lets the caller
// free the image before it throws.
std::string MessageOf(const png_image& Image)
{
    return Image.message[0] != '\0' ? std::string(Image.message) : std::string("unknown libpng error");
}

}  // namespace

void WritePng(const std::string& Path, const TSurface& Surface)
{
    WritePng(Path, Surface, Surface.Bounds());
}

void WritePng(const std::string& Path, const TSurface& Surface, const TRect& Rect)
{
    const TRect Area = Rect.Intersect(Surface.Bounds());
    if (Area.IsEmpty())
        Fail(Path, "nothing to write: the area is empty or outside the surface");
    std::vector<png_byte> Bytes;
    Bytes.reserve(static_cast<std::size_t>(Area.Width()) * static_cast<std::size_t>(Area.Height()) * 3);
    for (int Y = Area.Top; Y < Area.Bottom; ++Y)
        for (int X = Area.Left; X < Area.Right; ++X)
        {
            const TPixel P = Surface.Pixel(X, Y);
            // The byte order PNG_FORMAT_RGB expects: 0x00123456 becomes 12 34 56, and the pixel's
            // top byte is left out.
            Bytes.push_back(static_cast<png_byte>(P >> 16));
            Bytes.push_back(static_cast<png_byte>(P >> 8));
            Bytes.push_back(static_cast<png_byte>(P));
        }
    png_image Image{};
    Image.version = PNG_IMAGE_VERSION;
    Image.width = static_cast<png_uint_32>(Area.Width());
    Image.height = static_cast<png_uint_32>(Area.Height());
    Image.format = PNG_FORMAT_RGB;
    // The 0 after the buffer is the row stride: libpng then takes the rows as packed without
    // padding.
    if (!png_image_write_to_file(&Image, Path.c_str(), 0, Bytes.data(), 0, nullptr))
    {
        const std::string Reason = MessageOf(Image);
        png_image_free(&Image);
        Fail(Path, "cannot write PNG: " + Reason);
    }
}

TSurface ReadPng(const std::string& Path)
{
    png_image Image{};
    Image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&Image, Path.c_str()))
    {
        const std::string Reason = MessageOf(Image);
        png_image_free(&Image);
        Fail(Path, "cannot read PNG: " + Reason);
    }
    Image.format = PNG_FORMAT_RGB;
    // Checked before the buffer is allocated, because these sizes come straight from the file's
    // header.
    if (Image.width > 1u << 15 || Image.height > 1u << 15)
    {
        png_image_free(&Image);
        Fail(Path, "image too large");
    }
    std::vector<png_byte> Bytes(PNG_IMAGE_SIZE(Image));
    if (!png_image_finish_read(&Image, nullptr, Bytes.data(), 0, nullptr))
    {
        const std::string Reason = MessageOf(Image);
        png_image_free(&Image);
        Fail(Path, "cannot read PNG: " + Reason);
    }
    TSurface Surface(static_cast<int>(Image.width), static_cast<int>(Image.height));
    // The rows lie in Bytes without padding, so one running index serves the whole picture.
    std::size_t I = 0;
    for (int Y = 0; Y < Surface.Height(); ++Y)
    {
        TPixel* Row = Surface.Row(Y);
        for (int X = 0; X < Surface.Width(); ++X, I += 3)
            Row[X] = (TPixel{Bytes[I]} << 16) | (TPixel{Bytes[I + 1]} << 8) | TPixel{Bytes[I + 2]};
    }
    return Surface;
}
