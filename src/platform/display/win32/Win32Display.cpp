#include "platform/display/win32/Win32DisplayState.h"

#include <algorithm>

#include "platform/win32/Text.h"

namespace
{

// Deadlines this close are kept to the millisecond; further ones do with the system's tick.
constexpr std::int64_t ShortDeadlineMs = 50;

}  // namespace

TWin32Display::TWin32Display() : FState(std::make_unique<TState>())
{
    QueryPerformanceFrequency(&FState->Frequency);
    HDC Screen = GetDC(nullptr);
    if (Screen != nullptr)
    {
        FState->PixelsPerInch = GetDeviceCaps(Screen, LOGPIXELSY);
        ReleaseDC(nullptr, Screen);
    }
    FState->RegisterWindowClasses();
}

TWin32Display::~TWin32Display()
{
    DestroyWindow();
    FState->SetFinePeriod(false);
    FState->UnregisterWindowClasses();
}

int TWin32Display::PixelsPerInch() const
{
    return FState->PixelsPerInch;
}

TSize TWin32Display::ScreenSize() const
{
    return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

void TWin32Display::CreateWindow(const TWindowParams& Params)
{
    TState& S = *FState;
    DestroyWindow();
    S.Params = Params;
    DWORD Style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
    if (Params.Minimizable)
        Style |= WS_MINIMIZEBOX;
    if (Params.Maximizable)
        Style |= WS_MAXIMIZEBOX;
    if (Params.Resizable)
        Style |= WS_THICKFRAME;
    const DWORD ExStyle = Params.StayOnTop ? WS_EX_TOPMOST : 0;
    RECT Outer{0, 0, Params.ClientWidth, Params.ClientHeight};
    AdjustWindowRectEx(&Outer, Style, FALSE, ExStyle);
    const int Width = Outer.right - Outer.left;
    const int Height = Outer.bottom - Outer.top;
    int X = Params.Position.X;
    int Y = Params.Position.Y;
    if (Params.CenterOnScreen)
    {
        RECT Work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &Work, 0);
        X = Work.left + (Work.right - Work.left - Width) / 2;
        Y = Work.top + (Work.bottom - Work.top - Height) / 2;
    }
    // The taskbar shows the application's title; a window without one shows its caption there.
    S.CreateApplicationWindow(Params.IconName.empty() ? Params.Caption : Params.IconName);
    const std::wstring Caption = Cp1252ToWide(Params.Caption);
    // Owned by the application window, so it has no taskbar button of its own.
    HWND Window = CreateWindowExW(ExStyle, MainWindowClassName, Caption.c_str(), Style, X, Y, Width, Height, S.AppWindow, nullptr, S.Instance, &S);
    if (Window == nullptr)
    {
        // No taskbar button is left behind without its window.
        DestroyWindow();
        throw EWin32DisplayError("cannot create the window");
    }
    S.Window = Window;
    // The window created no events of ours before it is shown.
    S.Queue.clear();
}

void TWin32Display::ShowWindow()
{
    TState& S = *FState;
    if (S.Window == nullptr)
        return;
    ::ShowWindow(S.Window, SW_SHOW);
    SetForegroundWindow(S.Window);
    S.Shown = true;
}

void TWin32Display::DestroyWindow()
{
    TState& S = *FState;
    if (S.Window != nullptr)
    {
        HWND Window = S.Window;
        S.Window = nullptr;
        ::DestroyWindow(Window);
    }
    if (S.AppWindow != nullptr)
    {
        HWND AppWindow = S.AppWindow;
        S.AppWindow = nullptr;
        ::DestroyWindow(AppWindow);
    }
    S.Minimized = S.AppMinimized = false;
    S.ReleaseBitmap();
    S.Queue.clear();
    S.ButtonsDown = 0;
}

TPixel* TWin32Display::DrawingMemory(int Width, int Height)
{
    TState& S = *FState;
    if (S.Window == nullptr || Width <= 0 || Height <= 0)
        return nullptr;
    if (S.Bits != nullptr && S.BitsWidth == Width && S.BitsHeight == Height)
    {
        // GDI may still be reading the last frame out of it.
        GdiFlush();
        return S.Bits;
    }
    S.ReleaseBitmap();
    BITMAPINFO Info{};
    Info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    Info.bmiHeader.biWidth = Width;
    Info.bmiHeader.biHeight = -Height;    // top-down, as the surface's rows
    Info.bmiHeader.biPlanes = 1;
    Info.bmiHeader.biBitCount = 32;
    Info.bmiHeader.biCompression = BI_RGB;
    void* Bits = nullptr;
    S.MemoryDC = CreateCompatibleDC(nullptr);
    S.Bitmap = S.MemoryDC != nullptr ? CreateDIBSection(S.MemoryDC, &Info, DIB_RGB_COLORS, &Bits, nullptr, 0) : nullptr;
    if (S.Bitmap == nullptr || Bits == nullptr)
    {
        S.ReleaseBitmap();
        return nullptr;
    }
    S.PreviousBitmap = SelectObject(S.MemoryDC, S.Bitmap);
    S.Bits = static_cast<TPixel*>(Bits);
    S.BitsWidth = Width;
    S.BitsHeight = Height;
    return S.Bits;
}

