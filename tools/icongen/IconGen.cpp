// Build-time tool: turns the icon sources (XPM) into the program's icon resource and the
// desktop's PNG icons.
//
//   icongen <32.xpm> <16.xpm> <48.xpm> <out.ico> <out-16.png> <out-32.png> <out-48.png>
//
// The .ico holds the 32 × 32 image first, then the 16 × 16 one, both 16-colour. It is read back
// before it is written, so a codec fault fails the build instead of shipping a broken icon.
#include <png.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/resources/IconFile.h"
#include "platform/resources/Xpm.h"

namespace {

std::string ReadFile(const std::string& Path)
{
    std::ifstream In(Path, std::ios::binary);
    if (!In)
        throw std::runtime_error(Path + ": cannot be opened");
    return std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& Path, const std::string& Bytes)
{
    std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
    Out.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
    if (!Out)
        throw std::runtime_error(Path + ": cannot be written");
}

TIconImage ReadXpm(const std::string& Path, int Side)
{
    TIconImage Image;
    try
    {
        Image = DecodeXpm(ReadFile(Path));
    }
    catch (const EIconError& Error)
    {
        throw std::runtime_error(Path + ": " + Error.what());
    }
    if (Image.Width != Side || Image.Height != Side)
        throw std::runtime_error(Path + ": is " + std::to_string(Image.Width) + " x " + std::to_string(Image.Height) + ", expected "
                                 + std::to_string(Side) + " x " + std::to_string(Side));
    return Image;
}

// Straight (not premultiplied) 8-bit RGBA, which is what PNG stores.
void WritePng(const std::string& Path, const TIconImage& Image)
{
    std::FILE* File = std::fopen(Path.c_str(), "wb");
    if (!File)
        throw std::runtime_error(Path + ": cannot be written");
    png_structp Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop Info = Png ? png_create_info_struct(Png) : nullptr;
    std::vector<png_byte> Row(static_cast<std::size_t>(Image.Width) * 4);
    if (!Png || !Info || setjmp(png_jmpbuf(Png)))
    {
        png_destroy_write_struct(&Png, &Info);
        std::fclose(File);
        throw std::runtime_error(Path + ": libpng failed to write it");
    }
    png_init_io(Png, File);
    png_set_IHDR(Png, Info, static_cast<png_uint_32>(Image.Width), static_cast<png_uint_32>(Image.Height), 8, PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(Png, Info);
    for (int Y = 0; Y < Image.Height; ++Y)
    {
        for (int X = 0; X < Image.Width; ++X)
        {
            const std::uint32_t Pixel = Image.Pixels[static_cast<std::size_t>(Y * Image.Width + X)];
            png_byte* Out = &Row[static_cast<std::size_t>(X) * 4];
            Out[0] = static_cast<png_byte>(Pixel >> 16);
            Out[1] = static_cast<png_byte>(Pixel >> 8);
            Out[2] = static_cast<png_byte>(Pixel);
            Out[3] = static_cast<png_byte>(Pixel >> 24);
        }
        png_write_row(Png, Row.data());
    }
    png_write_end(Png, nullptr);
    png_destroy_write_struct(&Png, &Info);
    if (std::fclose(File) != 0)
        throw std::runtime_error(Path + ": cannot be written");
}

bool SameImage(const TIconImage& A, const TIconImage& B)
{
    return A.Width == B.Width && A.Height == B.Height && A.Pixels == B.Pixels;
}

}

int main(int ArgumentCount, char** Arguments)
{
    if (ArgumentCount != 8)
    {
        std::cerr << "usage: icongen <32.xpm> <16.xpm> <48.xpm> <out.ico> <out-16.png> <out-32.png> <out-48.png>\n";
        return 2;
    }
    try
    {
        const TIconImage Image32 = ReadXpm(Arguments[1], 32);
        const TIconImage Image16 = ReadXpm(Arguments[2], 16);
        const TIconImage Image48 = ReadXpm(Arguments[3], 48);

        const std::string Ico = EncodeIco({Image32, Image16});
        const std::vector<TIconImage> Back = DecodeIco(Ico);
        if (Back.size() != 2 || !SameImage(Back[0], Image32) || !SameImage(Back[1], Image16))
            throw std::runtime_error("the encoded icon does not read back as its images");
        WriteFile(Arguments[4], Ico);
        WritePng(Arguments[5], Image16);
        WritePng(Arguments[6], Image32);
        WritePng(Arguments[7], Image48);
    }
    catch (const std::exception& Error)
    {
        std::cerr << "icongen: " << Error.what() << "\n";
        return 1;
    }
    return 0;
}
