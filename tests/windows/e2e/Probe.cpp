// What the end-to-end cases ask of the program from inside Wine, run in the same Wine server as
// the program: its top-level windows as a taskbar sees them, the system commands a taskbar sends,
// a message box's texts, and a program file's resource replaced as a resource editor would.
//   probe windows                         the program's top-level windows, one key=value a line
//   probe syscommand <main|app> <minimize|restore|close>
//   probe inspect <dll>                   the application window's system menu and big icon, read
//                                         inside the program by the dll (ProbeInspect.cpp)
//   probe activate-app                    activates the application window, from a window of the
//                                         probe's own; says which window is active before and after
//   probe box <caption>                   waits for a box of that caption; its caption and texts
//   probe set-resource <exe> <name> <file>  replaces the RCDATA resource in every language it has
// Exit codes: 0 done, 1 not found or refused, 2 wrong arguments.
#include <windows.h>

#include <psapi.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ProbeInspect.h"

namespace
{

constexpr wchar_t MainCaption[] = L"Painoindeksi";

std::string Narrow(const std::wstring& Wide)
{
    if (Wide.empty())
        return {};
    const int Size = WideCharToMultiByte(CP_UTF8, 0, Wide.data(), static_cast<int>(Wide.size()), nullptr, 0, nullptr, nullptr);
    std::string Text(static_cast<std::size_t>(Size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, Wide.data(), static_cast<int>(Wide.size()), Text.data(), Size, nullptr, nullptr);
    return Text;
}

std::wstring Widen(const char* Text)
{
    const int Size = MultiByteToWideChar(CP_UTF8, 0, Text, -1, nullptr, 0);
    std::wstring Wide(static_cast<std::size_t>(Size > 0 ? Size - 1 : 0), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, Text, -1, Wide.data(), Size);
    return Wide;
}

std::wstring TextOf(HWND Window)
{
    wchar_t Buffer[512] = {};
    // Through the message, so that it answers for windows of other processes too.
    SendMessageTimeoutW(Window, WM_GETTEXT, std::size(Buffer), reinterpret_cast<LPARAM>(Buffer), SMTO_ABORTIFHUNG, 2000, nullptr);
    return Buffer;
}

std::wstring ClassOf(HWND Window)
{
    wchar_t Buffer[256] = {};
    GetClassNameW(Window, Buffer, static_cast<int>(std::size(Buffer)));
    return Buffer;
}

struct TProgramWindows
{
    DWORD Process = 0;
    HWND Main = nullptr;
    std::vector<HWND> All;    // the process's top-level windows, hidden ones too
};

BOOL CALLBACK FindMain(HWND Window, LPARAM Param)
{
    auto& Found = *reinterpret_cast<TProgramWindows*>(Param);
    if (Found.Main == nullptr && TextOf(Window) == MainCaption)
    {
        Found.Main = Window;
        GetWindowThreadProcessId(Window, &Found.Process);
    }
    return TRUE;
}

BOOL CALLBACK CollectOfProcess(HWND Window, LPARAM Param)
{
    auto& Found = *reinterpret_cast<TProgramWindows*>(Param);
    DWORD Process = 0;
    GetWindowThreadProcessId(Window, &Process);
    // Wine's and the system's own helper windows (the input method's) are no window of the program's.
    if (Process == Found.Process && ClassOf(Window) != L"IME")
        Found.All.push_back(Window);
    return TRUE;
}

// Finds the program by its main window's caption, then every top-level window of its process.
bool FindProgram(TProgramWindows& Found)
{
    EnumWindows(&FindMain, reinterpret_cast<LPARAM>(&Found));
    if (Found.Main == nullptr)
    {
        std::fprintf(stderr, "probe: no window \"Painoindeksi\"\n");
        return false;
    }
    EnumWindows(&CollectOfProcess, reinterpret_cast<LPARAM>(&Found));
    return true;
}

// A taskbar shows a button for every visible top-level window that has no owner and is no tool
// window, and for every one that asks for a button.
bool HasButton(HWND Window)
{
    const LONG_PTR ExStyle = GetWindowLongPtrW(Window, GWL_EXSTYLE);
    if (!IsWindowVisible(Window))
        return false;
    if (ExStyle & WS_EX_APPWINDOW)
        return true;
    return GetWindow(Window, GW_OWNER) == nullptr && (ExStyle & WS_EX_TOOLWINDOW) == 0;
}

std::string StyleNames(LONG_PTR Style)
{
    std::string Names;
    const struct { LONG_PTR Bit; const char* Name; } Bits[] = {
        {WS_CAPTION, "caption"}, {WS_SYSMENU, "sysmenu"}, {WS_MINIMIZEBOX, "minimizebox"},
        {WS_MAXIMIZEBOX, "maximizebox"}, {WS_THICKFRAME, "thickframe"}, {WS_VISIBLE, "visible"},
        {WS_MINIMIZE, "minimized"}, {WS_DISABLED, "disabled"}};
    for (const auto& Bit : Bits)
        if ((Style & Bit.Bit) == Bit.Bit)
            Names += (Names.empty() ? "" : ",") + std::string(Bit.Name);
    return Names;
}

void Describe(const char* Key, HWND Window, const TProgramWindows& Found)
{
    RECT Rect{};
    GetWindowRect(Window, &Rect);
    HWND Owner = GetWindow(Window, GW_OWNER);
    std::printf("%s.text=%s\n", Key, Narrow(TextOf(Window)).c_str());
    std::printf("%s.visible=%d\n", Key, IsWindowVisible(Window) ? 1 : 0);
    std::printf("%s.iconic=%d\n", Key, IsIconic(Window) ? 1 : 0);
    std::printf("%s.enabled=%d\n", Key, IsWindowEnabled(Window) ? 1 : 0);
    std::printf("%s.rect=%ld,%ld,%ld,%ld\n", Key, Rect.left, Rect.top, Rect.right, Rect.bottom);
    std::printf("%s.style=%s\n", Key, StyleNames(GetWindowLongPtrW(Window, GWL_STYLE)).c_str());
    std::printf("%s.topmost=%d\n", Key, (GetWindowLongPtrW(Window, GWL_EXSTYLE) & WS_EX_TOPMOST) ? 1 : 0);
    std::printf("%s.owner=%s\n", Key, Owner == nullptr ? "none" : Owner == Found.Main ? "main" : HasButton(Owner) ? "button" : "other");
}

int Windows()
{
    TProgramWindows Found;
    if (!FindProgram(Found))
        return 1;
    int Buttons = 0;
    HWND Button = nullptr;
    for (HWND Window : Found.All)
        if (HasButton(Window))
        {
            ++Buttons;
            Button = Window;
        }
    std::printf("windows=%zu\n", Found.All.size());
    std::printf("buttons=%d\n", Buttons);
    if (Button != nullptr)
        Describe("button", Button, Found);
    Describe("main", Found.Main, Found);
    HWND Foreground = GetForegroundWindow();
    std::printf("foreground=%s\n", Foreground == Found.Main ? "main" : Foreground == Button && Button != nullptr ? "button" : "other");
    return 0;
}

// The application window: the one that owns the main window.
HWND ApplicationWindow(const TProgramWindows& Found)
{
    return GetWindow(Found.Main, GW_OWNER);
}

int SysCommand(const std::string& Target, const std::string& Command)
{
    TProgramWindows Found;
    if (!FindProgram(Found))
        return 1;
    HWND Window = Target == "main" ? Found.Main : Target == "app" ? ApplicationWindow(Found) : nullptr;
    const WPARAM Code = Command == "minimize" ? SC_MINIMIZE : Command == "restore" ? SC_RESTORE : Command == "close" ? SC_CLOSE : 0;
    if (Window == nullptr || Code == 0)
        return 2;
    // Posted, as the title bar's buttons and the taskbar's menu post theirs.
    return PostMessageW(Window, WM_SYSCOMMAND, Code, 0) ? 0 : 1;
}

// Runs Function(Argument) on a new thread of the program and returns the thread's exit code.
bool RunRemote(HANDLE Process, LPTHREAD_START_ROUTINE Function, void* Argument, DWORD& Code)
{
    HANDLE Thread = CreateRemoteThread(Process, nullptr, 0, Function, Argument, 0, nullptr);
    if (Thread == nullptr)
        return false;
    const bool Done = WaitForSingleObject(Thread, 10000) == WAIT_OBJECT_0 && GetExitCodeThread(Thread, &Code);
    CloseHandle(Thread);
    return Done;
}

HMODULE RemoteModule(HANDLE Process, const std::wstring& Path)
{
    HMODULE Modules[512];
    DWORD Bytes = 0;
    if (!EnumProcessModules(Process, Modules, sizeof(Modules), &Bytes))
        return nullptr;
    wchar_t Name[MAX_PATH];
    for (DWORD I = 0; I < Bytes / sizeof(HMODULE); ++I)
        if (GetModuleFileNameExW(Process, Modules[I], Name, MAX_PATH) > 0 && lstrcmpiW(Name, Path.c_str()) == 0)
            return Modules[I];
    return nullptr;
}

int Inspect(const char* Library)
{
    TProgramWindows Found;
    if (!FindProgram(Found))
        return 1;
    wchar_t Full[MAX_PATH];
    if (GetFullPathNameW(Widen(Library).c_str(), MAX_PATH, Full, nullptr) == 0)
        return 1;
    const std::wstring Path = Full;
    HMODULE Local = LoadLibraryW(Path.c_str());
    auto* LocalInspect = Local != nullptr ? reinterpret_cast<char*>(GetProcAddress(Local, "ProbeInspect")) : nullptr;
    HANDLE Process = OpenProcess(PROCESS_ALL_ACCESS, FALSE, Found.Process);
    if (LocalInspect == nullptr || Process == nullptr)
    {
        std::fprintf(stderr, "probe: cannot load %s or open the program\n", Library);
        return 1;
    }
    // The library's path in the program's memory, for LoadLibraryW there; kernel32 lies at the
    // same address in every process.
    const SIZE_T PathBytes = (Path.size() + 1) * sizeof(wchar_t);
    void* RemotePath = VirtualAllocEx(Process, nullptr, PathBytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    auto* LoadLibraryAt = reinterpret_cast<LPTHREAD_START_ROUTINE>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "LoadLibraryW")));
    auto* FreeLibraryAt = reinterpret_cast<LPTHREAD_START_ROUTINE>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "FreeLibrary")));
    DWORD Code = 0;
    int Result = 1;
    if (RemotePath != nullptr && WriteProcessMemory(Process, RemotePath, Path.c_str(), PathBytes, nullptr) &&
        RunRemote(Process, LoadLibraryAt, RemotePath, Code))
    {
        if (HMODULE Remote = RemoteModule(Process, Path))
        {
            auto* RemoteInspect = reinterpret_cast<LPTHREAD_START_ROUTINE>(reinterpret_cast<char*>(Remote) + (LocalInspect - reinterpret_cast<char*>(Local)));
            if (RunRemote(Process, RemoteInspect, nullptr, Code))
            {
                std::printf("app.found=%d\n", (Code & piFound) ? 1 : 0);
                std::string Menu;
                const struct { unsigned long Bit; const char* Name; } Commands[] = {
                    {piRestore, "restore"}, {piMove, "move"}, {piSize, "size"},
                    {piMinimize, "minimize"}, {piMaximize, "maximize"}, {piClose, "close"}};
                for (const auto& Command : Commands)
                    if (Code & Command.Bit)
                        Menu += (Menu.empty() ? "" : ",") + std::string(Command.Name);
                std::printf("app.sysmenu=%s\n", Menu.c_str());
                std::printf("app.bigicon=%d\n", (Code & piBigIcon) ? 1 : 0);
                Result = 0;
            }
            // Nothing of ours stays in the program.
            RunRemote(Process, FreeLibraryAt, Remote, Code);
        }
        else
            std::fprintf(stderr, "probe: the library did not load in the program\n");
    }
    else
        std::fprintf(stderr, "probe: cannot run in the program\n");
    if (RemotePath != nullptr)
        VirtualFreeEx(Process, RemotePath, 0, MEM_RELEASE);
    CloseHandle(Process);
    FreeLibrary(Local);
    return Result;
}

