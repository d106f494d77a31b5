// libFuzzer target: the glyph cache's reader on arbitrary bytes, read from a file as the program
// reads it: the index, every entry it names, and every glyph of an entry found. Then the writer
// adds an entry to that file, and the result must be accepted with the new entry's glyphs as
// rendered and every entry it kept unchanged.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "CacheFuzzSupport.h"
#include "platform/graphics/GlyphCache.h"

namespace
{

struct TNamedEntry
{
    TFaceKey Key;
    std::string FamilyName;
};

// Walks the index as far as it is well formed, for the keys to ask for. The seeds record the
// state of the face file and of FreeType on the machine that wrote them; so that they reach the
// glyph tables on any machine, a recorded state of a file that exists here is replaced with its
// state here. Every other byte is the fuzzer's.
class TIndexWalk
{
public:
    explicit TIndexWalk(std::string& Bytes) : FBytes(Bytes) {}

    std::vector<TNamedEntry> Walk()
    {
        std::vector<TNamedEntry> Entries;
        if (FBytes.size() < 32)
            return Entries;
        FAt = 16;
        const std::uint32_t Count = static_cast<std::uint32_t>(Number(4));
        FAt = 32;
        for (std::uint32_t I = 0; I < Count && I < TGlyphCache::MaxEntries && FOk; ++I)
        {
            TNamedEntry E;
            E.Key.FilePath = Text();
            E.Key.Index = static_cast<std::int32_t>(Number(4));
            E.Key.Height = static_cast<std::int32_t>(Number(4));
            E.Key.Embolden = Number(1) == 1;
            for (long& V : E.Key.Matrix)
                V = static_cast<long>(Number(8));
            LocalState(E.Key.FilePath);
            E.FamilyName = Text();
            FAt += 9 * 4;
            const std::string Renderer = Text();
            LocalState(Renderer);
            if (Number(1) == 1)
                Text();
            FAt += 16;
            if (FOk)
                Entries.push_back(std::move(E));
        }
        return Entries;
    }

private:
    bool Has(std::size_t Count) { return FOk = FOk && FAt <= FBytes.size() && Count <= FBytes.size() - FAt; }
    std::uint64_t Number(std::size_t Count)
    {
        std::uint64_t Value = 0;
        if (!Has(Count))
            return 0;
        for (std::size_t I = 0; I < Count; ++I)
            Value |= static_cast<std::uint64_t>(static_cast<unsigned char>(FBytes[FAt + I])) << (8 * I);
        FAt += Count;
        return Value;
    }
    std::string Text()
    {
        const std::uint64_t Length = Number(4);
        if (Length > TGlyphCache::MaxTextBytes || !Has(Length))
            return FOk = false, std::string();
        std::string Result = FBytes.substr(FAt, Length);
        FAt += Length;
        return Result;
    }
    void Put(std::uint64_t Value, std::size_t Count)
    {
        for (std::size_t I = 0; I < Count; ++I)
            FBytes[FAt++] = static_cast<char>(Value >> (8 * I));
    }
    void LocalState(const std::string& Path)
    {
        if (!Has(33))
            return;
        const TFileState State = StateOf(Path);
        if (Path.empty() || Path[0] != '/' || !State.Exists || State.Directory || FBytes[FAt] != 1)
        {
            FAt += 33;
            return;
        }
        Put(1, 1);
        Put(State.Inode, 8);
        Put(State.Size, 8);
        Put(static_cast<std::uint64_t>(State.ModifiedNs), 8);
        Put(static_cast<std::uint64_t>(State.ChangedNs), 8);
    }

