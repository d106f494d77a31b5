#pragma once
// Two ways of getting pixels to a window. TWindowImage keeps a whole window's last presented
// pixels in our memory and sends them with XPutImage (the message box's: small, and painted
// seldom). TBandImage keeps none: it is a buffer a few rectangles of a paint
// are drawn in one after the other and put from, in a MIT-SHM segment the server reads itself or,
// where the server refuses one, in our memory sent with XPutImage; what the server loses is
// painted again.
//
// Private to display/x11: included only by its .cpp files (Xlib's types in the interface).
#include <array>
#include <cstddef>
#include <span>
#include <vector>

#include "platform/graphics/Geometry.h"
#include "platform/graphics/Surface.h"

#include "platform/display/x11/Connection.h"
#include "platform/display/x11/SharedMemory.h"

// Xlib last: its macros (None, Bool, Status, True, False) must not reach the headers above.
#include <X11/Xlib.h>

class TWindowImage
{
public:
    explicit TWindowImage(TXConnection& Connection) : FConnection(Connection) {}
    ~TWindowImage() { Destroy(); }
    TWindowImage(const TWindowImage&) = delete;
    TWindowImage& operator=(const TWindowImage&) = delete;

    // An image of Size for Target, filled with FillPixel.
    void Create(Window Target, TSize Size, std::uint32_t FillPixel);
    void Destroy();
    bool Exists() const { return FImage != nullptr; }

    // Copies the rectangles of Surface into the image and puts them on the window; true when
    // anything was put.
    bool Present(const TSurface& Surface, std::span<const TRect> Rects);

private:
    void Fill(std::uint32_t Pixel);

    TXConnection& FConnection;
    Window FTarget = 0;
    XImage* FImage = nullptr;
};

class TBandImage
{
public:
    // The buffer's size in pixels: room for a click's rectangles together (the gauge and the
    // edit, 11 785), and for one row of the window at least.
    static constexpr int MinimumPixels = 16384;

    explicit TBandImage(TXConnection& Connection) : FConnection(Connection) {}
    ~TBandImage() { Destroy(); }
    TBandImage(const TBandImage&) = delete;
    TBandImage& operator=(const TBandImage&) = delete;

    // A buffer for Target, a window WindowWidth pixels wide; in shared memory when
    // AllowSharedMemory and the server takes the segment.
    void Create(Window Target, int WindowWidth, bool AllowSharedMemory);
    void Destroy();
    // No buffer on a visual the surface's pixels cannot be converted to.
    bool Exists() const { return FTemplate != nullptr; }
    int CapacityPixels() const { return Exists() ? FCapacity : 0; }

    // Memory for Piece's pixels (its rows one after the other), after the pieces held since the
    // last PutPieces; when it does not fit there, those go through the socket first and free the
    // buffer. The first piece waits until the server has read what the last PutPieces put.
    // nullptr for a piece larger than the buffer.
    TPixel* PieceMemory(const TRect& Piece);
    // Puts the pieces held, in order, through the segment (the server reads them later) or the
    // socket; true when anything was put.
    bool PutPieces();

private:
    struct TPiece
    {
        TRect Rect;
        std::size_t Offset = 0;    // in pixels, into the buffer
    };
    static constexpr std::size_t MaxPieces = 16;

    void WaitForSharedMemoryRead();
    // The piece's pixels in the server's format, where the buffer is not already that.
    char* ServerPixels(const TPiece& Piece, int& Stride);
    void PutThroughSocket(const TPiece& Piece);
    void PutThroughSegment(const TPiece& Piece, bool Last);
    // The held pieces through the socket.
    void SendHeld();

    TXConnection& FConnection;
    Window FTarget = 0;
    int FCapacity = 0;            // pixels
    TPixel* FPixels = nullptr;    // what the pieces are drawn in
    char* FServerData = nullptr;  // what the server reads: the segment or our memory, FCapacity * 4 bytes
    std::vector<TPixel> FOwnPixels;    // FPixels, where the server's format needs a conversion
    XImage* FTemplate = nullptr;  // the server's image format; each put describes its piece in a copy
    TShmExtension FShmExtension;
    XID FShmSegment = 0;
    bool FUseShm = false;
    bool FShmBusy = false;                // the server may not have handled the last put yet
    unsigned long FShmPutRequest = 0;     // that put's request number
    std::array<TPiece, MaxPieces> FPieces{};
    std::size_t FPieceCount = 0;
    std::size_t FUsed = 0;    // pixels of the buffer the held pieces take
};
