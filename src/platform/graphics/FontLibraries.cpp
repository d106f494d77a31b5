/*
 * Loads fontconfig and FreeType with dlopen and fills a table of typed function pointers for each.
 * The first call to an accessor takes the lock, opens the library by its soname, looks up the
 * functions by name, and records which file on disk was mapped. Later calls return the same table.
 * A failed load or lookup throws before the table is stored, so the shared state keeps no
 * half-filled table.
 */
#include "platform/graphics/FontLibraries.h"

#include <dlfcn.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <type_traits>

namespace
{

// Lock guards the sonames and both table pointers; FreeTypeOpen is atomic so that it can be read
// without the lock.
struct TLoaderState
{
    std::mutex Lock;
    std::string FontconfigSoname = "libfontconfig.so.1";
    std::string FreeTypeSoname = "libfreetype.so.6";
    std::unique_ptr<TFontconfigLibrary> Fontconfig;
    std::unique_ptr<TFreeTypeLibrary> FreeType;
    std::atomic<bool> FreeTypeOpen{false};
};

TLoaderState& State()
{
    // Never deleted, so no destructor runs at exit and references to the tables stay valid even in
    // late static destructors.
    static TLoaderState* Instance = new TLoaderState;    // the libraries stay for the process
    return *Instance;
}

std::string LoaderError()
{
    // dlerror() clears the message as it returns it, so it is called once and its result kept; it
    // gives null when no error is pending.
    const char* Text = dlerror();
    return Text ? Text : "no reason given";
}

// Handles are never closed: faces and patterns from the library live as long as the process.
void* OpenLibrary(const std::string& Soname)
{
    // Drops any error left by an earlier call, so that LoaderError() reports this one.
    dlerror();
    // RTLD_NOW resolves the library's undefined functions here, so an unresolved one fails the
    // open instead of a later call.
    void* Handle = dlopen(Soname.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!Handle)
        throw std::runtime_error("cannot load " + Soname + " (" + LoaderError() + ")");
    return Handle;
}

template <class TFunction>
void Take(void* Handle, const std::string& Soname, const char* Name, TFunction& Function)
{
    dlerror();
    void* Address = dlsym(Handle, Name);
    if (!Address)
        throw std::runtime_error(Soname + " has no " + Name + " (" + LoaderError() + ")");
    // The cast itself checks nothing; the static_assert in TUVELKA_TAKE ties the field's type to
    // the declared function.
    Function = reinterpret_cast<TFunction>(Address);
}

// The field and the function it is taken from, named once, so a table entry cannot take one
// function under the name of another with the same signature.
#define TUVELKA_TAKE(Library, Field, Function)                                                      \
    static_assert(std::is_same_v<decltype(Library.Field), decltype(&Function)>);                    \
    Take(Handle, Soname, #Function, Library.Field)

// Where the dynamic loader found the library and that file's state now.
TLibraryIdentity IdentityOf(const void* Function)
{
    TLibraryIdentity Identity;
    Dl_info Info{};
    // dladdr() returns 0 on failure. The identity then stays at its defaults, and the library is
    // still usable.
    if (dladdr(Function, &Info) == 0 || !Info.dli_fname)
        return Identity;
    char Resolved[PATH_MAX];
    // Follows symbolic links, so the state describes the real file and not a soname link to it.
    if (!realpath(Info.dli_fname, Resolved))
        return Identity;
    Identity.Path = Resolved;
    Identity.State = StateOf(Identity.Path);
    return Identity;
}

TFontconfigLibrary OpenFontconfig(const std::string& Soname)
{
    void* Handle = OpenLibrary(Soname);
    TFontconfigLibrary L;
    TUVELKA_TAKE(L, Init, FcInit);
    TUVELKA_TAKE(L, PatternCreate, FcPatternCreate);
    TUVELKA_TAKE(L, PatternDestroy, FcPatternDestroy);
    TUVELKA_TAKE(L, PatternAddString, FcPatternAddString);
    TUVELKA_TAKE(L, PatternAddInteger, FcPatternAddInteger);
    TUVELKA_TAKE(L, PatternAddBool, FcPatternAddBool);
    TUVELKA_TAKE(L, PatternGetString, FcPatternGetString);
    TUVELKA_TAKE(L, PatternGetInteger, FcPatternGetInteger);
    TUVELKA_TAKE(L, PatternGetBool, FcPatternGetBool);
    TUVELKA_TAKE(L, PatternGetMatrix, FcPatternGetMatrix);
    TUVELKA_TAKE(L, ConfigSubstitute, FcConfigSubstitute);
    TUVELKA_TAKE(L, DefaultSubstitute, FcDefaultSubstitute);
    TUVELKA_TAKE(L, FontMatch, FcFontMatch);
    TUVELKA_TAKE(L, ConfigGetCurrent, FcConfigGetCurrent);
    TUVELKA_TAKE(L, ConfigGetConfigFiles, FcConfigGetConfigFiles);
    TUVELKA_TAKE(L, ConfigGetConfigDirs, FcConfigGetConfigDirs);
    TUVELKA_TAKE(L, ConfigGetFontDirs, FcConfigGetFontDirs);
    TUVELKA_TAKE(L, ConfigGetCacheDirs, FcConfigGetCacheDirs);
    TUVELKA_TAKE(L, StrListNext, FcStrListNext);
    TUVELKA_TAKE(L, StrListDone, FcStrListDone);
    L.Identity = IdentityOf(reinterpret_cast<const void*>(L.Init));
    return L;
}

TFreeTypeLibrary OpenFreeType(const std::string& Soname)
{
    void* Handle = OpenLibrary(Soname);
    TFreeTypeLibrary L;
    TUVELKA_TAKE(L, InitFreeType, FT_Init_FreeType);
    TUVELKA_TAKE(L, NewFace, FT_New_Face);
    TUVELKA_TAKE(L, DoneFace, FT_Done_Face);
    TUVELKA_TAKE(L, NewSize, FT_New_Size);
    TUVELKA_TAKE(L, DoneSize, FT_Done_Size);
    TUVELKA_TAKE(L, ActivateSize, FT_Activate_Size);
    TUVELKA_TAKE(L, RequestSize, FT_Request_Size);
    TUVELKA_TAKE(L, SetTransform, FT_Set_Transform);
    TUVELKA_TAKE(L, GetCharIndex, FT_Get_Char_Index);
    TUVELKA_TAKE(L, LoadGlyph, FT_Load_Glyph);
    TUVELKA_TAKE(L, RenderGlyph, FT_Render_Glyph);
    TUVELKA_TAKE(L, GlyphSlotEmbolden, FT_GlyphSlot_Embolden);
    TUVELKA_TAKE(L, GetSfntTable, FT_Get_Sfnt_Table);
    L.Identity = IdentityOf(reinterpret_cast<const void*>(L.InitFreeType));
    return L;
}

#undef TUVELKA_TAKE

}    // namespace

const TFontconfigLibrary& Fontconfig()
{
    TLoaderState& S = State();
    const std::lock_guard Guard(S.Lock);
    if (!S.Fontconfig)
    {
        // If opening throws, the pointer stays null, which is what lets the next call try again.
        S.Fontconfig = std::make_unique<TFontconfigLibrary>(OpenFontconfig(S.FontconfigSoname));
    }
    return *S.Fontconfig;
}

const TFreeTypeLibrary& FreeType()
{
    TLoaderState& S = State();
    const std::lock_guard Guard(S.Lock);
    if (!S.FreeType)
    {
        S.FreeType = std::make_unique<TFreeTypeLibrary>(OpenFreeType(S.FreeTypeSoname));
        // Set only once the table is stored, so a failed open leaves it false.
        S.FreeTypeOpen = true;
    }
    return *S.FreeType;
}

bool FreeTypeOpened()
{
    return State().FreeTypeOpen;
}

void SetFontLibrarySonames(const std::string& FontconfigSoname, const std::string& FreeTypeSoname)
{
    TLoaderState& S = State();
    const std::lock_guard Guard(S.Lock);
    // Read only when a table is first built: a library already open stays as it is.
    S.FontconfigSoname = FontconfigSoname;
    S.FreeTypeSoname = FreeTypeSoname;
}
