// Loaded into the running program by the probe (probe inspect): what only the program's own
// process can read under Wine, its application window's system menu and big icon. Menus and the
// icon a window was given are not answered across processes there.
#include <windows.h>

#include "ProbeInspect.h"

namespace
{

struct TFound
{
    HWND Main = nullptr;
};

BOOL CALLBACK FindMain(HWND Window, LPARAM Param)
{
    DWORD Process = 0;
    GetWindowThreadProcessId(Window, &Process);
    wchar_t Text[64] = {};
    if (Process == GetCurrentProcessId() && GetWindowTextW(Window, Text, 64) > 0 && lstrcmpW(Text, L"Painoindeksi") == 0)
    {
        reinterpret_cast<TFound*>(Param)->Main = Window;
        return FALSE;
    }
    return TRUE;
}

}    // namespace

// Runs on a thread of its own in the program: the answer is the thread's exit code.
extern "C" __declspec(dllexport) DWORD WINAPI ProbeInspect(void*)
{
    TFound Found;
    EnumWindows(&FindMain, reinterpret_cast<LPARAM>(&Found));
    HWND App = Found.Main != nullptr ? GetWindow(Found.Main, GW_OWNER) : nullptr;
    if (App == nullptr)
        return 0;
    DWORD Answer = piFound;
    if (HMENU Menu = GetSystemMenu(App, FALSE))
    {
        const struct { UINT Id; DWORD Bit; } Commands[] = {
            {SC_RESTORE, piRestore}, {SC_MOVE, piMove}, {SC_SIZE, piSize},
            {SC_MINIMIZE, piMinimize}, {SC_MAXIMIZE, piMaximize}, {SC_CLOSE, piClose}};
        for (int I = 0, Count = GetMenuItemCount(Menu); I < Count; ++I)
            for (const auto& Command : Commands)
                if (GetMenuItemID(Menu, I) == Command.Id)
                    Answer |= Command.Bit;
    }
    DWORD_PTR Icon = 0;
    SendMessageTimeoutW(App, WM_GETICON, ICON_BIG, 0, SMTO_ABORTIFHUNG, 2000, &Icon);
    ICONINFO Info{};
    if (Icon != 0 && GetIconInfo(reinterpret_cast<HICON>(Icon), &Info))
    {
        BITMAP Bitmap{};
        GetObjectW(Info.hbmColor != nullptr ? Info.hbmColor : Info.hbmMask, sizeof(Bitmap), &Bitmap);
        if (Bitmap.bmWidth == GetSystemMetrics(SM_CXICON))
            Answer |= piBigIcon;
        if (Info.hbmColor != nullptr)
            DeleteObject(Info.hbmColor);
        DeleteObject(Info.hbmMask);
    }
    return Answer;
}
