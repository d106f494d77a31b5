#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>
#include <vector>
#include <sys/ipc.h>
#include <sys/shm.h>

#include "platform/graphics/Region.h"

#include "platform/display/x11/WindowImage.h"
#include "platform/display/x11/XlibHooks.h"

// Xlib last: its macros (None, Bool, Status, True, False) must not reach the headers above.
#include <X11/Xutil.h>

void TWindowImage::Create(Window Target, TSize Size, std::uint32_t FillPixel, bool AllowSharedMemory)
{
    Destroy();
    FTarget = Target;
    Display* Dpy = FConnection.Dpy();
    const int Width = Size.Width, Height = Size.Height;
    const unsigned Depth = static_cast<unsigned>(FConnection.Depth());
    const TPixelFormat Format = FConnection.PixelFormat();
    const int Bpp = BytesPerPixel(Format);
    // Rows padded to 32 bits, as the server reads a shared image's rows.
    const int Stride = (Width * Bpp + 3) / 4 * 4;
    // The version query is left out: version 1.0 has all this needs.
    const std::optional<TShmExtension> Extension =
        AllowSharedMemory ? UseShmExtension(FConnection.SharedMemoryCodes()) : std::nullopt;
    if (Extension)
    {
        FShmExtension = *Extension;
        const std::size_t Bytes = static_cast<std::size_t>(Stride) * static_cast<std::size_t>(Height);
        const int ShmId = shmget(IPC_PRIVATE, Bytes, IPC_CREAT | 0600);
        if (ShmId >= 0)
        {
            FShmAddress = static_cast<char*>(shmat(ShmId, nullptr, 0));
            if (FShmAddress != reinterpret_cast<char*>(-1))
            {
                FShmSegment = XAllocID(Dpy);
                TErrorTrap Trap(Dpy);
                ShmAttach(Dpy, FShmExtension, FShmSegment, ShmId);
                FUseShm = Trap.Finish();    // refused on a remote or restricted server
                shmctl(ShmId, IPC_RMID, nullptr);    // gone with the last detach, even after a crash
                // The kernel hands the segment over zeroed, and the first paint covers all of it.
                if (FUseShm)
                {
                    FImage = XCreateImage(Dpy, FConnection.ScreenVisual(), Depth, ZPixmap, 0, FShmAddress,
                                          static_cast<unsigned>(Width), static_cast<unsigned>(Height), 32, 0);
                    if (FImage != nullptr && FImage->bits_per_pixel == Bpp * 8 && FImage->bytes_per_line == Stride)
                        return;
                    if (FImage != nullptr)
                    {
                        FImage->data = nullptr;
                        XDestroyImage(FImage);
                        FImage = nullptr;
                    }
                    ShmDetach(Dpy, FShmExtension, FShmSegment);
                }
                shmdt(FShmAddress);
            }
            else
                shmctl(ShmId, IPC_RMID, nullptr);
        }
        FShmAddress = nullptr;
    }
    FUseShm = false;
    char* Data = static_cast<char*>(std::malloc(static_cast<std::size_t>(Stride) * Height));
    FImage = XCreateImage(Dpy, FConnection.ScreenVisual(), Depth, ZPixmap, 0, Data, static_cast<unsigned>(Width),
                          static_cast<unsigned>(Height), 32, Stride);
    if (FImage == nullptr)
        std::free(Data);
    else if (FImage->bits_per_pixel != Bpp * 8)
    {
        XDestroyImage(FImage);    // a server storing the depth in other pixel sizes: nothing to draw in
        FImage = nullptr;
    }
    else
        Fill(FillPixel);
}

void TWindowImage::Fill(std::uint32_t Pixel)
{
    const std::vector<TPixel> Line(static_cast<std::size_t>(FImage->width), Pixel);
    for (int Row = 0; Row < FImage->height; ++Row)
        ConvertPixels(FConnection.PixelFormat(), Line.data(), Line.size(),
                      FImage->data + static_cast<std::ptrdiff_t>(Row) * FImage->bytes_per_line);
}

// The server may still be reading the segment: it has read it once it has handled the last put.
// Any event or reply read since carries the number of the last request handled, and the next paint
// is nearly always for an event that came after the put, so this rarely waits; otherwise a round
// trip proves the put done (and returns when the connection dies).
void TWindowImage::WaitForSharedMemoryRead()
{
    if (LastKnownRequestProcessed(FConnection.Dpy()) < FShmPutRequest)
        XSync(FConnection.Dpy(), False);
    FShmBusy = false;
}

