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

void TWindowImage::Create(Window Target, TSize Size, std::uint32_t FillPixel)
{
    Destroy();
    FTarget = Target;
    Display* Dpy = FConnection.Dpy();
    const int Width = Size.Width, Height = Size.Height;
    const unsigned Depth = static_cast<unsigned>(FConnection.Depth());
    const int Bpp = BytesPerPixel(FConnection.PixelFormat());
    // Rows padded to 32 bits, as the server reads an image's rows.
    const int Stride = (Width * Bpp + 3) / 4 * 4;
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

void TWindowImage::Destroy()
{
    if (FImage == nullptr)
        return;
    XDestroyImage(FImage);    // frees our malloc'ed pixels; local, sends nothing
    FImage = nullptr;
    FTarget = 0;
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
    const TPixelFormat Format = FConnection.PixelFormat();
    const int Bpp = BytesPerPixel(Format);
    for (std::size_t Index = 0; Index < Count; ++Index)
    {
        const TRect& Part = Clipped[Index];
        for (int Row = Part.Top; Row < Part.Bottom; ++Row)
            ConvertPixels(Format, Surface.Row(Row) + Part.Left, static_cast<std::size_t>(Part.Width()),
                          FImage->data + static_cast<std::ptrdiff_t>(Row) * FImage->bytes_per_line
                              + static_cast<std::ptrdiff_t>(Part.Left) * Bpp);
    }
    for (std::size_t Index = 0; Index < Count; ++Index)
    {
        const TRect& Part = Clipped[Index];
        XPutImage(FConnection.Dpy(), FTarget, FConnection.DefaultGc(), FImage, Part.Left, Part.Top, Part.Left,
                  Part.Top, static_cast<unsigned>(Part.Width()), static_cast<unsigned>(Part.Height()));
    }
    return true;
}

void TBandImage::Create(Window Target, int WindowWidth, bool AllowSharedMemory)
{
    Destroy();
    const TPixelFormat Format = FConnection.PixelFormat();
    if (Format == pfNone)
        return;
    FTarget = Target;
    Display* Dpy = FConnection.Dpy();
    FCapacity = std::max(MinimumPixels, WindowWidth);
    // Four bytes a pixel in any format: a piece's rows, padded to 32 bits, never take more.
    const std::size_t Bytes = static_cast<std::size_t>(FCapacity) * sizeof(TPixel);
    const std::optional<TShmExtension> Extension =
        AllowSharedMemory ? UseShmExtension(FConnection.SharedMemoryCodes()) : std::nullopt;
    if (Extension)
    {
        FShmExtension = *Extension;
        const int ShmId = shmget(IPC_PRIVATE, Bytes, IPC_CREAT | 0600);
        if (ShmId >= 0)
        {
            void* Address = shmat(ShmId, nullptr, 0);
            if (Address != reinterpret_cast<void*>(-1))
            {
                FShmSegment = XAllocID(Dpy);
                TErrorTrap Trap(Dpy);
                ShmAttach(Dpy, FShmExtension, FShmSegment, ShmId);
                FUseShm = Trap.Finish();    // refused on a remote or restricted server
                if (FUseShm)
                    FServerData = static_cast<char*>(Address);
                else
                    shmdt(Address);
            }
            shmctl(ShmId, IPC_RMID, nullptr);    // gone with the last detach, even after a crash
        }
    }
    if (!FUseShm)
        FServerData = static_cast<char*>(std::malloc(Bytes));
    if (FServerData != nullptr)
        FTemplate = XCreateImage(Dpy, FConnection.ScreenVisual(), static_cast<unsigned>(FConnection.Depth()), ZPixmap,
                                 0, FServerData, 1, 1, 32, 0);
    if (FTemplate == nullptr || FTemplate->bits_per_pixel != BytesPerPixel(Format) * 8)
    {
        Destroy();    // a server storing the depth in other pixel sizes: nothing to draw in
        return;
    }
    if (Format == pfRgb888)
        FPixels = reinterpret_cast<TPixel*>(FServerData);
    else
    {
        FOwnPixels.resize(static_cast<std::size_t>(FCapacity));
        FPixels = FOwnPixels.data();
    }
}

void TBandImage::Destroy()
{
    if (FTemplate != nullptr)
    {
        FTemplate->data = nullptr;
        XDestroyImage(FTemplate);    // local, sends nothing
        FTemplate = nullptr;
    }
    if (FUseShm)
    {
        if (!FConnection.IoError())
        {
            ShmDetach(FConnection.Dpy(), FShmExtension, FShmSegment);
            XSync(FConnection.Dpy(), False);
        }
        shmdt(FServerData);
    }
    else
        std::free(FServerData);
    FServerData = nullptr;
    FPixels = nullptr;
    FOwnPixels = {};
    FCapacity = 0;
    FUseShm = FShmBusy = false;
    FPieceCount = FUsed = 0;
    FTarget = 0;
}

// The server may still be reading the segment: it has read it once it has handled the last put.
// Any event or reply read since carries the number of the last request handled, and the next paint
// is nearly always for an event that came after the put, so this rarely waits; otherwise a round
// trip proves the put done (and returns when the connection dies).
void TBandImage::WaitForSharedMemoryRead()
{
    if (LastKnownRequestProcessed(FConnection.Dpy()) < FShmPutRequest)
        XSync(FConnection.Dpy(), False);
    FShmBusy = false;
}

TPixel* TBandImage::PieceMemory(const TRect& Piece)
{
    if (!Exists() || Piece.IsEmpty())
        return nullptr;
    const std::size_t Count = static_cast<std::size_t>(Piece.Width()) * static_cast<std::size_t>(Piece.Height());
    if (Count > static_cast<std::size_t>(FCapacity))
        return nullptr;
    if (FPieceCount == 0 && FShmBusy)
        WaitForSharedMemoryRead();
    if (FUsed + Count > static_cast<std::size_t>(FCapacity) || FPieceCount == MaxPieces)
        SendHeld();
    FPieces[FPieceCount++] = {Piece, FUsed};
    TPixel* Memory = FPixels + FUsed;
    FUsed += Count;
    return Memory;
}

char* TBandImage::ServerPixels(const TPiece& Piece, int& Stride)
{
    const TPixelFormat Format = FConnection.PixelFormat();
    const int Width = Piece.Rect.Width();
    Stride = (Width * BytesPerPixel(Format) + 3) / 4 * 4;    // rows padded to 32 bits, as the server reads them
    char* Data = FServerData + Piece.Offset * sizeof(TPixel);
    if (Format != pfRgb888)
        for (int Row = 0; Row < Piece.Rect.Height(); ++Row)
            ConvertPixels(Format, FPixels + Piece.Offset + static_cast<std::size_t>(Row) * Width,
                          static_cast<std::size_t>(Width), Data + static_cast<std::ptrdiff_t>(Row) * Stride);
    return Data;
}

// XPutImage copies the pixels into the request: the buffer is free again at once.
void TBandImage::PutThroughSocket(const TPiece& Piece)
{
    XImage Image = *FTemplate;
    Image.data = ServerPixels(Piece, Image.bytes_per_line);
    Image.width = Piece.Rect.Width();
    Image.height = Piece.Rect.Height();
    XPutImage(FConnection.Dpy(), FTarget, FConnection.DefaultGc(), &Image, 0, 0, Piece.Rect.Left, Piece.Rect.Top,
              static_cast<unsigned>(Image.width), static_cast<unsigned>(Image.height));
}

// The server handles the puts in order, so the last one's number says when the segment is free.
void TBandImage::PutThroughSegment(const TPiece& Piece, bool Last)
{
    Display* Dpy = FConnection.Dpy();
    int Stride = 0;
    ServerPixels(Piece, Stride);
    TShmPut Request;
    Request.ImageWidth = Piece.Rect.Width();
    Request.ImageHeight = Piece.Rect.Height();
    Request.Depth = FConnection.Depth();
    Request.Offset = static_cast<std::uint32_t>(Piece.Offset * sizeof(TPixel));
    Request.X = Piece.Rect.Left;
    Request.Y = Piece.Rect.Top;
    Request.Width = Piece.Rect.Width();
    Request.Height = Piece.Rect.Height();
    if (Last)
        FShmPutRequest = NextRequest(Dpy);
    ShmPutImage(Dpy, FShmExtension, FTarget, FConnection.DefaultGc(), FShmSegment, Request);
    FShmBusy = FShmBusy || Last;
}

void TBandImage::SendHeld()
{
    if (!FConnection.IoError())
        for (std::size_t Index = 0; Index < FPieceCount; ++Index)
            PutThroughSocket(FPieces[Index]);
    FPieceCount = FUsed = 0;
}

bool TBandImage::PutPieces()
{
    const std::size_t Count = FPieceCount;
    FPieceCount = FUsed = 0;
    if (Count == 0 || FConnection.IoError())
        return false;
    for (std::size_t Index = 0; Index < Count; ++Index)
        if (FUseShm)
            PutThroughSegment(FPieces[Index], Index + 1 == Count);
        else
            PutThroughSocket(FPieces[Index]);
    return true;
}
