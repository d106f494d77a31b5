// The AT-SPI2 interfaces of every object, as sd-bus vtables on the object prefix. sd-bus checks
// each call's signature against the vtable before a handler runs; the handlers check the
// values (indices, offsets, coordinate types) and refuse what is out of range.
#include <cmath>
#include <cstring>
#include <string>

#include "platform/accessibility/atspi/AtspiBackend.h"

namespace
{

TAtspiBackend* GBackend = nullptr;

// The AT-SPI role numbers (atspi-constants.h).
std::uint32_t AtspiRole(TAccRole Role)
{
    switch (Role)
    {
    case arApplication: return 75;
    case arFrame: return 23;
    case arPanel: return 39;
    case arLabel: return 29;
    case arImage: return 27;
    case arSpinButton: return 52;
    case arSlider: return 51;
    case arStatusBar: return 54;
    case arEdit: return 79;    // entry
    case arUnknown: break;
    }
    return 67;
}

const char* RoleName(TAccRole Role)
{
    switch (Role)
    {
    case arApplication: return "application";
    case arFrame: return "frame";
    case arPanel: return "panel";
    case arLabel: return "label";
    case arImage: return "image";
    case arSpinButton: return "spin button";
    case arSlider: return "slider";
    case arStatusBar: return "status bar";
    case arEdit: return "entry";
    case arUnknown: break;
    }
    return "unknown";
}

// The two words of an AT-SPI state set.
void AtspiStates(TAccStates States, std::uint32_t Words[2])
{
    const std::pair<TAccState, int> Map[] = {
        {asActive, 1},     {asEditable, 7},   {asEnabled, 8},     {asFocusable, 11},       {asFocused, 12},
        {asHorizontal, 14}, {asSensitive, 24}, {asShowing, 25},    {asSingleLine, 26},      {asVertical, 29},
        {asVisible, 30},   {asSelectableText, 38}, {asReadOnly, 43},
    };
    Words[0] = Words[1] = 0;
    for (const auto& [Bit, Number] : Map)
        if (States & Bit)
            Words[Number / 32] |= 1u << (Number % 32);
}

int Refuse(sd_bus_error* Error, const char* Why)
{
    return sd_bus_error_set(Error, SD_BUS_ERROR_INVALID_ARGS, Why);
}

TAccessible& Object(void* Userdata)
{
    return *static_cast<TAccessible*>(Userdata);
}

// Coordinate types: 0 the screen, 1 the window, 2 the parent.
bool OriginFor(const TAccessible& Of, std::uint32_t CoordType, TPoint& Origin)
{
    Origin = {};
    if (CoordType == 0)
    {
        if (GBackend->Display())
            Origin = GBackend->Display()->ClientOrigin();
        return true;
    }
    if (CoordType == 1)
        return true;
    if (CoordType == 2)
    {
        if (const TAccessible* Parent = Of.AccParent(); Parent != nullptr && Parent != GBackend->Root())
        {
            const TRect P = Parent->AccBounds();
            Origin = {-P.Left, -P.Top};
        }
        return true;
    }
    return false;
}

// ---- Accessible

int FindAny(sd_bus*, const char* Path, const char*, void*, void** Found, sd_bus_error*)
{
    TAccessible* Target = GBackend->ObjectAt(Path);
    if (Target == nullptr)
        return 0;
    *Found = Target;
    return 1;
}

int GetName(sd_bus*, const char*, const char*, const char*, sd_bus_message* Reply, void* Userdata, sd_bus_error*)
{
    return sd_bus_message_append(Reply, "s", Utf8FromAnsi(Object(Userdata).AccName()).c_str());
}

int GetDescription(sd_bus*, const char*, const char*, const char*, sd_bus_message* Reply, void* Userdata, sd_bus_error*)
{
    return sd_bus_message_append(Reply, "s", Utf8FromAnsi(Object(Userdata).AccDescription()).c_str());
}

int GetParent(sd_bus*, const char*, const char*, const char*, sd_bus_message* Reply, void* Userdata, sd_bus_error*)
{
    return GBackend->AppendParentReference(Reply, Object(Userdata));
}

int GetChildCount(sd_bus*, const char*, const char*, const char*, sd_bus_message* Reply, void* Userdata, sd_bus_error*)
{
    return sd_bus_message_append(Reply, "i", Object(Userdata).AccChildCount());
}

int GetEmptyString(sd_bus*, const char*, const char*, const char*, sd_bus_message* Reply, void*, sd_bus_error*)
{
    return sd_bus_message_append(Reply, "s", "");
}

int GetChildAtIndex(sd_bus_message* Call, void* Userdata, sd_bus_error* Error)
{
    std::int32_t Index = 0;
    if (int R = sd_bus_message_read(Call, "i", &Index); R < 0)
        return R;
    const TAccessible& Self = Object(Userdata);
    if (Index < 0 || Index >= Self.AccChildCount())
        return Refuse(Error, "child index out of range");
    sd_bus_message* Reply = nullptr;
    int R = sd_bus_message_new_method_return(Call, &Reply);
    if (R >= 0)
        R = GBackend->AppendReference(Reply, Self.AccChild(Index));
    if (R >= 0)
        R = sd_bus_send(nullptr, Reply, nullptr);
    sd_bus_message_unref(Reply);
    return R;
}

int GetChildren(sd_bus_message* Call, void* Userdata, sd_bus_error*)
{
    const TAccessible& Self = Object(Userdata);
    sd_bus_message* Reply = nullptr;
    int R = sd_bus_message_new_method_return(Call, &Reply);
    if (R >= 0)
        R = sd_bus_message_open_container(Reply, 'a', "(so)");
    for (int I = 0; R >= 0 && I < Self.AccChildCount(); ++I)
        R = GBackend->AppendReference(Reply, Self.AccChild(I));
    if (R >= 0)
        R = sd_bus_message_close_container(Reply);
    if (R >= 0)
        R = sd_bus_send(nullptr, Reply, nullptr);
    sd_bus_message_unref(Reply);
    return R;
}

int GetIndexInParent(sd_bus_message* Call, void* Userdata, sd_bus_error*)
{
    const TAccessible& Self = Object(Userdata);
    // The root's index among the desktop's children is the registry's to know.
    return sd_bus_reply_method_return(Call, "i", &Self == GBackend->Root() ? -1 : AccIndexInParent(Self));
}

int GetRelationSet(sd_bus_message* Call, void* Userdata, sd_bus_error*)
{
    const TAccessible& Self = Object(Userdata);
    sd_bus_message* Reply = nullptr;
    int R = sd_bus_message_new_method_return(Call, &Reply);
    if (R >= 0)
        R = sd_bus_message_open_container(Reply, 'a', "(ua(so))");
    const std::pair<TAccRelation, std::uint32_t> Relations[] = {{arLabelFor, 1}, {arLabelledBy, 2}};
    for (const auto& [Relation, Number] : Relations)
    {
        const TAccessible* Target = Self.AccRelation(Relation);
        if (R < 0 || Target == nullptr)
            continue;
        R = sd_bus_message_open_container(Reply, 'r', "ua(so)");
        if (R >= 0)
            R = sd_bus_message_append(Reply, "u", Number);
        if (R >= 0)
            R = sd_bus_message_open_container(Reply, 'a', "(so)");
        if (R >= 0)
            R = GBackend->AppendReference(Reply, Target);
        if (R >= 0)
            R = sd_bus_message_close_container(Reply);
        if (R >= 0)
            R = sd_bus_message_close_container(Reply);
    }
    if (R >= 0)
        R = sd_bus_message_close_container(Reply);
    if (R >= 0)
        R = sd_bus_send(nullptr, Reply, nullptr);
    sd_bus_message_unref(Reply);
    return R;
}

int GetRole(sd_bus_message* Call, void* Userdata, sd_bus_error*)
{
    return sd_bus_reply_method_return(Call, "u", AtspiRole(Object(Userdata).AccRole()));
}

int GetRoleName(sd_bus_message* Call, void* Userdata, sd_bus_error*)
{
    return sd_bus_reply_method_return(Call, "s", RoleName(Object(Userdata).AccRole()));
}

int GetState(sd_bus_message* Call, void* Userdata, sd_bus_error*)
{
    std::uint32_t Words[2];
    AtspiStates(Object(Userdata).AccStates(), Words);
    sd_bus_message* Reply = nullptr;
    int R = sd_bus_message_new_method_return(Call, &Reply);
    if (R >= 0)
        R = sd_bus_message_append(Reply, "au", 2, Words[0], Words[1]);
    if (R >= 0)
        R = sd_bus_send(nullptr, Reply, nullptr);
    sd_bus_message_unref(Reply);
    return R;
}

int GetAttributes(sd_bus_message* Call, void* Userdata, sd_bus_error*)
{
    if (&Object(Userdata) == GBackend->Root())
        return sd_bus_reply_method_return(Call, "a{ss}", 1, "toolkit", Utf8FromAnsi(GBackend->Root()->AccToolkitName()).c_str());
    return sd_bus_reply_method_return(Call, "a{ss}", 0);
}

int GetApplication(sd_bus_message* Call, void*, sd_bus_error*)
{
    sd_bus_message* Reply = nullptr;
    int R = sd_bus_message_new_method_return(Call, &Reply);
    if (R >= 0)
        R = GBackend->AppendReference(Reply, GBackend->Root());
    if (R >= 0)
        R = sd_bus_send(nullptr, Reply, nullptr);
    sd_bus_message_unref(Reply);
    return R;
}

int AppendInterfaces(sd_bus_message* Message, const TAccessible& Self)
{
    int R = sd_bus_message_open_container(Message, 'a', "s");
    for (const char* Name : GBackend->InterfacesOf(Self))
        if (R >= 0)
            R = sd_bus_message_append(Message, "s", Name);
    if (R >= 0)
        R = sd_bus_message_close_container(Message);
    return R;
}

int GetInterfaces(sd_bus_message* Call, void* Userdata, sd_bus_error*)
{
    sd_bus_message* Reply = nullptr;
    int R = sd_bus_message_new_method_return(Call, &Reply);
    if (R >= 0)
        R = AppendInterfaces(Reply, Object(Userdata));
    if (R >= 0)
        R = sd_bus_send(nullptr, Reply, nullptr);
    sd_bus_message_unref(Reply);
    return R;
}

const sd_bus_vtable AccessibleTable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("Name", "s", GetName, 0, 0),
    SD_BUS_PROPERTY("Description", "s", GetDescription, 0, 0),
    SD_BUS_PROPERTY("Parent", "(so)", GetParent, 0, 0),
    SD_BUS_PROPERTY("ChildCount", "i", GetChildCount, 0, 0),
    SD_BUS_PROPERTY("Locale", "s", GetEmptyString, 0, 0),
    SD_BUS_PROPERTY("AccessibleId", "s", GetEmptyString, 0, 0),
    SD_BUS_METHOD("GetChildAtIndex", "i", "(so)", GetChildAtIndex, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetChildren", "", "a(so)", GetChildren, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetIndexInParent", "", "i", GetIndexInParent, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetRelationSet", "", "a(ua(so))", GetRelationSet, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetRole", "", "u", GetRole, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetRoleName", "", "s", GetRoleName, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetLocalizedRoleName", "", "s", GetRoleName, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetState", "", "au", GetState, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetAttributes", "", "a{ss}", GetAttributes, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetApplication", "", "(so)", GetApplication, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetInterfaces", "", "as", GetInterfaces, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END,
};

// ---- Application (the root only)

std::int32_t GApplicationId = 0;

int FindRoot(sd_bus*, const char* Path, const char*, void*, void** Found, sd_bus_error*)
{
    if (std::strcmp(Path, TAtspiBackend::RootPath) != 0)
        return 0;
    *Found = GBackend->Root();
    return 1;
}

int GetToolkitName(sd_bus*, const char*, const char*, const char*, sd_bus_message* Reply, void* Userdata, sd_bus_error*)
{
    return sd_bus_message_append(Reply, "s", Utf8FromAnsi(Object(Userdata).AccToolkitName()).c_str());
}

int GetToolkitVersion(sd_bus*, const char*, const char*, const char*, sd_bus_message* Reply, void* Userdata, sd_bus_error*)
{
    return sd_bus_message_append(Reply, "s", Utf8FromAnsi(Object(Userdata).AccToolkitVersion()).c_str());
}

int GetAtspiVersion(sd_bus*, const char*, const char*, const char*, sd_bus_message* Reply, void*, sd_bus_error*)
{
    return sd_bus_message_append(Reply, "s", "2.1");
}

int GetId(sd_bus*, const char*, const char*, const char*, sd_bus_message* Reply, void*, sd_bus_error*)
{
    return sd_bus_message_append(Reply, "i", GApplicationId);
}

int SetId(sd_bus*, const char*, const char*, const char*, sd_bus_message* Value, void*, sd_bus_error*)
{
    return sd_bus_message_read(Value, "i", &GApplicationId);
}

int GetLocale(sd_bus_message* Call, void*, sd_bus_error*)
{
    std::uint32_t Category = 0;
    if (int R = sd_bus_message_read(Call, "u", &Category); R < 0)
        return R;
    return sd_bus_reply_method_return(Call, "s", "");
}

int GetApplicationBusAddress(sd_bus_message* Call, void*, sd_bus_error*)
{
    // No peer-to-peer server: every call comes through the bus.
    return sd_bus_reply_method_return(Call, "s", "");
}

int IgnoreListener(sd_bus_message* Call, void*, sd_bus_error*)
{
    const char* Event = nullptr;
    if (int R = sd_bus_message_read(Call, "s", &Event); R < 0)
        return R;
    return sd_bus_reply_method_return(Call, "");
}

const sd_bus_vtable ApplicationTable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("ToolkitName", "s", GetToolkitName, 0, 0),
    SD_BUS_PROPERTY("Version", "s", GetToolkitVersion, 0, 0),
    SD_BUS_PROPERTY("AtspiVersion", "s", GetAtspiVersion, 0, 0),
    SD_BUS_WRITABLE_PROPERTY("Id", "i", GetId, SetId, 0, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetLocale", "u", "s", GetLocale, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetApplicationBusAddress", "", "s", GetApplicationBusAddress, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("RegisterEventListener", "s", "", IgnoreListener, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("DeregisterEventListener", "s", "", IgnoreListener, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END,
};

// ---- Component (every object but the root)

int FindComponent(sd_bus* Bus, const char* Path, const char* Interface, void* Userdata, void** Found, sd_bus_error* Error)
{
    if (FindAny(Bus, Path, Interface, Userdata, Found, Error) <= 0 || *Found == GBackend->Root())
        return 0;
    return 1;
}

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
    for (int I = Self.AccChildCount() - 1; I >= 0 && Depth < 64; --I)
    {
        TAccessible* Child = Self.AccChild(I);
        if (Child != nullptr && Child->AccBounds().Contains(Point))
        {
            TAccessible* Deeper = ObjectAtPoint(*Child, Point, Depth + 1);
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
    TAccessible* Found = Self.AccBounds().Contains(Point) ? ObjectAtPoint(Self, Point, 0) : nullptr;
    sd_bus_message* Reply = nullptr;
    int R = sd_bus_message_new_method_return(Call, &Reply);
    if (R >= 0)
        R = GBackend->AppendReference(Reply, Found);
    if (R >= 0)
        R = sd_bus_send(nullptr, Reply, nullptr);
    sd_bus_message_unref(Reply);
    return R;
}

int GetExtents(sd_bus_message* Call, void* Userdata, sd_bus_error* Error)
{
    std::uint32_t CoordType = 0;
    if (int R = sd_bus_message_read(Call, "u", &CoordType); R < 0)
        return R;
    TRect Rect;
    if (!Extents(Object(Userdata), CoordType, Rect))
        return Refuse(Error, "unknown coordinate type");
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
    return sd_bus_reply_method_return(Call, "ii", Rect.Left, Rect.Top);
}

int GetSize(sd_bus_message* Call, void* Userdata, sd_bus_error*)
{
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
    return sd_bus_reply_method_return(Call, "b", Object(Userdata).AccGrabFocus() ? 1 : 0);
}

int GetAlpha(sd_bus_message* Call, void*, sd_bus_error*)
{
    return sd_bus_reply_method_return(Call, "d", 1.0);
}

// The window's size and place are the user's and the window manager's.
int RefuseBool(sd_bus_message* Call, void*, sd_bus_error*)
{
    return sd_bus_reply_method_return(Call, "b", 0);
}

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

// ---- Text (read-only; offsets are characters, one byte each in Windows-1252)

int FindText(sd_bus* Bus, const char* Path, const char* Interface, void* Userdata, void** Found, sd_bus_error* Error)
{
    std::string Text;
    if (FindAny(Bus, Path, Interface, Userdata, Found, Error) <= 0 || !Object(*Found).AccGetText(Text))
        return 0;
    return 1;
}

std::string TextOf(void* Userdata)
{
    std::string Text;
    Object(Userdata).AccGetText(Text);
    return Text;
}

// Clamps an offset range to the text; End -1 means the end.
void Clamp(const std::string& Text, std::int32_t& Start, std::int32_t& End)
{
    const auto Length = static_cast<std::int32_t>(Text.size());
    if (End < 0 || End > Length)
        End = Length;
    Start = Start < 0 ? 0 : (Start > End ? End : Start);
}

bool IsWordCharacter(char C)
{
    return C != ' ' && C != '\t';
}

// The unit of a boundary (AT-SPI's text boundary types, or the granularities of
// GetStringAtOffset: 0 char, 1 word, 2 sentence, 3 line, 4 paragraph) around an offset.
void UnitAt(const std::string& Text, std::int32_t Offset, bool Character, bool Word, std::int32_t& Start, std::int32_t& End)
{
    const auto Length = static_cast<std::int32_t>(Text.size());
    if (Offset < 0 || Offset > Length)
    {
        Start = End = 0;
        return;
    }
    if (Character)
    {
        Start = Offset;
        End = Offset < Length ? Offset + 1 : Offset;
        return;
    }
    if (!Word)
    {
        Start = 0;
        End = Length;
        return;
    }
    Start = Offset;
    while (Start > 0 && IsWordCharacter(Text[static_cast<std::size_t>(Start - 1)]))
        --Start;
    End = Offset;
    while (End < Length && IsWordCharacter(Text[static_cast<std::size_t>(End)]))
        ++End;
    while (End < Length && !IsWordCharacter(Text[static_cast<std::size_t>(End)]))
        ++End;
}

int ReplyRange(sd_bus_message* Call, const std::string& Text, std::int32_t Start, std::int32_t End)
{
    const std::string Part = Utf8FromAnsi(Text.substr(static_cast<std::size_t>(Start), static_cast<std::size_t>(End - Start)));
    return sd_bus_reply_method_return(Call, "sii", Part.c_str(), Start, End);
}

int GetCharacterCount(sd_bus*, const char*, const char*, const char*, sd_bus_message* Reply, void* Userdata, sd_bus_error*)
{
    return sd_bus_message_append(Reply, "i", static_cast<std::int32_t>(TextOf(Userdata).size()));
}

int GetCaretOffset(sd_bus*, const char*, const char*, const char*, sd_bus_message* Reply, void*, sd_bus_error*)
{
    return sd_bus_message_append(Reply, "i", 0);
}

int GetText(sd_bus_message* Call, void* Userdata, sd_bus_error*)
{
    std::int32_t Start = 0, End = 0;
    if (int R = sd_bus_message_read(Call, "ii", &Start, &End); R < 0)
        return R;
    const std::string Text = TextOf(Userdata);
    Clamp(Text, Start, End);
    return sd_bus_reply_method_return(Call, "s", Utf8FromAnsi(Text.substr(static_cast<std::size_t>(Start), static_cast<std::size_t>(End - Start))).c_str());
}

int GetStringAtOffset(sd_bus_message* Call, void* Userdata, sd_bus_error*)
{
    std::int32_t Offset = 0;
    std::uint32_t Granularity = 0;
    if (int R = sd_bus_message_read(Call, "iu", &Offset, &Granularity); R < 0)
        return R;
    const std::string Text = TextOf(Userdata);
    std::int32_t Start = 0, End = 0;
    UnitAt(Text, Offset, Granularity == 0, Granularity == 1, Start, End);
    return ReplyRange(Call, Text, Start, End);
}

int GetTextAtOffset(sd_bus_message* Call, void* Userdata, sd_bus_error*)
{
    std::int32_t Offset = 0;
    std::uint32_t Boundary = 0;
    if (int R = sd_bus_message_read(Call, "iu", &Offset, &Boundary); R < 0)
        return R;
    const std::string Text = TextOf(Userdata);
    std::int32_t Start = 0, End = 0;
    UnitAt(Text, Offset, Boundary == 0, Boundary == 1 || Boundary == 2, Start, End);
    return ReplyRange(Call, Text, Start, End);
}

// Before and after: the character next to the offset; one line holds nothing else.
int GetTextNextTo(sd_bus_message* Call, void* Userdata, int Direction)
{
    std::int32_t Offset = 0;
    std::uint32_t Boundary = 0;
    if (int R = sd_bus_message_read(Call, "iu", &Offset, &Boundary); R < 0)
        return R;
    const std::string Text = TextOf(Userdata);
    const auto Length = static_cast<std::int32_t>(Text.size());
    std::int32_t Start = 0, End = 0;
    if (Boundary == 0 && Offset >= 0 && Offset <= Length)
    {
        const std::int32_t At = Direction < 0 ? Offset - 1 : Offset + 1;
        if (At >= 0 && At < Length)
        {
            Start = At;
            End = At + 1;
        }
    }
    return ReplyRange(Call, Text, Start, End);
}

int GetTextBeforeOffset(sd_bus_message* Call, void* Userdata, sd_bus_error*)
{
    return GetTextNextTo(Call, Userdata, -1);
}

int GetTextAfterOffset(sd_bus_message* Call, void* Userdata, sd_bus_error*)
{
    return GetTextNextTo(Call, Userdata, +1);
}

int GetCharacterAtOffset(sd_bus_message* Call, void* Userdata, sd_bus_error*)
{
    std::int32_t Offset = 0;
    if (int R = sd_bus_message_read(Call, "i", &Offset); R < 0)
        return R;
    const std::string Text = TextOf(Userdata);
    std::int32_t Character = 0;
    if (Offset >= 0 && Offset < static_cast<std::int32_t>(Text.size()))
    {
        // The code point of the one character.
        const std::string Utf8 = Utf8FromAnsi(Text.substr(static_cast<std::size_t>(Offset), 1));
        const auto* B = reinterpret_cast<const unsigned char*>(Utf8.data());
        if (Utf8.size() == 1)
            Character = B[0];
        else if (Utf8.size() == 2)
            Character = ((B[0] & 0x1F) << 6) | (B[1] & 0x3F);
        else
            Character = ((B[0] & 0x0F) << 12) | ((B[1] & 0x3F) << 6) | (B[2] & 0x3F);
    }
    return sd_bus_reply_method_return(Call, "i", Character);
}

int GetAttributeValue(sd_bus_message* Call, void*, sd_bus_error*)
{
    std::int32_t Offset = 0;
    const char* Name = nullptr;
    if (int R = sd_bus_message_read(Call, "is", &Offset, &Name); R < 0)
        return R;
    return sd_bus_reply_method_return(Call, "s", "");
}

int GetTextAttributes(sd_bus_message* Call, void* Userdata, sd_bus_error*)
{
    std::int32_t Offset = 0;
    if (int R = sd_bus_message_read(Call, "i", &Offset); R < 0)
        return R;
    return sd_bus_reply_method_return(Call, "a{ss}ii", 0, 0, static_cast<std::int32_t>(TextOf(Userdata).size()));
}

int GetAttributeRun(sd_bus_message* Call, void* Userdata, sd_bus_error*)
{
    std::int32_t Offset = 0;
    int IncludeDefaults = 0;
    if (int R = sd_bus_message_read(Call, "ib", &Offset, &IncludeDefaults); R < 0)
        return R;
    return sd_bus_reply_method_return(Call, "a{ss}ii", 0, 0, static_cast<std::int32_t>(TextOf(Userdata).size()));
}

int GetDefaultAttributes(sd_bus_message* Call, void*, sd_bus_error*)
{
    return sd_bus_reply_method_return(Call, "a{ss}", 0);
}

int GetCharacterExtents(sd_bus_message* Call, void* Userdata, sd_bus_error* Error)
{
    std::int32_t Offset = 0;
    std::uint32_t CoordType = 0;
    if (int R = sd_bus_message_read(Call, "iu", &Offset, &CoordType); R < 0)
        return R;
    TRect Rect;
    if (!Extents(Object(Userdata), CoordType, Rect))
        return Refuse(Error, "unknown coordinate type");
    // The whole object: the layer keeps no glyph positions for a screen reader.
    return sd_bus_reply_method_return(Call, "iiii", Rect.Left, Rect.Top, Rect.Width(), Rect.Height());
}

int GetRangeExtents(sd_bus_message* Call, void* Userdata, sd_bus_error* Error)
{
    std::int32_t Start = 0, End = 0;
    std::uint32_t CoordType = 0;
    if (int R = sd_bus_message_read(Call, "iiu", &Start, &End, &CoordType); R < 0)
        return R;
    TRect Rect;
    if (!Extents(Object(Userdata), CoordType, Rect))
        return Refuse(Error, "unknown coordinate type");
    return sd_bus_reply_method_return(Call, "iiii", Rect.Left, Rect.Top, Rect.Width(), Rect.Height());
}

int GetOffsetAtPoint(sd_bus_message* Call, void*, sd_bus_error*)
{
    std::int32_t X = 0, Y = 0;
    std::uint32_t CoordType = 0;
    if (int R = sd_bus_message_read(Call, "iiu", &X, &Y, &CoordType); R < 0)
        return R;
    return sd_bus_reply_method_return(Call, "i", -1);
}

int GetNSelections(sd_bus_message* Call, void*, sd_bus_error*)
{
    return sd_bus_reply_method_return(Call, "i", 0);
}

int GetSelection(sd_bus_message* Call, void*, sd_bus_error*)
{
    std::int32_t Index = 0;
    if (int R = sd_bus_message_read(Call, "i", &Index); R < 0)
        return R;
    return sd_bus_reply_method_return(Call, "ii", 0, 0);
}

int GetBoundedRanges(sd_bus_message* Call, void*, sd_bus_error*)
{
    return sd_bus_reply_method_return(Call, "a(iisv)", 0);
}

const sd_bus_vtable TextTable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("CharacterCount", "i", GetCharacterCount, 0, 0),
    SD_BUS_PROPERTY("CaretOffset", "i", GetCaretOffset, 0, 0),
    SD_BUS_METHOD("GetStringAtOffset", "iu", "sii", GetStringAtOffset, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetText", "ii", "s", GetText, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("SetCaretOffset", "i", "b", RefuseBool, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetTextBeforeOffset", "iu", "sii", GetTextBeforeOffset, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetTextAtOffset", "iu", "sii", GetTextAtOffset, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetTextAfterOffset", "iu", "sii", GetTextAfterOffset, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetCharacterAtOffset", "i", "i", GetCharacterAtOffset, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetAttributeValue", "is", "s", GetAttributeValue, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetAttributes", "i", "a{ss}ii", GetTextAttributes, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetDefaultAttributes", "", "a{ss}", GetDefaultAttributes, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetCharacterExtents", "iu", "iiii", GetCharacterExtents, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetOffsetAtPoint", "iiu", "i", GetOffsetAtPoint, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetNSelections", "", "i", GetNSelections, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetSelection", "i", "ii", GetSelection, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("AddSelection", "ii", "b", RefuseBool, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("RemoveSelection", "i", "b", RefuseBool, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("SetSelection", "iii", "b", RefuseBool, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetRangeExtents", "iiu", "iiii", GetRangeExtents, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetBoundedRanges", "iiiiuuu", "a(iisv)", GetBoundedRanges, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetAttributeRun", "ib", "a{ss}ii", GetAttributeRun, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetDefaultAttributeSet", "", "a{ss}", GetDefaultAttributes, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("ScrollSubstringTo", "iiu", "b", RefuseBool, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("ScrollSubstringToPoint", "iiuii", "b", RefuseBool, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END,
};

// ---- Value

int FindValue(sd_bus* Bus, const char* Path, const char* Interface, void* Userdata, void** Found, sd_bus_error* Error)
{
    TAccValue Value;
    if (FindAny(Bus, Path, Interface, Userdata, Found, Error) <= 0 || !Object(*Found).AccGetValue(Value))
        return 0;
    return 1;
}

TAccValue ValueOf(void* Userdata)
{
    TAccValue Value;
    Object(Userdata).AccGetValue(Value);
    return Value;
}

int GetMinimumValue(sd_bus*, const char*, const char*, const char*, sd_bus_message* Reply, void* Userdata, sd_bus_error*)
{
    return sd_bus_message_append(Reply, "d", ValueOf(Userdata).Minimum);
}

int GetMaximumValue(sd_bus*, const char*, const char*, const char*, sd_bus_message* Reply, void* Userdata, sd_bus_error*)
{
    return sd_bus_message_append(Reply, "d", ValueOf(Userdata).Maximum);
}

int GetMinimumIncrement(sd_bus*, const char*, const char*, const char*, sd_bus_message* Reply, void* Userdata, sd_bus_error*)
{
    return sd_bus_message_append(Reply, "d", ValueOf(Userdata).Step);
}

int GetCurrentValue(sd_bus*, const char*, const char*, const char*, sd_bus_message* Reply, void* Userdata, sd_bus_error*)
{
    return sd_bus_message_append(Reply, "d", ValueOf(Userdata).Current);
}

int SetCurrentValue(sd_bus*, const char*, const char*, const char*, sd_bus_message* Value, void* Userdata, sd_bus_error* Error)
{
    double Wanted = 0;
    if (int R = sd_bus_message_read(Value, "d", &Wanted); R < 0)
        return R;
    if (!std::isfinite(Wanted))
        return Refuse(Error, "not a number");
    if (!Object(Userdata).AccSetValue(Wanted))
        return sd_bus_error_set(Error, SD_BUS_ERROR_ACCESS_DENIED, "the value cannot be changed now");
    return 0;
}

int GetValueText(sd_bus*, const char*, const char*, const char*, sd_bus_message* Reply, void*, sd_bus_error*)
{
    return sd_bus_message_append(Reply, "s", "");
}

const sd_bus_vtable ValueTable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("MinimumValue", "d", GetMinimumValue, 0, 0),
    SD_BUS_PROPERTY("MaximumValue", "d", GetMaximumValue, 0, 0),
    SD_BUS_PROPERTY("MinimumIncrement", "d", GetMinimumIncrement, 0, 0),
    SD_BUS_WRITABLE_PROPERTY("CurrentValue", "d", GetCurrentValue, SetCurrentValue, 0, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_PROPERTY("Text", "s", GetValueText, 0, 0),
    SD_BUS_VTABLE_END,
};

// ---- Action

int FindAction(sd_bus* Bus, const char* Path, const char* Interface, void* Userdata, void** Found, sd_bus_error* Error)
{
    if (FindAny(Bus, Path, Interface, Userdata, Found, Error) <= 0 || Object(*Found).AccActionCount() <= 0)
        return 0;
    return 1;
}

int GetNActions(sd_bus*, const char*, const char*, const char*, sd_bus_message* Reply, void* Userdata, sd_bus_error*)
{
    return sd_bus_message_append(Reply, "i", Object(Userdata).AccActionCount());
}

int ReadActionIndex(sd_bus_message* Call, void* Userdata, sd_bus_error* Error, std::int32_t& Index)
{
    if (int R = sd_bus_message_read(Call, "i", &Index); R < 0)
        return R;
    if (Index < 0 || Index >= Object(Userdata).AccActionCount())
        return Refuse(Error, "action index out of range");
    return 0;
}

int GetActionName(sd_bus_message* Call, void* Userdata, sd_bus_error* Error)
{
    std::int32_t Index = 0;
    if (int R = ReadActionIndex(Call, Userdata, Error, Index); R < 0)
        return R;
    return sd_bus_reply_method_return(Call, "s", Utf8FromAnsi(Object(Userdata).AccActionName(Index)).c_str());
}

int GetKeyBinding(sd_bus_message* Call, void* Userdata, sd_bus_error* Error)
{
    std::int32_t Index = 0;
    if (int R = ReadActionIndex(Call, Userdata, Error, Index); R < 0)
        return R;
    return sd_bus_reply_method_return(Call, "s", "");
}

int GetActions(sd_bus_message* Call, void* Userdata, sd_bus_error*)
{
    const TAccessible& Self = Object(Userdata);
    sd_bus_message* Reply = nullptr;
    int R = sd_bus_message_new_method_return(Call, &Reply);
    if (R >= 0)
        R = sd_bus_message_open_container(Reply, 'a', "(sss)");
    for (int I = 0; R >= 0 && I < Self.AccActionCount(); ++I)
    {
        const std::string Name = Utf8FromAnsi(Self.AccActionName(I));
        R = sd_bus_message_append(Reply, "(sss)", Name.c_str(), Name.c_str(), "");
    }
    if (R >= 0)
        R = sd_bus_message_close_container(Reply);
    if (R >= 0)
        R = sd_bus_send(nullptr, Reply, nullptr);
    sd_bus_message_unref(Reply);
    return R;
}

int DoAction(sd_bus_message* Call, void* Userdata, sd_bus_error* Error)
{
    std::int32_t Index = 0;
    if (int R = ReadActionIndex(Call, Userdata, Error, Index); R < 0)
        return R;
    return sd_bus_reply_method_return(Call, "b", Object(Userdata).AccDoAction(Index) ? 1 : 0);
}

const sd_bus_vtable ActionTable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("NActions", "i", GetNActions, 0, 0),
    SD_BUS_METHOD("GetDescription", "i", "s", GetActionName, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetName", "i", "s", GetActionName, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetLocalizedName", "i", "s", GetActionName, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetKeyBinding", "i", "s", GetKeyBinding, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("GetActions", "", "a(sss)", GetActions, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("DoAction", "i", "b", DoAction, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END,
};

// ---- Cache: the whole tree in one answer

int AppendCacheItem(sd_bus_message* Reply, const TAccessible& Self)
{
    std::uint32_t Words[2];
    AtspiStates(Self.AccStates(), Words);
    int R = sd_bus_message_open_container(Reply, 'r', "(so)(so)(so)iiassusau");
    if (R >= 0)
        R = GBackend->AppendReference(Reply, &Self);
    if (R >= 0)
        R = GBackend->AppendReference(Reply, GBackend->Root());
    if (R >= 0)
        R = GBackend->AppendParentReference(Reply, Self);
    if (R >= 0)
        R = sd_bus_message_append(Reply, "ii", &Self == GBackend->Root() ? -1 : AccIndexInParent(Self), Self.AccChildCount());
    if (R >= 0)
        R = AppendInterfaces(Reply, Self);
    if (R >= 0)
        R = sd_bus_message_append(Reply, "sus", Utf8FromAnsi(Self.AccName()).c_str(), AtspiRole(Self.AccRole()),
                                  Utf8FromAnsi(Self.AccDescription()).c_str());
    if (R >= 0)
        R = sd_bus_message_append(Reply, "au", 2, Words[0], Words[1]);
    if (R >= 0)
        R = sd_bus_message_close_container(Reply);
    return R;
}

int AppendCacheTree(sd_bus_message* Reply, const TAccessible& Self, int Depth)
{
    int R = AppendCacheItem(Reply, Self);
    for (int I = 0; R >= 0 && Depth < 64 && I < Self.AccChildCount(); ++I)
        if (const TAccessible* Child = Self.AccChild(I))
            R = AppendCacheTree(Reply, *Child, Depth + 1);
    return R;
}

int GetItems(sd_bus_message* Call, void*, sd_bus_error*)
{
    sd_bus_message* Reply = nullptr;
    int R = sd_bus_message_new_method_return(Call, &Reply);
    if (R >= 0)
        R = sd_bus_message_open_container(Reply, 'a', "((so)(so)(so)iiassusau)");
    if (R >= 0)
        R = AppendCacheTree(Reply, *GBackend->Root(), 0);
    if (R >= 0)
        R = sd_bus_message_close_container(Reply);
    if (R >= 0)
        R = sd_bus_send(nullptr, Reply, nullptr);
    sd_bus_message_unref(Reply);
    return R;
}

const sd_bus_vtable CacheTable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("GetItems", "", "a((so)(so)(so)iiassusau)", GetItems, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_SIGNAL("AddAccessible", "((so)(so)(so)iiassusau)", 0),
    SD_BUS_SIGNAL("RemoveAccessible", "(so)", 0),
    SD_BUS_VTABLE_END,
};

}    // namespace

int AddAtspiObjects(sd_bus* Bus, TAtspiBackend& Backend, std::vector<sd_bus_slot*>& Slots)
{
    GBackend = &Backend;
    struct
    {
        const char* Interface;
        const sd_bus_vtable* Table;
        sd_bus_object_find_t Find;
    } const Interfaces[] = {
        {"org.a11y.atspi.Accessible", AccessibleTable, FindAny},
        {"org.a11y.atspi.Application", ApplicationTable, FindRoot},
        {"org.a11y.atspi.Component", ComponentTable, FindComponent},
        {"org.a11y.atspi.Text", TextTable, FindText},
        {"org.a11y.atspi.Value", ValueTable, FindValue},
        {"org.a11y.atspi.Action", ActionTable, FindAction},
    };
    for (const auto& I : Interfaces)
    {
        sd_bus_slot* Slot = nullptr;
        const int R = sd_bus_add_fallback_vtable(Bus, &Slot, TAtspiBackend::ObjectPrefix, I.Interface, I.Table, I.Find, nullptr);
        if (R < 0)
            return R;
        Slots.push_back(Slot);
    }
    sd_bus_slot* Slot = nullptr;
    const int R = sd_bus_add_object_vtable(Bus, &Slot, TAtspiBackend::CachePath, "org.a11y.atspi.Cache", CacheTable, nullptr);
    if (R < 0)
        return R;
    Slots.push_back(Slot);
    return 0;
}