void TWindowImage::Destroy()
{
    if (FImage == nullptr)
        return;
    if (FUseShm)
    {
        if (!FConnection.IoError())
        {
            ShmDetach(FConnection.Dpy(), FShmExtension, FShmSegment);
            XSync(FConnection.Dpy(), False);
        }
        shmdt(FShmAddress);
        FShmAddress = nullptr;
        FImage->data = nullptr;
    }
    XDestroyImage(FImage);    // frees our malloc'ed pixels in the fallback; local, sends nothing
    FImage = nullptr;
    FUseShm = FShmBusy = false;
    FTarget = 0;
}

// The server handles the puts in order, so the last one's number says when the segment is free.
void TWindowImage::Put(const TRect& Rect, bool Last)
{
    Display* Dpy = FConnection.Dpy();
    if (FUseShm)
    {
        TShmPut Request;
        Request.ImageWidth = FImage->width;
        Request.ImageHeight = FImage->height;
        Request.Depth = FConnection.Depth();
        Request.X = Rect.Left;
        Request.Y = Rect.Top;
        Request.Width = Rect.Width();
        Request.Height = Rect.Height();
        if (Last)
            FShmPutRequest = NextRequest(Dpy);
        ShmPutImage(Dpy, FShmExtension, FTarget, FConnection.DefaultGc(), FShmSegment, Request);
        FShmBusy = FShmBusy || Last;
    }
    else
        XPutImage(Dpy, FTarget, FConnection.DefaultGc(), FImage, Rect.Left, Rect.Top, Rect.Left, Rect.Top,
                  static_cast<unsigned>(Rect.Width()), static_cast<unsigned>(Rect.Height()));
}

TPixel* TWindowImage::DrawingMemory(int Width, int Height)
{
    if (FImage == nullptr || FConnection.PixelFormat() != pfRgb888 || FImage->width != Width
        || FImage->height != Height || FImage->bits_per_pixel != 32 || FImage->bytes_per_line != Width * 4)
        return nullptr;
    if (FShmBusy)
        WaitForSharedMemoryRead();
    return reinterpret_cast<TPixel*>(FImage->data);
}

bool TWindowImage::Present(const TSurface& Surface, std::span<const TRect> Rects)
{
    if (FConnection.IoError() || FImage == nullptr)
        return false;
    std::array<TRect, TRegion::Capacity> Clipped{};
    std::size_t Count = 0;
    for (const TRect& Rect : Rects)
    {
        const TRect Part = Rect.Intersect(Surface.Bounds()).Intersect({0, 0, FImage->width, FImage->height});
        if (Part.IsEmpty())
            continue;
        if (Count == Clipped.size())
        {
            Clipped[Count - 1] = Clipped[Count - 1].Union(Part);
            continue;
        }
        Clipped[Count++] = Part;
    }
    if (Count == 0)
        return false;
    if (FShmBusy)
        WaitForSharedMemoryRead();
    if (FConnection.IoError())
        return false;
    // A surface drawn in DrawingMemory is already where the server reads.
    if (reinterpret_cast<const char*>(Surface.Data()) != FImage->data)
        for (std::size_t Index = 0; Index < Count; ++Index)
        {
            const TRect& Part = Clipped[Index];
            const TPixelFormat Format = FConnection.PixelFormat();
            const int Bpp = BytesPerPixel(Format);
            for (int Row = Part.Top; Row < Part.Bottom; ++Row)
                ConvertPixels(Format, Surface.Row(Row) + Part.Left, static_cast<std::size_t>(Part.Width()),
                              FImage->data + static_cast<std::ptrdiff_t>(Row) * FImage->bytes_per_line
                                  + static_cast<std::ptrdiff_t>(Part.Left) * Bpp);
        }
    for (std::size_t Index = 0; Index < Count; ++Index)
        Put(Clipped[Index], Index + 1 == Count);
    return true;
}

void TWindowImage::Repaint(const TRect& Rect)
{
    const TRect Clipped = Rect.Intersect({0, 0, FImage ? FImage->width : 0, FImage ? FImage->height : 0});
    if (!Clipped.IsEmpty())
        Put(Clipped, true);
}
