#pragma once
// The Win32 display's state, shared by the display's calls (Win32Display.cpp) and the windows'
// message handling (Win32WindowMessages.cpp). Internal to this folder: it brings windows.h.
#include "platform/win32/Windows.h"

#include <mmsystem.h>

#include <cstdint>
#include <deque>
#include <string>

#include "platform/display/win32/Win32Display.h"

// The main window's class, and the application window's: it owns the main window and carries
// the program's one taskbar button.
inline constexpr wchar_t MainWindowClassName[] = L"TuvelkaWindow";
inline constexpr wchar_t ApplicationClassName[] = L"TuvelkaApplication";

struct TWin32Display::TState
{
    HINSTANCE Instance = GetModuleHandleW(nullptr);
    HWND Window = nullptr;
    HWND AppWindow = nullptr;
    int PixelsPerInch = 96;
    LARGE_INTEGER Frequency{};
    std::deque<TInputEvent> Queue;
    int ButtonsDown = 0;
    bool Minimized = false;
    // Minimised as a whole: the application window iconic, the main window hidden.
    bool AppMinimized = false;
    bool Shown = false;
    bool Centered = false;
    TWindowParams Params;
    // The window's pixels: a DIB section selected into a memory DC.
    HDC MemoryDC = nullptr;
    HBITMAP Bitmap = nullptr;
    HGDIOBJ PreviousBitmap = nullptr;
    TPixel* Bits = nullptr;
    int BitsWidth = 0;
    int BitsHeight = 0;
    bool FinePeriod = false;

    std::uint32_t Time() const { return static_cast<std::uint32_t>(GetMessageTime()); }

    void Push(TInputEvent Event)
    {
        if (Event.Time == 0)
            Event.Time = Time();
        Queue.push_back(std::move(Event));
    }

    // The input messages as the seam's events (Win32WindowMessages.cpp).
    void PushMouse(TEventKind Kind, TMouseButton Button, LPARAM Param, int Clicks);
    void ButtonDown(TMouseButton Button, LPARAM Param, int Clicks);
    void ButtonUp(TMouseButton Button, LPARAM Param);
    void KeyDown(WPARAM Key, LPARAM Param, const MSG& Message);

    void ReleaseBitmap()
    {
        if (MemoryDC != nullptr)
        {
            SelectObject(MemoryDC, PreviousBitmap);
            DeleteDC(MemoryDC);
        }
        if (Bitmap != nullptr)
            DeleteObject(Bitmap);
        MemoryDC = nullptr;
        Bitmap = nullptr;
        Bits = nullptr;
        BitsWidth = BitsHeight = 0;
    }

    void SetFinePeriod(bool Fine)
    {
        if (Fine == FinePeriod)
            return;
        if (Fine)
            timeBeginPeriod(1);
        else
            timeEndPeriod(1);
        FinePeriod = Fine;
    }

    void PushKind(TEventKind Kind)
    {
        TInputEvent Event;
        Event.Kind = Kind;
        Push(Event);
    }

    // Minimising the main window minimises the program: the taskbar button goes down and the
    // main window is hidden with it, so nothing of it stays on the screen.
    void MinimizeApplication();

    // The taskbar button restored: the main window comes back as it was, and active.
    void RestoreApplication();

    // The window activation should reach instead of the application window: the main window,
    // or the box it has open while it is disabled.
    HWND ActivationTarget() const;

    void CreateApplicationWindow(const std::string& Title);

    // The classes of the two windows, their procedures routing each window's messages to its
    // handler below.
    void RegisterWindowClasses();
    void UnregisterWindowClasses();
    LRESULT Handle(UINT Message, WPARAM WParam, LPARAM LParam);
    LRESULT HandleApplication(UINT Message, WPARAM WParam, LPARAM LParam);
};
