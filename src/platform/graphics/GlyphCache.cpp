#include "platform/graphics/GlyphCache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

// The file, every number little-endian, every text a u32 byte count and the bytes:
//
//   header  "tuvelka-glyphs 1" (16 bytes), u32 entry count, u32 index bytes, u64 file bytes
//   index   per entry: face path, i32 face index, i32 height, u8 embolden, i64 x 4 matrix,
//           face file state, family, i32 x 8 metrics (as TFontMetrics orders them),
//           i32 character height, FreeType's path, its state, u8 FREETYPE_PROPERTIES set,
//           [its value], u64 data offset, u64 data bytes
//   data    per entry, in index order and back to back up to the end of the file: i32 x 5 per
//           glyph (width, height, left, top, advance) for the bytes 0..255, then the coverage
//           of every glyph in the same order, width * height bytes each
//
// A state is u8 0 (missing), 1 (file) or 2 (folder), then u64 inode, u64 size, i64 mtime-ns,
// i64 ctime-ns. The offsets are redundant with the lengths on purpose: a reader checks that
// they agree instead of trusting either.

namespace
{

constexpr std::string_view Magic = "tuvelka-glyphs 1";
constexpr std::uint64_t HeaderBytes = 32;
constexpr std::uint64_t TableBytes = 256 * 5 * 4;
// A user-interface face at its usual sizes comes to 10-20 KiB; a display size is read glyph by glyph.
constexpr std::uint32_t PreloadedCoverageBytes = 32 << 10;

class TWriter
{
public:
    void U8(std::uint8_t Value) { FBytes += static_cast<char>(Value); }
    void U32(std::uint32_t Value)
    {
        for (int Shift = 0; Shift < 32; Shift += 8)
            U8(static_cast<std::uint8_t>(Value >> Shift));
    }
    void U64(std::uint64_t Value)
    {
        for (int Shift = 0; Shift < 64; Shift += 8)
            U8(static_cast<std::uint8_t>(Value >> Shift));
    }
    void I32(std::int32_t Value) { U32(static_cast<std::uint32_t>(Value)); }
    void I64(std::int64_t Value) { U64(static_cast<std::uint64_t>(Value)); }
    void Text(std::string_view Value)
    {
        U32(static_cast<std::uint32_t>(Value.size()));
        FBytes += Value;
    }
    void State(const TFileState& Value)
    {
        U8(!Value.Exists ? 0 : Value.Directory ? 2 : 1);
        U64(Value.Inode);
        U64(Value.Size);
        I64(Value.ModifiedNs);
        I64(Value.ChangedNs);
    }
    void Raw(std::string_view Bytes) { FBytes += Bytes; }
    const std::string& Bytes() const { return FBytes; }

private:
    std::string FBytes;
};

// Reads fields from a buffer; any read past its end sets the reader failed and yields zeros.
class TReader
{
public:
    explicit TReader(std::string_view Bytes) : FBytes(Bytes) {}
    bool Ok() const { return FOk; }
    bool AtEnd() const { return FAt == FBytes.size(); }