    std::string& FBytes;
    std::size_t FAt = 0;
    bool FOk = true;
};

bool SameGlyph(const TGlyph& A, const TGlyph& B)
{
    return A.Width == B.Width && A.Height == B.Height && A.Left == B.Left && A.Top == B.Top && A.Advance == B.Advance &&
           A.Coverage == B.Coverage;
}

// Every glyph of a face found, each checked against the bounds the reader promises.
std::vector<TGlyph> AllGlyphs(const TCachedFace& Face)
{
    std::vector<TGlyph> Glyphs(256);
    for (int C = 0; C < 256; ++C)
    {
        TGlyph& G = Glyphs[static_cast<std::size_t>(C)];
        if (!Face.ReadGlyph(static_cast<unsigned char>(C), G))
            std::abort();    // the file is not cut short under us here
        if (G.Width < 0 || G.Height < 0 || G.Width > TGlyphCache::MaxGlyphSide || G.Height > TGlyphCache::MaxGlyphSide ||
            G.Coverage.size() != static_cast<std::size_t>(G.Width) * static_cast<std::size_t>(G.Height) ||
            G.Advance != Face.Advance(static_cast<unsigned char>(C)))
            std::abort();
    }
    return Glyphs;
}

TGlyph Rendered(unsigned char Character)
{
    TGlyph G;
    G.Width = G.Height = Character % 4;
    G.Left = Character % 3 - 1;
    G.Top = 5;
    G.Advance = 4;
    G.Coverage.assign(static_cast<std::size_t>(G.Width * G.Height), Character);
    return G;
}

}    // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetSeedEnvironment();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    static TMemoryFile Input;
    static const std::string Written = ScratchFolder() + "/glyphs-v1";
    static const auto MakeFile = [](const std::string& Name) {
        const std::string Path = ScratchFolder() + "/" + Name;
        if (!ReplaceFileAtomically(Path, [&](int Descriptor) { return WriteFully(Descriptor, Name); }))
            std::abort();
        return Path;
    };
    static const TLibraryIdentity Renderer{MakeFile("libfreetype.so.6"), StateOf(ScratchFolder() + "/libfreetype.so.6")};
    static const TGlyphCacheFace Added = [] {
        TGlyphCacheFace F;
        F.Key.FilePath = MakeFile("Face.ttf");
        F.Key.Height = -7;
        F.FaceState = StateOf(F.Key.FilePath);
        F.FamilyName = "Fuzz";
        F.Metrics = {6, 1, 7, 0, 3, 1, 2, 1};
        F.CharacterHeight = 7;
        return F;
    }();

    std::string Bytes(reinterpret_cast<const char*>(Data), Size);
    const std::vector<TNamedEntry> Named = TIndexWalk(Bytes).Walk();
    Input.Fill(Bytes);

    std::map<TFaceKey, std::vector<TGlyph>> Found;
    {
        TGlyphCache Cache;
        const bool Opened = Cache.Open(Input.Path());
        for (const TNamedEntry& E : Named)
            if (const auto Face = Cache.Find(E.Key, E.FamilyName))
            {
                if (!Opened || Face->Face().Key != E.Key || Face->Face().FamilyName != E.FamilyName)
                    std::abort();
                Found.emplace(E.Key, AllGlyphs(*Face));
            }
    }

    // The writer on top of this file: its output is accepted, the new entry comes back as
    // rendered, and what it kept of the old entries is what they held.
    if (!ReplaceFileAtomically(Written, [&](int Descriptor) { return WriteFully(Descriptor, Bytes); }))
        std::abort();
    if (!TGlyphCache::Save(Written, Added, Renderer, Rendered))
        std::abort();
    TGlyphCache After;
    if (!After.Open(Written))
        std::abort();
    const auto New = After.Find(Added.Key, Added.FamilyName);
    if (!New)
        std::abort();
    const std::vector<TGlyph> NewGlyphs = AllGlyphs(*New);
    for (int C = 0; C < 256; ++C)
        if (!SameGlyph(NewGlyphs[static_cast<std::size_t>(C)], Rendered(static_cast<unsigned char>(C))))
            std::abort();
    for (const auto& [Key, Glyphs] : Found)
    {
        if (Key == Added.Key)
            continue;
        for (const TNamedEntry& E : Named)
            if (E.Key == Key)
                if (const auto Kept = After.Find(Key, E.FamilyName))
                {
                    const std::vector<TGlyph> Again = AllGlyphs(*Kept);
                    for (std::size_t C = 0; C < 256; ++C)
                        if (!SameGlyph(Again[C], Glyphs[C]))
                            std::abort();
                }
    }
    return 0;
}
