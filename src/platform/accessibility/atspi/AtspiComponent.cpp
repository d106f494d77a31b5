// The Component interface of every object but the root: where an object lies and what lies at a
// point.
#include "platform/accessibility/atspi/AtspiInterfaces.h"

namespace AtspiInterfaces
{

// The root is turned away here, in step with InterfacesOf, which does not list Component for it.
int FindComponent(sd_bus* Bus, const char* Path, const char* Interface, void* Userdata, void** Found, sd_bus_error* Error)
{
    if (FindAny(Bus, Path, Interface, Userdata, Found, Error) <= 0 || *Found == GBackend->Root())
        return 0;
    return 1;
}

// Moves the object's bounds from window coordinates to those the caller asked for. With bounds
// 10,20 to 110,50 and an origin of 300,200 the result is 310,220 to 410,250. On false the
// coordinate type was not accepted and Rect is left as it was.
bool Extents(const TAccessible& Self, std::uint32_t CoordType, TRect& Rect)
{
    TPoint Origin;
    if (!OriginFor(Self, CoordType, Origin))
        return false;
    Rect = Self.AccBounds();
    Rect = {Rect.Left + Origin.X, Rect.Top + Origin.Y, Rect.Right + Origin.X, Rect.Bottom + Origin.Y};
    return true;
}

// The deepest object at a point of the window (later children lie above earlier ones).
TAccessible* ObjectAtPoint(TAccessible& Self, TPoint Point, int Depth)
{
    // Counts down, so where two children overlap the later one is met first. The search enters
    // only children whose bounds contain the point, so a grandchild that reaches outside its
    // parent is not found there.
    for (int I = Self.AccChildCount() - 1; I >= 0 && Depth < 64; --I)
    {
        TAccessible* Child = Self.AccChild(I);
        if (Child != nullptr && Child->AccBounds().Contains(Point))
        {
            TAccessible* Deeper = ObjectAtPoint(*Child, Point, Depth + 1);
            // The first child hit settles the answer: if nothing deeper contains the point it is
            // the child itself, and earlier siblings are not tried.
            return Deeper ? Deeper : Child;
        }
    }
    return nullptr;
}

int Contains(sd_bus_message* Call, void* Userdata, sd_bus_error* Error)
{
    std::int32_t X = 0, Y = 0;
    std::uint32_t CoordType = 0;
    if (int R = sd_bus_message_read(Call, "iiu", &X, &Y, &CoordType); R < 0)
        return R;
    TRect Rect;
    if (!Extents(Object(Userdata), CoordType, Rect))
        return Refuse(Error, "unknown coordinate type");
    // The rectangle has been moved into the caller's coordinates, so X and Y are compared as they
    // came.
    return sd_bus_reply_method_return(Call, "b", Rect.Contains({X, Y}) ? 1 : 0);
}

int GetAccessibleAtPoint(sd_bus_message* Call, void* Userdata, sd_bus_error* Error)
{
    std::int32_t X = 0, Y = 0;
    std::uint32_t CoordType = 0;
    if (int R = sd_bus_message_read(Call, "iiu", &X, &Y, &CoordType); R < 0)
        return R;
    TAccessible& Self = Object(Userdata);
    TPoint Origin;
    if (!OriginFor(Self, CoordType, Origin))
        return Refuse(Error, "unknown coordinate type");
    // Window coordinates of the point; a parent-relative point is relative to Self's parent.
    const TPoint Point{X - Origin.X, Y - Origin.Y};
    // Here the point is moved instead, the reverse of Extents: with an origin of 300,200 the point
    // 310,220 becomes 10,20, which suits AccBounds all the way down the tree. A point outside
    // Self, or one on none of its children, gives nullptr, sent as the null reference.
    TAccessible* Found = Self.AccBounds().Contains(Point) ? ObjectAtPoint(Self, Point, 0) : nullptr;
    return ReplyWith(Call, [&](sd_bus_message* Reply) { return GBackend->AppendReference(Reply, Found); });
}

int GetExtents(sd_bus_message* Call, void* Userdata, sd_bus_error* Error)
{
    std::uint32_t CoordType = 0;
    if (int R = sd_bus_message_read(Call, "u", &CoordType); R < 0)
        return R;
    TRect Rect;
    if (!Extents(Object(Userdata), CoordType, Rect))
        return Refuse(Error, "unknown coordinate type");
    // The reply carries width and height, not the right and bottom edges that TRect stores.
    return sd_bus_reply_method_return(Call, "(iiii)", Rect.Left, Rect.Top, Rect.Width(), Rect.Height());
}

int GetPosition(sd_bus_message* Call, void* Userdata, sd_bus_error* Error)
{
    std::uint32_t CoordType = 0;
    if (int R = sd_bus_message_read(Call, "u", &CoordType); R < 0)
        return R;
    TRect Rect;
    if (!Extents(Object(Userdata), CoordType, Rect))
        return Refuse(Error, "unknown coordinate type");
    // Two separate integers, unlike the struct GetExtents returns; clients decode by the
    // signature, so the two forms are not interchangeable.
    return sd_bus_reply_method_return(Call, "ii", Rect.Left, Rect.Top);
}

int GetSize(sd_bus_message* Call, void* Userdata, sd_bus_error*)
{
    // No coordinate type is needed, since moving a rectangle does not change its size.
    const TRect Rect = Object(Userdata).AccBounds();
    return sd_bus_reply_method_return(Call, "ii", Rect.Width(), Rect.Height());
}

int GetLayer(sd_bus_message* Call, void* Userdata, sd_bus_error*)
{
    // ATSPI_LAYER_WINDOW for a frame, ATSPI_LAYER_WIDGET for the rest.
    return sd_bus_reply_method_return(Call, "u", Object(Userdata).AccRole() == arFrame ? 7u : 3u);
}

int GetMdiZOrder(sd_bus_message* Call, void*, sd_bus_error*)
{
    return sd_bus_reply_method_return(Call, "n", static_cast<std::int16_t>(0));
}

int GrabFocus(sd_bus_message* Call, void* Userdata, sd_bus_error*)
{
    // The reply tells whether AccGrabFocus succeeded; a refusal is false, not an error.
    return sd_bus_reply_method_return(Call, "b", Object(Userdata).AccGrabFocus() ? 1 : 0);
}

int GetAlpha(sd_bus_message* Call, void*, sd_bus_error*)
{
    // The literal must stay a double: "d" takes eight bytes from the variable arguments, and an
    // integer 1 would be misread.
    return sd_bus_reply_method_return(Call, "d", 1.0);
}

// The window's size and place are the user's and the window manager's.
int RefuseBool(sd_bus_message* Call, void*, sd_bus_error*)
{
    // The arguments are not read, which lets one handler serve methods with different signatures,
    // the scrolling ones included.
    return sd_bus_reply_method_return(Call, "b", 0);
}

// sd-bus compares a call's signature with the one given here before it runs the handler, so each
// entry must agree with the types its handler reads.
const sd_bus_vtable ComponentTable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Contains", "iiu", "b", Contains, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetAccessibleAtPoint", "iiu", "(so)", GetAccessibleAtPoint, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetExtents", "u", "(iiii)", GetExtents, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetPosition", "u", "ii", GetPosition, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetSize", "", "ii", GetSize, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetLayer", "", "u", GetLayer, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetMDIZOrder", "", "n", GetMdiZOrder, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GrabFocus", "", "b", GrabFocus, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetAlpha", "", "d", GetAlpha, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("SetExtents", "iiiiu", "b", RefuseBool, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("SetPosition", "iiu", "b", RefuseBool, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("SetSize", "ii", "b", RefuseBool, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("ScrollTo", "u", "b", RefuseBool, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("ScrollToPoint", "uii", "b", RefuseBool, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END,
};

}    // namespace AtspiInterfaces