    std::uint8_t U8() { return static_cast<std::uint8_t>(Unsigned<1>()); }
    std::uint32_t U32() { return static_cast<std::uint32_t>(Unsigned<4>()); }
    std::uint64_t U64() { return Unsigned<8>(); }
    std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
    std::int64_t I64() { return static_cast<std::int64_t>(U64()); }
    std::string Text()
    {
        const std::uint32_t Length = U32();
        if (!FOk || Length > TGlyphCache::MaxTextBytes || Length > FBytes.size() - FAt)
        {
            FOk = false;
            return {};
        }
        std::string Result(FBytes.substr(FAt, Length));
        FAt += Length;
        return Result;
    }
    TFileState State()
    {
        const std::uint8_t Kind = U8();
        TFileState Result;
        Result.Exists = Kind != 0;
        Result.Directory = Kind == 2;
        Result.Inode = U64();
        Result.Size = U64();
        Result.ModifiedNs = I64();
        Result.ChangedNs = I64();
        if (Kind > 2)
            FOk = false;
        return Result;
    }

private:
    // One load of a fixed width: a face's table alone is 1280 fields.
    template <std::size_t Count>
    std::uint64_t Unsigned()
    {
        if (!FOk || Count > FBytes.size() - FAt)
        {
            FOk = false;
            return 0;
        }
        std::uint64_t Value = 0;
        if constexpr (std::endian::native == std::endian::little)
            std::memcpy(&Value, FBytes.data() + FAt, Count);
        else
            for (std::size_t I = 0; I < Count; ++I)
                Value |= static_cast<std::uint64_t>(static_cast<unsigned char>(FBytes[FAt + I])) << (8 * I);
        FAt += Count;
        return Value;
    }