int ActivateApplication()
{
    TProgramWindows Found;
    if (!FindProgram(Found))
        return 1;
    HWND App = ApplicationWindow(Found);
    if (App == nullptr)
        return 1;
    // The probe's own window first takes the activation away, so that the main window being
    // active afterwards is the application window's doing.
    HWND Own = CreateWindowExW(WS_EX_TOOLWINDOW, L"Static", L"probe", WS_POPUP | WS_VISIBLE, 0, 0, 16, 16, nullptr, nullptr, nullptr, nullptr);
    SetForegroundWindow(Own);
    for (int I = 0; I < 40 && GetForegroundWindow() != Own; ++I)
    {
        MSG Message;
        while (PeekMessageW(&Message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&Message);
        Sleep(50);
    }
    std::printf("before=%s\n", GetForegroundWindow() == Own ? "probe" : GetForegroundWindow() == Found.Main ? "main" : "other");
    SetForegroundWindow(App);
    // Activation passes on to the main window; give the program a moment for it.
    HWND Foreground = nullptr;
    for (int I = 0; I < 40; ++I)
    {
        Foreground = GetForegroundWindow();
        if (Foreground == Found.Main)
            break;
        Sleep(50);
    }
    std::printf("foreground=%s\n", Foreground == Found.Main ? "main" : Foreground == App ? "app" : "other");
    DestroyWindow(Own);
    return 0;
}

struct TBoxSearch
{
    std::wstring Caption;
    HWND Box = nullptr;
    std::vector<std::wstring> Texts;
};

BOOL CALLBACK FindBox(HWND Window, LPARAM Param)
{
    auto& Search = *reinterpret_cast<TBoxSearch*>(Param);
    if (Search.Box == nullptr && IsWindowVisible(Window) && ClassOf(Window) == L"#32770" && TextOf(Window) == Search.Caption)
        Search.Box = Window;
    return TRUE;
}

BOOL CALLBACK CollectStatic(HWND Window, LPARAM Param)
{
    auto& Search = *reinterpret_cast<TBoxSearch*>(Param);
    if (ClassOf(Window) == L"Static")
    {
        const std::wstring Text = TextOf(Window);
        if (!Text.empty())
            Search.Texts.push_back(Text);
    }
    return TRUE;
}

int Box(const char* Caption)
{
    TBoxSearch Search;
    Search.Caption = Widen(Caption);
    for (int I = 0; I < 200 && Search.Box == nullptr; ++I)
    {
        EnumWindows(&FindBox, reinterpret_cast<LPARAM>(&Search));
        if (Search.Box == nullptr)
            Sleep(50);
    }
    if (Search.Box == nullptr)
    {
        std::fprintf(stderr, "probe: no box \"%s\"\n", Caption);
        return 1;
    }
    EnumChildWindows(Search.Box, &CollectStatic, reinterpret_cast<LPARAM>(&Search));
    std::printf("box.caption=%s\n", Narrow(TextOf(Search.Box)).c_str());
    for (const std::wstring& Text : Search.Texts)
        std::printf("box.text=%s\n", Narrow(Text).c_str());
    return 0;
}

struct TLanguages
{
    std::vector<WORD> Ids;
};

BOOL CALLBACK CollectLanguage(HMODULE, LPCWSTR, LPCWSTR, WORD Language, LONG_PTR Param)
{
    reinterpret_cast<TLanguages*>(Param)->Ids.push_back(Language);
    return TRUE;
}

int SetResource(const char* Program, const char* Name, const char* File)
{
    std::ifstream In(File, std::ios::binary);
    if (!In)
    {
        std::fprintf(stderr, "probe: cannot read %s\n", File);
        return 1;
    }
    std::vector<char> Bytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    const std::wstring Path = Widen(Program);
    const std::wstring ResourceName = Widen(Name);
    // Every language the resource has now, so that no stale one is left for the lookup to find.
    TLanguages Languages;
    if (HMODULE Module = LoadLibraryExW(Path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE))
    {
        EnumResourceLanguagesW(Module, MAKEINTRESOURCEW(10), ResourceName.c_str(), &CollectLanguage, reinterpret_cast<LONG_PTR>(&Languages));
        FreeLibrary(Module);
    }
    if (Languages.Ids.empty())
    {
        std::fprintf(stderr, "probe: %s has no RCDATA %s\n", Program, Name);
        return 1;
    }
    HANDLE Update = BeginUpdateResourceW(Path.c_str(), FALSE);
    if (Update == nullptr)
    {
        std::fprintf(stderr, "probe: cannot open %s for update (%lu)\n", Program, GetLastError());
        return 1;
    }
    bool Ok = true;
    for (const WORD Language : Languages.Ids)
        Ok = Ok && UpdateResourceW(Update, MAKEINTRESOURCEW(10), ResourceName.c_str(), Language, Bytes.data(), static_cast<DWORD>(Bytes.size()));
    if (!EndUpdateResourceW(Update, !Ok) || !Ok)
    {
        std::fprintf(stderr, "probe: cannot update %s (%lu)\n", Program, GetLastError());
        return 1;
    }
    std::printf("replaced=%zu\n", Languages.Ids.size());
    return 0;
}

}    // namespace

int main(int Count, char** Arguments)
{
    const std::string Command = Count > 1 ? Arguments[1] : "";
    int Code = 2;
    if (Command == "windows" && Count == 2)
        Code = Windows();
    else if (Command == "syscommand" && Count == 4)
        Code = SysCommand(Arguments[2], Arguments[3]);
    else if (Command == "inspect" && Count == 3)
        Code = Inspect(Arguments[2]);
    else if (Command == "activate-app" && Count == 2)
        Code = ActivateApplication();
    else if (Command == "box" && Count == 3)
        Code = Box(Arguments[2]);
    else if (Command == "set-resource" && Count == 5)
        Code = SetResource(Arguments[2], Arguments[3], Arguments[4]);
    else
        std::fprintf(stderr, "usage: probe windows | inspect <dll> | syscommand <main|app> <minimize|restore|close> | activate-app | box <caption> | set-resource <exe> <name> <file>\n");
    std::fflush(stdout);
    return Code;
}
