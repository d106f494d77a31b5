#pragma once
// A window's image: the last presented pixels, kept for the whole window, in a MIT-SHM segment the
// server reads itself or, where the server refuses one, in our memory sent with XPutImage.
//
// Private to display/x11: included only by its .cpp files (Xlib's types in the interface).
#include <span>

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

    // An image of Size for Target, filled with FillPixel; in shared memory when AllowSharedMemory
    // and the server takes the segment.
    void Create(Window Target, TSize Size, std::uint32_t FillPixel, bool AllowSharedMemory);
    void Destroy();
    bool Exists() const { return FImage != nullptr; }

    // The pixels Present shows without a copy, for an image of exactly Width x Height; waits
    // until the server has read the last put. nullptr where there is no such image.
    TPixel* DrawingMemory(int Width, int Height);
    // Copies the rectangles of Surface into the image (unless Surface is drawn in DrawingMemory)
    // and puts them on the window; true when anything was put.
    bool Present(const TSurface& Surface, std::span<const TRect> Rects);
    // Puts the part of the image under Rect again, as it was last presented.
    void Repaint(const TRect& Rect);

private:
    void Fill(std::uint32_t Pixel);
    void WaitForSharedMemoryRead();
    void Put(const TRect& Rect, bool Last);

    TXConnection& FConnection;
    Window FTarget = 0;
    XImage* FImage = nullptr;
    TShmExtension FShmExtension;
    XID FShmSegment = 0;
    char* FShmAddress = nullptr;
    bool FUseShm = false;
    bool FShmBusy = false;                // the server may not have handled the last put yet
    unsigned long FShmPutRequest = 0;     // that put's request number
};