    std::string_view FBytes;
    std::size_t FAt = 0;
    bool FOk = true;
};

bool ReadAt(int Descriptor, std::uint64_t Offset, void* Buffer, std::size_t Length)
{
    auto* Bytes = static_cast<unsigned char*>(Buffer);
    while (Length > 0)
    {
        const ssize_t Read = pread(Descriptor, Bytes, Length, static_cast<off_t>(Offset));
        if (Read < 0 && errno == EINTR)
            continue;
        if (Read <= 0)
            return false;
        Bytes += Read;
        Offset += static_cast<std::uint64_t>(Read);
        Length -= static_cast<std::size_t>(Read);
    }
    return true;
}

std::optional<std::string> ReadString(int Descriptor, std::uint64_t Offset, std::size_t Length)
{
    std::string Bytes(Length, '\0');
    if (!ReadAt(Descriptor, Offset, Bytes.data(), Length))
        return std::nullopt;
    return Bytes;
}

bool Within(long long Value, long long Bound)
{
    return Value >= -Bound && Value <= Bound;
}

// Absolute, and without a NUL byte, which would make stat() look at a shorter path.
bool IsAbsolute(const std::string& Path)
{
    return !Path.empty() && Path[0] == '/' && Path.find('\0') == std::string::npos;
}

// What both the writer and the reader require of a face, so that nothing written is refused.
bool ValidFace(const TGlyphCacheFace& F)
{
    const TFontMetrics& M = F.Metrics;
    constexpr int Bound = TGlyphCache::MaxPlacement;
    return IsAbsolute(F.Key.FilePath) && F.Key.FilePath.size() <= TGlyphCache::MaxTextBytes && F.Key.Index >= 0 && F.Key.Height != 0 &&
           F.FaceState.Exists && !F.FaceState.Directory && F.FamilyName.size() <= TGlyphCache::MaxTextBytes && F.CharacterHeight >= 1 &&
           F.CharacterHeight <= TGlyphCache::MaxCharacterHeight && M.Ascent >= 0 && M.Descent >= 0 && M.Ascent <= Bound && M.Descent <= Bound &&
           M.Height == M.Ascent + M.Descent && M.InternalLeading == M.Height - F.CharacterHeight && M.AverageCharWidth >= 0 &&
           M.AverageCharWidth <= Bound && Within(M.UnderlineOffset, Bound) && Within(M.StrikeOutRise, Bound) && M.LineThickness >= 1 &&
           M.LineThickness <= Bound;
}

bool ValidRenderer(const TLibraryIdentity& Renderer)
{
    return IsAbsolute(Renderer.Path) && Renderer.Path.size() <= TGlyphCache::MaxTextBytes && Renderer.State.Exists && !Renderer.State.Directory;
}

bool ValidBox(int Width, int Height, int Left, int Top, int Advance)
{
    constexpr int Side = TGlyphCache::MaxGlyphSide;
    constexpr int Bound = TGlyphCache::MaxPlacement;
    return Width >= 0 && Height >= 0 && Width <= Side && Height <= Side && (Width == 0) == (Height == 0) && Within(Left, Bound) &&
           Within(Top, Bound) && Within(Advance, Bound);
}

struct TCurrentProperties
{
    bool Has = false;
    std::string Value;
};

// FreeType reads this variable once it starts: hinting and filtering settings that change pixels.
TCurrentProperties CurrentProperties()
{
    const char* Value = std::getenv("FREETYPE_PROPERTIES");
    return Value ? TCurrentProperties{true, Value} : TCurrentProperties{};
}

void WriteEntry(TWriter& W, const TGlyphCache::TEntry& E)
{
    const TGlyphCacheFace& F = E.Face;
    W.Text(F.Key.FilePath);
    W.I32(F.Key.Index);
    W.I32(F.Key.Height);
    W.U8(F.Key.Embolden ? 1 : 0);
    for (const long V : F.Key.Matrix)
        W.I64(V);
    W.State(F.FaceState);
    W.Text(F.FamilyName);
    const TFontMetrics& M = F.Metrics;
    for (const int V : {M.Ascent, M.Descent, M.Height, M.InternalLeading, M.AverageCharWidth, M.UnderlineOffset, M.StrikeOutRise, M.LineThickness})
        W.I32(V);
    W.I32(F.CharacterHeight);
    W.Text(E.Renderer.Path);
    W.State(E.Renderer.State);
    W.U8(E.HasProperties ? 1 : 0);
    if (E.HasProperties)
        W.Text(E.Properties);
    W.U64(E.DataOffset);
    W.U64(E.DataLength);
}

std::optional<TGlyphCache::TEntry> ReadEntry(TReader& R)
{
    TGlyphCache::TEntry E;
    TGlyphCacheFace& F = E.Face;
    F.Key.FilePath = R.Text();
    F.Key.Index = R.I32();
    F.Key.Height = R.I32();
    const std::uint8_t Embolden = R.U8();
    F.Key.Embolden = Embolden == 1;
    for (long& V : F.Key.Matrix)
        V = R.I64();
    F.FaceState = R.State();
    F.FamilyName = R.Text();
    TFontMetrics& M = F.Metrics;
    for (int* V : {&M.Ascent, &M.Descent, &M.Height, &M.InternalLeading, &M.AverageCharWidth, &M.UnderlineOffset, &M.StrikeOutRise, &M.LineThickness})
        *V = R.I32();
    F.CharacterHeight = R.I32();
    E.Renderer.Path = R.Text();
    E.Renderer.State = R.State();
    const std::uint8_t HasProperties = R.U8();
    E.HasProperties = HasProperties == 1;
    if (E.HasProperties)
        E.Properties = R.Text();
    E.DataOffset = R.U64();
    E.DataLength = R.U64();
    if (!R.Ok() || Embolden > 1 || HasProperties > 1 || !ValidFace(F) || !ValidRenderer(E.Renderer) || E.DataLength < TableBytes ||
        E.DataLength > TGlyphCache::MaxEntryBytes)
        return std::nullopt;
    return E;
}

void CloseDescriptor(const int* Descriptor)
{
    close(*Descriptor);
    delete Descriptor;
}

struct TIndex
{
    std::shared_ptr<const int> Descriptor;
    std::vector<TGlyphCache::TEntry> Entries;
};

// The header and index of the file at Path, every entry's data range checked against the file.
std::optional<TIndex> ReadIndex(const std::string& Path)
{
    if (Path.empty())
        return std::nullopt;
    // Non-blocking so that a FIFO planted at the path cannot stall the start.
    const int Raw = open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (Raw < 0)
        return std::nullopt;
    TIndex Index;
    Index.Descriptor = std::shared_ptr<const int>(new int(Raw), CloseDescriptor);
    struct stat Info{};
    if (fstat(Raw, &Info) != 0 || !S_ISREG(Info.st_mode) || Info.st_size < static_cast<off_t>(HeaderBytes) ||
        static_cast<std::uint64_t>(Info.st_size) > TGlyphCache::MaxFileBytes)
        return std::nullopt;
    const auto FileBytes = static_cast<std::uint64_t>(Info.st_size);

    const std::optional<std::string> Header = ReadString(Raw, 0, HeaderBytes);
    if (!Header || std::string_view(*Header).substr(0, Magic.size()) != Magic)
        return std::nullopt;
    TReader H(std::string_view(*Header).substr(Magic.size()));
    const std::uint32_t Count = H.U32();
    const std::uint32_t IndexBytes = H.U32();
    const std::uint64_t RecordedBytes = H.U64();
    if (!H.Ok() || Count > TGlyphCache::MaxEntries || IndexBytes > TGlyphCache::MaxIndexBytes || RecordedBytes != FileBytes ||
        HeaderBytes + IndexBytes > FileBytes)
        return std::nullopt;

    const std::optional<std::string> IndexText = ReadString(Raw, HeaderBytes, IndexBytes);
    if (!IndexText)
        return std::nullopt;
    TReader R(*IndexText);
    std::uint64_t Next = HeaderBytes + IndexBytes;
    for (std::uint32_t I = 0; I < Count; ++I)
    {
        std::optional<TGlyphCache::TEntry> E = ReadEntry(R);
        // Back to back in index order: no gap, no overlap, nothing past the end.
        if (!E || E->DataOffset != Next || E->DataLength > FileBytes - Next)
            return std::nullopt;
        Next += E->DataLength;
        Index.Entries.push_back(std::move(*E));
    }
    if (!R.AtEnd() || Next != FileBytes)
        return std::nullopt;
    return Index;
}

bool StillHolds(const TGlyphCache::TEntry& E)
{
    return StateOf(E.Face.Key.FilePath) == E.Face.FaceState && StateOf(E.Renderer.Path) == E.Renderer.State;
}

using TBoxes = std::array<TCachedFace::TBox, 256>;
static_assert(TGlyphCache::MaxGlyphSide <= INT16_MAX && TGlyphCache::MaxPlacement <= INT16_MAX, "a box's fields are 16 bits");

// The entry's glyph table, checked to describe exactly the coverage that follows it. Boxes, when
// given, receive it.
bool ReadBoxes(int Descriptor, const TGlyphCache::TEntry& E, TBoxes* Boxes)
{
    std::array<char, TableBytes> Table;
    if (!ReadAt(Descriptor, E.DataOffset, Table.data(), Table.size()))
        return false;
    TReader R(std::string_view(Table.data(), Table.size()));
    std::uint64_t Coverage = 0;
    for (std::size_t C = 0; C < 256; ++C)
    {
        int Box[5];
        for (int& V : Box)
            V = R.I32();
        if (!ValidBox(Box[0], Box[1], Box[2], Box[3], Box[4]))
            return false;
        if (Boxes)
            (*Boxes)[C] = {static_cast<std::int16_t>(Box[0]), static_cast<std::int16_t>(Box[1]), static_cast<std::int16_t>(Box[2]),
                           static_cast<std::int16_t>(Box[3]), static_cast<std::int16_t>(Box[4])};
        Coverage += static_cast<std::uint64_t>(Box[0]) * static_cast<std::uint64_t>(Box[1]);
    }
    return R.Ok() && TableBytes + Coverage == E.DataLength;
}

std::uint64_t IndexBytesOf(const std::vector<TGlyphCache::TEntry>& Entries)
{
    TWriter W;
    for (const TGlyphCache::TEntry& E : Entries)
        WriteEntry(W, E);
    return static_cast<std::uint64_t>(W.Bytes().size());
}

// A new entry's data, rendered glyph by glyph: the table first, the coverage after it.
struct TRenderedData
{
    TWriter Table;
    std::string Coverage;
};

std::optional<TRenderedData> RenderData(const std::function<TGlyph(unsigned char Character)>& Render)
{
    TRenderedData Data;
    for (int C = 0; C < 256; ++C)
    {
        const TGlyph G = Render(static_cast<unsigned char>(C));
        if (!ValidBox(G.Width, G.Height, G.Left, G.Top, G.Advance) ||
            G.Coverage.size() != static_cast<std::size_t>(G.Width) * static_cast<std::size_t>(G.Height) ||
            TableBytes + Data.Coverage.size() + G.Coverage.size() > TGlyphCache::MaxEntryBytes)
            return std::nullopt;
        for (const int V : {G.Width, G.Height, G.Left, G.Top, G.Advance})
            Data.Table.I32(V);
        Data.Coverage.append(G.Coverage.begin(), G.Coverage.end());
    }
    return Data;
}

// The entries a new file holds: the new one first, then the old file's entries that still hold
// and whose table is sound, as far as the bounds allow, with where their data is in the old file.
struct TKeptEntries
{
    std::vector<TGlyphCache::TEntry> Entries;
    std::vector<std::uint64_t> OldOffsets;    // of Entries[1...]
};

TKeptEntries KeepEntries(const TGlyphCache::TEntry& New, const TIndex& Old)
{
    TKeptEntries Kept{{New}, {}};
    std::uint64_t DataBytes = New.DataLength;
    for (const TGlyphCache::TEntry& E : Old.Entries)
    {
        if (Kept.Entries.size() >= TGlyphCache::MaxEntries)
            break;
        if (E.Face.Key == New.Face.Key || !StillHolds(E) || !ReadBoxes(*Old.Descriptor, E, nullptr))
            continue;
        Kept.Entries.push_back(E);
        const std::uint64_t IndexBytes = IndexBytesOf(Kept.Entries);
        if (IndexBytes > TGlyphCache::MaxIndexBytes || HeaderBytes + IndexBytes + DataBytes + E.DataLength > TGlyphCache::MaxFileBytes)
        {
            Kept.Entries.pop_back();
            continue;
        }
        Kept.OldOffsets.push_back(E.DataOffset);
        DataBytes += E.DataLength;
    }
    return Kept;
}

}    // namespace

