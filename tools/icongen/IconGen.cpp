// Build-time tool: turns the icon sources (XPM) into the program's icon resources and the
// desktop's icons.
//
//   icongen <16.xpm> <32.xpm> <48.xpm> <out-dir>
//
// writes into <out-dir>:
//   MAINICON.ico     the 32 × 32 image first, then the 16 × 16 one, both 16-colour
//   MAINICON48.ico   the 48 × 48 image alone, 16-colour
//   tuvelka-N.png    N = 16, 24, 32, 48, 64, 128, 256
//   tuvelka.svg      the 48 × 48 drawing as squares, for the scalable icon
// The hand-drawn 16, 32 and 48 images are used as they are; every other size is the 48 × 48
// drawing rendered the way the SVG would be (each pixel a square, edges covered by area), so
// the PNGs and the SVG show one design. Each .ico is read back before it is written, so a codec
// fault fails the build instead of shipping a broken icon.
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>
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

void WriteIco(const std::string& Path, const std::vector<TIconImage>& Images)
{
    const std::string Ico = EncodeIco(Images);
    const std::vector<TIconImage> Back = DecodeIco(Ico);
    bool Same = Back.size() == Images.size();
    for (std::size_t I = 0; Same && I < Images.size(); ++I)
        Same = SameImage(Back[I], Images[I]);
    if (!Same)
        throw std::runtime_error(Path + ": the encoded icon does not read back as its images");
    WriteFile(Path, Ico);
}

// The image drawn at Side × Side with each source pixel a square: an output pixel takes the
// colours of the squares it covers weighted by the area covered, in premultiplied alpha so that
// transparent pixels add no colour. At whole multiples this is plain pixel doubling.
TIconImage Render(const TIconImage& Source, int Side)
{
    TIconImage Out;
    Out.Width = Out.Height = Side;
    Out.Pixels.resize(static_cast<std::size_t>(Side) * Side);
    const double Scale = static_cast<double>(Source.Width) / Side;    // source pixels per output pixel
    // How much of source cell I lies in output cell [O, O + 1), in source units.
    auto Overlap = [Scale](int O, int I) {
        const double Low = std::max(O * Scale, static_cast<double>(I));
        const double High = std::min((O + 1) * Scale, static_cast<double>(I + 1));
        return High > Low ? High - Low : 0.0;
    };
    for (int Y = 0; Y < Side; ++Y)
        for (int X = 0; X < Side; ++X)
        {
            double Sum[4] = {0, 0, 0, 0};    // alpha, red, green, blue (premultiplied)
            const int X0 = static_cast<int>(X * Scale), X1 = std::min(Source.Width - 1, static_cast<int>((X + 1) * Scale));
            const int Y0 = static_cast<int>(Y * Scale), Y1 = std::min(Source.Height - 1, static_cast<int>((Y + 1) * Scale));
            for (int SY = Y0; SY <= Y1; ++SY)
                for (int SX = X0; SX <= X1; ++SX)
                {
                    const double Weight = Overlap(X, SX) * Overlap(Y, SY);
                    if (Weight == 0)
                        continue;
                    const std::uint32_t P = Source.Pixels[static_cast<std::size_t>(SY * Source.Width + SX)];
                    const double Alpha = (P >> 24) / 255.0;
                    Sum[0] += Weight * Alpha;
                    Sum[1] += Weight * Alpha * ((P >> 16) & 0xFF);
                    Sum[2] += Weight * Alpha * ((P >> 8) & 0xFF);
                    Sum[3] += Weight * Alpha * (P & 0xFF);
                }
            const double Area = Scale * Scale;
            const double Alpha = Sum[0] / Area;
            std::uint32_t Pixel = 0;
            if (Alpha > 0)
            {
                auto Channel = [&](int C) { return static_cast<std::uint32_t>(std::lround(std::min(255.0, Sum[C] / Sum[0]))); };
                Pixel = static_cast<std::uint32_t>(std::lround(Alpha * 255)) << 24 | Channel(1) << 16 | Channel(2) << 8 | Channel(3);
            }
            Out.Pixels[static_cast<std::size_t>(Y * Side + X)] = Pixel;
        }
    return Out;
}

// One <rect> per horizontal run of a colour; transparent pixels are left out.
std::string ToSvg(const TIconImage& Image)
{
    std::ostringstream Out;
    Out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << Image.Width << "\" height=\"" << Image.Height
        << "\" viewBox=\"0 0 " << Image.Width << ' ' << Image.Height << "\" shape-rendering=\"crispEdges\">\n";
    // Grouped by colour, so the file says which parts are outline, face and shading.
    std::map<std::uint32_t, std::string> Runs;
    for (int Y = 0; Y < Image.Height; ++Y)
        for (int X = 0; X < Image.Width;)
        {
            const std::uint32_t P = Image.Pixels[static_cast<std::size_t>(Y * Image.Width + X)];
            int End = X + 1;
            while (End < Image.Width && Image.Pixels[static_cast<std::size_t>(Y * Image.Width + End)] == P)
                ++End;
            if (P >> 24 != 0)
                Runs[P] += "<rect x=\"" + std::to_string(X) + "\" y=\"" + std::to_string(Y) + "\" width=\""
                           + std::to_string(End - X) + "\" height=\"1\"/>";
            X = End;
        }
    for (const auto& [Pixel, Rects] : Runs)
    {
        if (Pixel >> 24 != 0xFF)
            throw std::runtime_error("the SVG source has a partly transparent pixel");
        char Colour[8];
        std::snprintf(Colour, sizeof Colour, "#%06x", static_cast<unsigned>(Pixel & 0xFFFFFF));
        Out << "<g fill=\"" << Colour << "\">" << Rects << "</g>\n";
    }
    Out << "</svg>\n";
    return Out.str();
}

}

int main(int ArgumentCount, char** Arguments)
{
    if (ArgumentCount != 5)
    {
        std::cerr << "usage: icongen <16.xpm> <32.xpm> <48.xpm> <out-dir>\n";
        return 2;
    }
    try
    {
        const TIconImage Image16 = ReadXpm(Arguments[1], 16);
        const TIconImage Image32 = ReadXpm(Arguments[2], 32);
        const TIconImage Image48 = ReadXpm(Arguments[3], 48);
        const std::string Dir = std::string(Arguments[4]) + "/";

        WriteIco(Dir + "MAINICON.ico", {Image32, Image16});
        WriteIco(Dir + "MAINICON48.ico", {Image48});
        for (int Side : {16, 24, 32, 48, 64, 128, 256})
        {
            const TIconImage Image = Side == 16 ? Image16 : Side == 32 ? Image32 : Side == 48 ? Image48 : Render(Image48, Side);
            WritePng(Dir + "tuvelka-" + std::to_string(Side) + ".png", Image);
        }
        WriteFile(Dir + "tuvelka.svg", ToSvg(Image48));
    }
    catch (const std::exception& Error)
    {
        std::cerr << "icongen: " << Error.what() << "\n";
        return 1;
    }
    return 0;
}
