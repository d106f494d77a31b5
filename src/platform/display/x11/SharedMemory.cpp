/*
 * Writes MIT-SHM requests straight into Xlib's output buffer, each under the display lock.
 * TBandImage attaches its segment under an id, names that id and a byte offset in its puts, and
 * detaches it at the end. No reply is read here, so callers make their own round trips or compare
 * request numbers.
 */
#include "platform/display/x11/SharedMemory.h"

// Xlib's request macros, last and kept to this file: the header defines short names and its
// macros expect the connection to be called dpy.
#include <X11/Xlibint.h>
#include <X11/extensions/shmproto.h>
#include <X11/extensions/shm.h>

std::optional<TShmExtension> UseShmExtension(const TExtensionCodes& Codes)
{
    // Without a value, TBandImage::Create falls back to a malloc'ed buffer.
    if (!Codes.Present)
        return std::nullopt;
    return TShmExtension{Codes.Opcode};
}

void ShmAttach(Display* dpy, const TShmExtension& Shm, XID Segment, int ShmId)
{
    LockDisplay(dpy);
    xShmAttachReq* Request = nullptr;
    GetReq(ShmAttach, Request);
    // GetReq has just stored the minor code here as if for a core request; the extension's major
    // opcode must replace it.
    Request->reqType = static_cast<CARD8>(Shm.Opcode);
    Request->shmReqType = X_ShmAttach;
    Request->shmseg = static_cast<CARD32>(Segment);
    Request->shmid = static_cast<CARD32>(ShmId);
    Request->readOnly = xFalse;
    UnlockDisplay(dpy);
    SyncHandle();
}

void ShmDetach(Display* dpy, const TShmExtension& Shm, XID Segment)
{
    LockDisplay(dpy);
    xShmDetachReq* Request = nullptr;
    GetReq(ShmDetach, Request);
    Request->reqType = static_cast<CARD8>(Shm.Opcode);
    Request->shmReqType = X_ShmDetach;
    Request->shmseg = static_cast<CARD32>(Segment);
    UnlockDisplay(dpy);
    SyncHandle();
}

void ShmPutImage(Display* dpy, const TShmExtension& Shm, Drawable Target, GC Gc, XID Segment, const TShmPut& Put)
{
    LockDisplay(dpy);
    // May write a request of its own for cached GC changes, so it must precede GetReq.
    FlushGC(dpy, Gc);
    xShmPutImageReq* Request = nullptr;
    GetReq(ShmPutImage, Request);
    Request->reqType = static_cast<CARD8>(Shm.Opcode);
    Request->shmReqType = X_ShmPutImage;
    Request->drawable = static_cast<CARD32>(Target);
    Request->gc = static_cast<CARD32>(XGContextFromGC(Gc));
    // The server derives the row stride from this width and the depth, so ServerPixels must pad
    // alike: 5 pixels of 2 bytes are 10, padded to 12.
    Request->totalWidth = static_cast<CARD16>(Put.ImageWidth);
    Request->totalHeight = static_cast<CARD16>(Put.ImageHeight);
    Request->srcX = static_cast<CARD16>(Put.SrcX);
    Request->srcY = static_cast<CARD16>(Put.SrcY);
    Request->srcWidth = static_cast<CARD16>(Put.Width);
    Request->srcHeight = static_cast<CARD16>(Put.Height);
    Request->dstX = static_cast<INT16>(Put.X);
    Request->dstY = static_cast<INT16>(Put.Y);
    Request->depth = static_cast<CARD8>(Put.Depth);
    Request->format = ZPixmap;
    Request->sendEvent = xFalse;    // the request numbers of later events say when it is done
    Request->shmseg = static_cast<CARD32>(Segment);
    Request->offset = static_cast<CARD32>(Put.Offset);
    UnlockDisplay(dpy);
    SyncHandle();
}