bool TCachedFace::ReadGlyph(unsigned char Character, TGlyph& Glyph) const
{
    const TBox& Box = FBoxes[Character];
    std::vector<std::uint8_t> Coverage(static_cast<std::size_t>(Box.Width) * static_cast<std::size_t>(Box.Height));
    if (!FCoverage.empty())
        std::copy_n(FCoverage.begin() + FCoverageAt[Character], Coverage.size(), Coverage.begin());
    else if (!Coverage.empty() && !ReadAt(*FDescriptor, FCoverageOffset + FCoverageAt[Character], Coverage.data(), Coverage.size()))
        return false;
    Glyph.Width = Box.Width;
    Glyph.Height = Box.Height;
    Glyph.Left = Box.Left;
    Glyph.Top = Box.Top;
    Glyph.Advance = Box.Advance;
    Glyph.Coverage = std::move(Coverage);
    return true;
}

bool TGlyphCache::Open(const std::string& Path)
{
    FDescriptor.reset();
    FEntries.clear();
    std::optional<TIndex> Index = ReadIndex(Path);
    if (!Index)
        return false;
    FDescriptor = std::move(Index->Descriptor);
    FEntries = std::move(Index->Entries);
    return true;
}

std::shared_ptr<const TCachedFace> TGlyphCache::Find(const TFaceKey& Key, const std::string& FamilyName) const
{
    for (const TEntry& E : FEntries)
    {
        if (E.Face.Key != Key)
            continue;
        const TCurrentProperties Properties = CurrentProperties();
        if (E.Face.FamilyName != FamilyName || Properties.Has != E.HasProperties || Properties.Value != E.Properties || !StillHolds(E))
            return nullptr;
        auto Face = std::make_shared<TCachedFace>();
        if (!ReadBoxes(*FDescriptor, E, &Face->FBoxes))
            return nullptr;
        Face->FFace = E.Face;
        Face->FDescriptor = FDescriptor;
        Face->FCoverageOffset = E.DataOffset + TableBytes;
        std::uint32_t At = 0;
        for (std::size_t C = 0; C < 256; ++C)
        {
            Face->FCoverageAt[C] = At;
            At += static_cast<std::uint32_t>(Face->FBoxes[C].Width * Face->FBoxes[C].Height);
        }
        // ReadBoxes checked that the coverage fills the entry exactly, so At is its size.
        if (At > 0 && At <= PreloadedCoverageBytes)
        {
            Face->FCoverage.resize(At);
            if (!ReadAt(*FDescriptor, Face->FCoverageOffset, Face->FCoverage.data(), At))
                return nullptr;
        }
        return Face;
    }
    return nullptr;
}

