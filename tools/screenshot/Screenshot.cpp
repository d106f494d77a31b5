// Writes a window's pixels as PNG: `tuvelka-screenshot WINDOW-ID FILE.png`, on $DISPLAY.
// Used by `make run` to show a newcomer on a server what the window looks like.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

// Reads one X window's contents into client memory, then encodes them row by row as an 8-bit RGB
// PNG. The display, window and pixels are obtained before the output file is opened, so a failure
// in those steps leaves an existing file untouched. A wrong argument count returns 2, the handled
// runtime failures return 1.
int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: tuvelka-screenshot WINDOW-ID FILE.png\n");
        return 2;
    }
    Display* Dpy = XOpenDisplay(nullptr);
    if (Dpy == nullptr)
    {
        std::fprintf(stderr, "tuvelka-screenshot: cannot open display\n");
        return 1;
    }
    // Base 0 lets the prefix choose the radix, so 0x10 and 16 name the same window.
    const Window Target = std::strtoul(argv[1], nullptr, 0);
    XWindowAttributes Attributes;
    if (!XGetWindowAttributes(Dpy, Target, &Attributes))
    {
        std::fprintf(stderr, "tuvelka-screenshot: no window %s\n", argv[1]);
        return 1;
    }
    XImage* Image = XGetImage(Dpy, Target, 0, 0, Attributes.width, Attributes.height, AllPlanes, ZPixmap);
    if (Image == nullptr)
    {
        std::fprintf(stderr, "tuvelka-screenshot: cannot read the window's pixels\n");
        return 1;
    }
    std::FILE* File = std::fopen(argv[2], "wb");
    if (File == nullptr)
    {
        std::perror(argv[2]);
        return 1;
    }
    png_structp Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop Info = png_create_info_struct(Png);
    // libpng reports fatal errors by jumping back here, so this must precede the writing calls
    // below.
    if (setjmp(png_jmpbuf(Png)))
    {
        std::fprintf(stderr, "tuvelka-screenshot: cannot write %s\n", argv[2]);
        return 1;
    }
    png_init_io(Png, File);
    png_set_IHDR(Png, Info, Image->width, Image->height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(Png, Info);
    // One row buffer is reused throughout; at three bytes per pixel, a width of 640 needs 1920
    // bytes.
    std::vector<png_byte> Row(static_cast<std::size_t>(Image->width) * 3);
    for (int Y = 0; Y < Image->height; ++Y)
    {
        for (int X = 0; X < Image->width; ++X)
        {
            const unsigned long Pixel = XGetPixel(Image, X, Y);
            // The fixed shifts rely on red in bits 16-23, green in 8-15 and blue in 0-7: 0x336699
            // becomes 0x33, 0x66, 0x99.
            Row[X * 3 + 0] = static_cast<png_byte>((Pixel & Image->red_mask) >> 16);
            Row[X * 3 + 1] = static_cast<png_byte>((Pixel & Image->green_mask) >> 8);
            Row[X * 3 + 2] = static_cast<png_byte>(Pixel & Image->blue_mask);
        }
        png_write_row(Png, Row.data());
    }
    png_write_end(Png, nullptr);
    png_destroy_write_struct(&Png, &Info);
    std::fclose(File);
    // Frees the pixel data along with the image structure.
    XDestroyImage(Image);
    XCloseDisplay(Dpy);
    return 0;
}
