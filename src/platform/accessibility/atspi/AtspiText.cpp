// The Text interface, read-only; offsets are characters, one byte each in Windows-1252.
#include "platform/accessibility/atspi/AtspiInterfaces.h"

namespace AtspiInterfaces
{

// Answers questions about an object's text from a copy fetched anew for each call. FindText gives
// the interface only to objects whose AccGetText succeeds, and it asks FindAny first because the
// object pointer is valid only after that. Handlers that return text bring the offsets into range
// through Clamp, UnitAt or their own checks, cut the Windows-1252 string and convert only the
// piece to UTF-8; converting first would shift the offsets. Attributes, caret and selections get
// fixed neutral answers, and TextTable ties each handler to its signature.
int FindText(sd_bus* Bus, const char* Path, const char* Interface, void* Userdata, void** Found, sd_bus_error* Error)
{
    std::string Text;
    if (FindAny(Bus, Path, Interface, Userdata, Found, Error) <= 0 || !Object(*Found).AccGetText(Text))
        return 0;
    return 1;
}

std::string TextOf(void* Userdata)
{
    // Each handler keeps its own copy, so the range checks and the cut that follows work on the
    // same string even if the control's text changes later.
    std::string Text;
    Object(Userdata).AccGetText(Text);
    return Text;
}

// Clamps an offset range to the text; End -1 means the end.
void Clamp(const std::string& Text, std::int32_t& Start, std::int32_t& End)
{
    const auto Length = static_cast<std::int32_t>(Text.size());
    // End is settled first because Start is then limited by it. For "hello", -1 and -1 become 0
    // and 5, while 9 and 3 become 3 and 3, an empty range. After this 0 <= Start <= End <= length
    // holds, which substr needs.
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
    // An offset equal to the length is accepted, as it is the position after the last character;
    // anything further out gives the empty range 0, 0.
    if (Offset < 0 || Offset > Length)
    {
        Start = End = 0;
        return;
    }
    if (Character)
    {
        Start = Offset;
        // At the very end there is no character left, so the range is empty.
        End = Offset < Length ? Offset + 1 : Offset;
        return;
    }
    // Sentence, line and paragraph all come down to the whole text, since the layer treats it as a
    // single line.
    if (!Word)
    {
        Start = 0;
        End = Length;
        return;
    }
    // Start walks back to the beginning of the word, looking at the character before it, so it can
    // stop at 0 without reading outside the string.
    Start = Offset;
    while (Start > 0 && IsWordCharacter(Text[static_cast<std::size_t>(Start - 1)]))
        --Start;
    End = Offset;
    while (End < Length && IsWordCharacter(Text[static_cast<std::size_t>(End)]))
        ++End;
    // The blanks after a word belong to it, so that successive words join without gaps. In "one
    // two", offset 1 gives 0 to 4, "one " with its blank, and offset 5 gives 4 to 7, "two".
    while (End < Length && !IsWordCharacter(Text[static_cast<std::size_t>(End)]))
        ++End;
}

int ReplyRange(sd_bus_message* Call, const std::string& Text, std::int32_t Start, std::int32_t End)
{
    // Needs 0 <= Start <= End <= length, which the callers' range code ensures; substr throws when
    // Start lies past the end. The offsets returned stay in characters although the text is sent
    // as UTF-8.
    const std::string Part = Utf8FromAnsi(Text.substr(static_cast<std::size_t>(Start), static_cast<std::size_t>(End - Start)));
    return sd_bus_reply_method_return(Call, "sii", Part.c_str(), Start, End);
}

int GetCharacterCount(sd_bus*, const char*, const char*, const char*, sd_bus_message* Reply, void* Userdata, sd_bus_error*)
{
    return sd_bus_message_append(Reply, "i", static_cast<std::int32_t>(TextOf(Userdata).size()));
}

int GetCaretOffset(sd_bus*, const char*, const char*, const char*, sd_bus_message* Reply, void*, sd_bus_error*)
{
    // A constant 0, independent of the object; the table answers SetCaretOffset with RefuseBool to
    // match.
    return sd_bus_message_append(Reply, "i", 0);
}

int GetText(sd_bus_message* Call, void* Userdata, sd_bus_error*)
{
    std::int32_t Start = 0, End = 0;
    // The arguments must be read in the order and types of the table's signature, here "ii"; a
    // failed read returns its negative status and sd-bus reports the error.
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
    // Granularity 0 picks the character and 1 the word; any other value, known or not, falls
    // through to the whole text.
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
    // Boundaries 1 and 2 both select the word, with the same range. GetStringAtOffset numbers its
    // units differently, which is why each handler makes its own translation before UnitAt.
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
    // Only the character boundary has a neighbour; every other one keeps the empty range 0, 0.
    // Checking Offset before the addition below also keeps Offset + 1 from overflowing.
    if (Boundary == 0 && Offset >= 0 && Offset <= Length)
    {
        // In "abc" at offset 1, before gives 0 to 1, "a", and after gives 2 to 3, "c". Before
        // offset 0 gives -1, which the next check turns into the empty range.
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
    // An offset outside the text, the end position included, is answered with 0 rather than an
    // error.
    if (Offset >= 0 && Offset < static_cast<std::int32_t>(Text.size()))
    {
        // The code point of the one character.
        const std::string Utf8 = Utf8FromAnsi(Text.substr(static_cast<std::size_t>(Offset), 1));
        // Unsigned bytes keep values from 0x80 up from turning negative before the shifts. The
        // length of the UTF-8 form selects the decoding: the euro sign, byte 0x80 in Windows-1252,
        // becomes E2 82 AC, and 0x2000 | 0x80 | 0x2C gives 0x20AC.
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
    // The arguments are read, but the answer is an empty string for each name and offset.
    return sd_bus_reply_method_return(Call, "s", "");
}

int GetTextAttributes(sd_bus_message* Call, void* Userdata, sd_bus_error*)
{
    std::int32_t Offset = 0;
    if (int R = sd_bus_message_read(Call, "i", &Offset); R < 0)
        return R;
    // An array count of 0 gives an empty dictionary, followed by the range it covers. For "hello"
    // the reply is no attributes, 0, 5: one run over the whole text, whatever the offset.
    return sd_bus_reply_method_return(Call, "a{ss}ii", 0, 0, static_cast<std::int32_t>(TextOf(Userdata).size()));
}

int GetAttributeRun(sd_bus_message* Call, void* Userdata, sd_bus_error*)
{
    std::int32_t Offset = 0;
    int IncludeDefaults = 0;
    if (int R = sd_bus_message_read(Call, "ib", &Offset, &IncludeDefaults); R < 0)
        return R;
    // Same single run as GetTextAttributes; IncludeDefaults makes no difference because there are
    // no default attributes to add. It is an int because sd-bus reads a D-Bus boolean into an int,
    // not a bool.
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
    // Extents returns false only for an unknown coordinate type, so the refusal can name that
    // cause.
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
    // The range does not narrow the result: each Start and End gets the object's full rectangle,
    // as in GetCharacterExtents.
    return sd_bus_reply_method_return(Call, "iiii", Rect.Left, Rect.Top, Rect.Width(), Rect.Height());
}

int GetOffsetAtPoint(sd_bus_message* Call, void*, sd_bus_error*)
{
    std::int32_t X = 0, Y = 0;
    std::uint32_t CoordType = 0;
    if (int R = sd_bus_message_read(Call, "iiu", &X, &Y, &CoordType); R < 0)
        return R;
    // With no glyph positions a point cannot be matched to a character, so -1 stands for none.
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
    // Consistent with GetNSelections reporting 0: each index yields the empty range 0, 0 instead
    // of an error.
    return sd_bus_reply_method_return(Call, "ii", 0, 0);
}

int GetBoundedRanges(sd_bus_message* Call, void*, sd_bus_error*)
{
    // An empty array, sent without reading the arguments.
    return sd_bus_reply_method_return(Call, "a(iisv)", 0);
}

// The signatures here must match what each handler reads and appends. The two properties use
// getters that append to a reply sd-bus has prepared, whereas the methods send their own. Requests
// to move the caret, change selections or scroll share RefuseBool, and GetDefaultAttributes serves
// two method names. The table must outlive the registration, because sd-bus keeps a pointer to it.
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

}    // namespace AtspiInterfaces