void TWin32Display::Present(const TSurface& Surface, const TRect& Rect)
{
    TState& S = *FState;
    if (S.Window == nullptr)
        return;
    const TRect Area = Rect.Intersect(Surface.Bounds());
    if (Area.IsEmpty())
        return;
    HDC Target = GetDC(S.Window);
    if (Target == nullptr)
        return;
    if (Surface.Data() == S.Bits && S.Bits != nullptr)
        BitBlt(Target, Area.Left, Area.Top, Area.Width(), Area.Height(), S.MemoryDC, Area.Left, Area.Top, SRCCOPY);
    else
    {
        // 0x00RRGGBB pixels are what a 32-bit DIB holds.
        BITMAPINFO Info{};
        Info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        Info.bmiHeader.biWidth = Surface.Width();
        Info.bmiHeader.biHeight = -Surface.Height();
        Info.bmiHeader.biPlanes = 1;
        Info.bmiHeader.biBitCount = 32;
        Info.bmiHeader.biCompression = BI_RGB;
        // Top-down: the first scan line given is the surface's row Area.Top.
        SetDIBitsToDevice(Target, Area.Left, Area.Top, static_cast<DWORD>(Area.Width()), static_cast<DWORD>(Area.Height()), Area.Left,
                          0, 0, static_cast<UINT>(Area.Height()), Surface.Row(Area.Top), &Info, DIB_RGB_COLORS);
    }
    ReleaseDC(S.Window, Target);
}

std::int64_t TWin32Display::NowMs() const
{
    LARGE_INTEGER Count{};
    QueryPerformanceCounter(&Count);
    return Count.QuadPart / (FState->Frequency.QuadPart / 1000);
}

bool TWin32Display::WaitEvent(TInputEvent& Event, std::int64_t DeadlineMs)
{
    TState& S = *FState;
    for (;;)
    {
        MSG Message;
        while (S.Queue.empty() && PeekMessageW(&Message, nullptr, 0, 0, PM_REMOVE))
        {
            if (Message.message == WM_QUIT)
            {
                TInputEvent Quit;
                Quit.Kind = ekQuit;
                S.Push(Quit);
                break;
            }
            // F10 without Alt comes as a system key, but the window reads it (Shift+F10 opens an
            // edit's menu); bit 29 is set while Alt is held.
            const bool PlainF10 = Message.message == WM_SYSKEYDOWN && Message.wParam == VK_F10 && (Message.lParam & (1 << 29)) == 0;
            if (Message.hwnd == S.Window && S.Window != nullptr && (Message.message == WM_KEYDOWN || PlainF10))
                S.KeyDown(Message.wParam, Message.lParam, Message);
            else
            {
                // WM_SYSKEYDOWN goes on to the system: Alt+F4 becomes WM_CLOSE, Alt+Space the menu.
                TranslateMessage(&Message);
                DispatchMessageW(&Message);
            }
        }
        if (!S.Queue.empty())
        {
            S.SetFinePeriod(false);
            Event = std::move(S.Queue.front());
            S.Queue.pop_front();
            return true;
        }
        DWORD Timeout = INFINITE;
        if (DeadlineMs >= 0)
        {
            const std::int64_t Left = DeadlineMs - NowMs();
            if (Left <= 0)
            {
                S.SetFinePeriod(false);
                return false;
            }
            // The system's tick is 15.6 ms unless asked for better, and only while a deadline
            // this near is pending.
            S.SetFinePeriod(Left <= ShortDeadlineMs);
            Timeout = static_cast<DWORD>(std::min<std::int64_t>(Left, 0x7FFFFFFF));
        }
        MsgWaitForMultipleObjectsEx(0, nullptr, Timeout, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
}

void TWin32Display::SetClipboardText(TClipboardKind Kind, const std::string& Text, std::uint32_t /*Time*/)
{
    // Windows has no primary selection; a selection made is just a selection.
    if (Kind != ckClipboard || FState->Window == nullptr)
        return;
    std::wstring Wide = Cp1252ToWide(Text);
    // The clipboard's text has CR LF line ends.
    std::wstring Lines;
    for (const wchar_t C : Wide)
    {
        if (C == L'\n' && (Lines.empty() || Lines.back() != L'\r'))
            Lines += L'\r';
        Lines += C;
    }
    const std::size_t Bytes = (Lines.size() + 1) * sizeof(wchar_t);
    HGLOBAL Memory = GlobalAlloc(GMEM_MOVEABLE, Bytes);
    if (Memory == nullptr)
        return;
    auto* Target = static_cast<wchar_t*>(GlobalLock(Memory));
    if (Target == nullptr)
    {
        GlobalFree(Memory);
        return;
    }
    std::copy(Lines.begin(), Lines.end(), Target);
    Target[Lines.size()] = L'\0';
    GlobalUnlock(Memory);
    if (!OpenClipboard(FState->Window))
    {
        GlobalFree(Memory);
        return;
    }
    EmptyClipboard();
    if (SetClipboardData(CF_UNICODETEXT, Memory) == nullptr)
        GlobalFree(Memory);
    CloseClipboard();
}

void TWin32Display::ClearSelection(std::uint32_t /*Time*/)
{
    // Nothing to give up: the primary selection is X11's.
}

void TWin32Display::ShowMessageBox(const std::string& Caption, const std::string& Text, TMessageBoxKind Kind)
{
    const std::wstring WideCaption = Cp1252ToWide(Caption);
    const std::wstring WideText = Cp1252ToWide(Text);
    MessageBoxW(FState->Window, WideText.c_str(), WideCaption.c_str(), MB_OK | (Kind == mbkError ? MB_ICONERROR : MB_ICONINFORMATION));
}