bool TGlyphCache::Save(const std::string& Path, const TGlyphCacheFace& Face, const TLibraryIdentity& Renderer,
                       const std::function<TGlyph(unsigned char Character)>& Render)
{
    if (Path.empty() || !ValidFace(Face) || !ValidRenderer(Renderer))
        return false;
    const std::optional<TRenderedData> Data = RenderData(Render);
    if (!Data)
        return false;

    TEntry New;
    New.Face = Face;
    New.Renderer = Renderer;
    const TCurrentProperties Properties = CurrentProperties();
    New.HasProperties = Properties.Has;
    New.Properties = Properties.Value;
    New.DataLength = TableBytes + Data->Coverage.size();

    // The other entries of the file as it is now (another process may have written it since we
    // opened it).
    const std::optional<TIndex> Old = ReadIndex(Path);
    TKeptEntries Kept = Old ? KeepEntries(New, *Old) : TKeptEntries{{New}, {}};
    std::vector<TEntry>& Entries = Kept.Entries;
    if (IndexBytesOf(Entries) > MaxIndexBytes)
        return false;

    std::uint64_t Next = HeaderBytes + IndexBytesOf(Entries);
    for (TEntry& E : Entries)
    {
        E.DataOffset = Next;
        Next += E.DataLength;
    }
    TWriter Head;
    Head.Raw(Magic);
    Head.U32(static_cast<std::uint32_t>(Entries.size()));
    Head.U32(static_cast<std::uint32_t>(IndexBytesOf(Entries)));
    Head.U64(Next);
    for (const TEntry& E : Entries)
        WriteEntry(Head, E);

    return ReplaceFileAtomically(Path, [&](int Descriptor) {
        if (!WriteFully(Descriptor, Head.Bytes()) || !WriteFully(Descriptor, Data->Table.Bytes()) || !WriteFully(Descriptor, Data->Coverage))
            return false;
        // The kept entries' data is copied through a small buffer rather than read whole.
        std::string Buffer(64 << 10, '\0');
        for (std::size_t I = 1; I < Entries.size(); ++I)
            for (std::uint64_t Done = 0; Done < Entries[I].DataLength;)
            {
                const std::size_t Chunk = static_cast<std::size_t>(std::min<std::uint64_t>(Buffer.size(), Entries[I].DataLength - Done));
                if (!ReadAt(*Old->Descriptor, Kept.OldOffsets[I - 1] + Done, Buffer.data(), Chunk) ||
                    !WriteFully(Descriptor, std::string_view(Buffer.data(), Chunk)))
                    return false;
                Done += Chunk;
            }
        return true;
    });
}

std::string DefaultGlyphCachePath()
{
    const std::string Directory = FontCacheDirectory();
    return Directory.empty() ? std::string() : Directory + "/glyphs-v1";
}
