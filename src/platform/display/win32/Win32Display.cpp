#include "platform/win32/Windows.h"

#include "platform/display/win32/Win32Display.h"

#include <mmsystem.h>

#include <algorithm>
#include <deque>

#include "platform/win32/Text.h"

namespace
{

constexpr wchar_t ClassName[] = L"TuvelkaWindow";
// The application window: it owns the main window and carries the program's one taskbar button.
constexpr wchar_t ApplicationClassName[] = L"TuvelkaApplication";

// Deadlines this close are kept to the millisecond; further ones do with the system's tick.
constexpr std::int64_t ShortDeadlineMs = 50;

TShiftState ShiftNow()
{
    TShiftState Shift = 0;
    if (GetKeyState(VK_SHIFT) < 0)
        Shift |= ssShift;
    if (GetKeyState(VK_CONTROL) < 0)
        Shift |= ssCtrl;
    if (GetKeyState(VK_MENU) < 0)
        Shift |= ssAlt;
    return Shift;
}

TPoint PointOf(LPARAM Param)
{
    // Signed: a captured pointer left of or above the window has negative coordinates.
    return {static_cast<short>(LOWORD(Param)), static_cast<short>(HIWORD(Param))};
}

// What a key press types, as on X11: printable Windows-1252 only, no control characters.
std::string TypedText(std::wstring_view Wide)
{
    std::string Text;
    for (const char C : WideToCp1252(Wide))
    {
        const auto Byte = static_cast<unsigned char>(C);
        if ((Byte >= 0x20 && Byte < 0x7F) || Byte >= 0xA0)
            Text += C;
    }
    return Text;
}

}  // namespace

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

    void PushMouse(TEventKind Kind, TMouseButton Button, LPARAM Param, int Clicks)
    {
        TInputEvent Event;
        Event.Kind = Kind;
        Event.Button = Button;
        Event.Position = PointOf(Param);
        Event.ClickCount = Clicks;
        Event.Shift = ShiftNow();
        Push(Event);
    }

    void ButtonDown(TMouseButton Button, LPARAM Param, int Clicks)
    {
        // Held buttons keep the pointer's messages coming to us outside the window, as a grab.
        if (ButtonsDown++ == 0)
            SetCapture(Window);
        PushMouse(ekMouseDown, Button, Param, Clicks);
    }

    void ButtonUp(TMouseButton Button, LPARAM Param)
    {
        if (ButtonsDown == 0)
            return;
        PushMouse(ekMouseUp, Button, Param, 1);
        if (--ButtonsDown == 0 && GetCapture() == Window)
            ReleaseCapture();
    }

    void KeyDown(WPARAM Key, LPARAM Param, const MSG& Message)
    {
        TInputEvent Event;
        Event.Kind = ekKeyDown;
        Event.Key = static_cast<std::uint16_t>(Key);
        Event.Repeat = (Param & (1 << 30)) != 0;
        Event.Shift = ShiftNow();
        // The characters the press types come as WM_CHAR right behind it once translated.
        TranslateMessage(&Message);
        std::wstring Typed;
        MSG Char;
        while (PeekMessageW(&Char, Window, WM_CHAR, WM_CHAR, PM_REMOVE))
            Typed += static_cast<wchar_t>(Char.wParam);
        Event.Text = TypedText(Typed);
        Push(Event);
    }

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
    void MinimizeApplication()
    {
        if (AppMinimized || AppWindow == nullptr)
            return;
        AppMinimized = true;
        if (!Minimized)
        {
            Minimized = true;
            PushKind(ekMinimized);
        }
        ::ShowWindow(Window, SW_HIDE);
        ::ShowWindow(AppWindow, SW_MINIMIZE);
    }

    // The taskbar button restored: the main window comes back as it was, and active.
    void RestoreApplication()
    {
        if (!AppMinimized)
            return;
        AppMinimized = false;
        ::ShowWindow(Window, IsIconic(Window) ? SW_RESTORE : SW_SHOW);
        SetForegroundWindow(Window);
        if (Minimized)
        {
            Minimized = false;
            PushKind(ekRestored);
        }
    }

    // The window activation should reach instead of the application window: the main window,
    // or the box it has open while it is disabled.
    HWND ActivationTarget() const
    {
        if (Window == nullptr || AppMinimized || !IsWindowVisible(Window))
            return nullptr;
        if (IsWindowEnabled(Window))
            return Window;
        HWND Popup = GetLastActivePopup(Window);
        return Popup != Window && IsWindowVisible(Popup) && IsWindowEnabled(Popup) ? Popup : nullptr;
    }

    void CreateApplicationWindow(const std::string& Title);

    // The window procedure of one of the two windows: the state comes with WM_NCCREATE, and the
    // messages of that window go to its handler.
    template <HWND TState::*Slot, LRESULT (TState::*Handler)(UINT, WPARAM, LPARAM)>
    static LRESULT CALLBACK Procedure(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam);
    LRESULT Handle(UINT Message, WPARAM WParam, LPARAM LParam);
    LRESULT HandleApplication(UINT Message, WPARAM WParam, LPARAM LParam);
};

void TWin32Display::TState::CreateApplicationWindow(const std::string& Title)
{
    // Visible but of zero size at the centre of the screen: only its taskbar button shows.
    const DWORD Style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_VISIBLE;
    const int X = GetSystemMetrics(SM_CXSCREEN) / 2;
    const int Y = GetSystemMetrics(SM_CYSCREEN) / 2;
    const std::wstring Text = Cp1252ToWide(Title);
    HWND Created = CreateWindowExW(0, ApplicationClassName, Text.c_str(), Style, X, Y, 0, 0, nullptr, nullptr, Instance, this);
    if (Created == nullptr)
        throw EWin32DisplayError("cannot create the window");
    AppWindow = Created;
    const auto BigIcon = reinterpret_cast<LPARAM>(
        LoadImageW(Instance, L"MAINICON", IMAGE_ICON, GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), LR_SHARED));
    if (BigIcon != 0)
        SendMessageW(AppWindow, WM_SETICON, ICON_BIG, BigIcon);
    // A window of no size has nothing to maximise or size.
    if (HMENU Menu = GetSystemMenu(AppWindow, FALSE))
    {
        DeleteMenu(Menu, SC_MAXIMIZE, MF_BYCOMMAND);
        DeleteMenu(Menu, SC_SIZE, MF_BYCOMMAND);
    }
}

template <HWND TWin32Display::TState::*Slot, LRESULT (TWin32Display::TState::*Handler)(UINT, WPARAM, LPARAM)>
LRESULT CALLBACK TWin32Display::TState::Procedure(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam)
{
    if (Message == WM_NCCREATE)
    {
        auto* Create = reinterpret_cast<CREATESTRUCTW*>(LParam);
        SetWindowLongPtrW(Window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(Create->lpCreateParams));
        static_cast<TState*>(Create->lpCreateParams)->*Slot = Window;
    }
    auto* State = reinterpret_cast<TState*>(GetWindowLongPtrW(Window, GWLP_USERDATA));
    if (State == nullptr || State->*Slot != Window)
        return DefWindowProcW(Window, Message, WParam, LParam);
    return (State->*Handler)(Message, WParam, LParam);
}

LRESULT TWin32Display::TState::HandleApplication(UINT Message, WPARAM WParam, LPARAM LParam)
{
    switch (Message)
    {
    case WM_SIZE:
        // Minimised or restored from the taskbar, however the taskbar asked.
        if (WParam == SIZE_MINIMIZED)
            MinimizeApplication();
        else if (!IsIconic(AppWindow))
            RestoreApplication();
        return 0;
    case WM_SETFOCUS:
        // Activating the application window activates the main window.
        if (HWND Target = ActivationTarget())
            SetFocus(Target);
        return 0;
    case WM_CLOSE:
        // Close on the taskbar button's menu closes the main form, as its own close button does.
        if (Window != nullptr)
            PushKind(ekClose);
        return 0;
    case WM_QUERYENDSESSION:
        return TRUE;
    case WM_ENDSESSION:
        if (WParam)
            PushKind(ekQuit);
        return 0;
    default:
        return DefWindowProcW(AppWindow, Message, WParam, LParam);
    }
}

LRESULT TWin32Display::TState::Handle(UINT Message, WPARAM WParam, LPARAM LParam)
{
    switch (Message)
    {
    case WM_PAINT:
    {
        PAINTSTRUCT Paint;
        BeginPaint(Window, &Paint);
        const RECT& R = Paint.rcPaint;
        if (R.right > R.left && R.bottom > R.top)
        {
            TInputEvent Event;
            Event.Kind = ekExpose;
            Event.Rect = TRect{static_cast<int>(R.left), static_cast<int>(R.top), static_cast<int>(R.right), static_cast<int>(R.bottom)};
            Push(Event);
        }
        EndPaint(Window, &Paint);
        return 0;
    }
    case WM_ERASEBKGND:
        // Every paint covers the whole area it was asked for: no flash of the class brush.
        return 1;
    case WM_MOUSEMOVE:
        PushMouse(ekMouseMove, mbLeft, LParam, 1);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        ButtonDown(mbLeft, LParam, Message == WM_LBUTTONDBLCLK ? 2 : 1);
        return 0;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
        ButtonDown(mbRight, LParam, Message == WM_RBUTTONDBLCLK ? 2 : 1);
        return 0;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
        ButtonDown(mbMiddle, LParam, Message == WM_MBUTTONDBLCLK ? 2 : 1);
        return 0;
    case WM_LBUTTONUP:
        ButtonUp(mbLeft, LParam);
        return 0;
    case WM_RBUTTONUP:
        ButtonUp(mbRight, LParam);
        return 0;
    case WM_MBUTTONUP:
        ButtonUp(mbMiddle, LParam);
        return 0;
    case WM_CAPTURECHANGED:
    case WM_CANCELMODE:
        // The system took the pointer away while a button was held: the control holding the
        // capture is told to cancel, so nothing stays pressed or goes on stepping.
        if (ButtonsDown > 0 && (Message == WM_CANCELMODE || reinterpret_cast<HWND>(LParam) != Window))
        {
            ButtonsDown = 0;
            TInputEvent Cancel;
            Cancel.Kind = ekCancelMode;
            Push(std::move(Cancel));
            if (Message == WM_CANCELMODE && GetCapture() == Window)
                ReleaseCapture();
        }
        return Message == WM_CANCELMODE ? DefWindowProcW(Window, Message, WParam, LParam) : 0;
    case WM_MOUSEWHEEL:
    {
        // The position comes in screen coordinates.
        POINT Where{static_cast<short>(LOWORD(LParam)), static_cast<short>(HIWORD(LParam))};
        ScreenToClient(Window, &Where);
        TInputEvent Event;
        Event.Kind = ekMouseWheel;
        Event.Position = {Where.x, Where.y};
        Event.WheelDelta = GET_WHEEL_DELTA_WPARAM(WParam) > 0 ? 1 : -1;
        Event.Shift = ShiftNow();
        Push(Event);
        return 0;
    }
    case WM_KEYUP:
    {
        TInputEvent Event;
        Event.Kind = ekKeyUp;
        Event.Key = static_cast<std::uint16_t>(WParam);
        Event.Shift = ShiftNow();
        Push(Event);
        return 0;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    {
        TInputEvent Event;
        Event.Kind = Message == WM_SETFOCUS ? ekFocusIn : ekFocusOut;
        Push(Event);
        return 0;
    }
    case WM_SYSCOMMAND:
        if ((WParam & 0xFFF0) == SC_MINIMIZE && AppWindow != nullptr)
        {
            MinimizeApplication();
            return 0;
        }
        return DefWindowProcW(Window, Message, WParam, LParam);
    case WM_SIZE:
        if (WParam == SIZE_MINIMIZED && AppWindow != nullptr)
            // Minimised by other means than the system command: the program goes down all the same.
            MinimizeApplication();
        else if (WParam == SIZE_MINIMIZED && !Minimized)
        {
            Minimized = true;
            PushKind(ekMinimized);
        }
        else if (WParam != SIZE_MINIMIZED && Minimized && !AppMinimized)
        {
            Minimized = false;
            PushKind(ekRestored);
        }
        return 0;
    case WM_CLOSE:
    {
        // The close button, Alt+F4 and the taskbar all end here; the form decides.
        TInputEvent Event;
        Event.Kind = ekClose;
        Push(Event);
        return 0;
    }
    case WM_QUERYENDSESSION:
        return TRUE;
    case WM_ENDSESSION:
        if (WParam)
        {
            TInputEvent Event;
            Event.Kind = ekQuit;
            Push(Event);
        }
        return 0;
    default:
        return DefWindowProcW(Window, Message, WParam, LParam);
    }
}

TWin32Display::TWin32Display() : FState(std::make_unique<TState>())
{
    QueryPerformanceFrequency(&FState->Frequency);
    HDC Screen = GetDC(nullptr);
    if (Screen != nullptr)
    {
        FState->PixelsPerInch = GetDeviceCaps(Screen, LOGPIXELSY);
        ReleaseDC(nullptr, Screen);
    }
    WNDCLASSEXW Class{};
    Class.cbSize = sizeof(Class);
    Class.style = CS_DBLCLKS;
    Class.lpfnWndProc = &TState::Procedure<&TState::Window, &TState::Handle>;
    Class.hInstance = FState->Instance;
    Class.hIcon = static_cast<HICON>(LoadImageW(FState->Instance, L"MAINICON", IMAGE_ICON, GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), 0));
    Class.hIconSm = static_cast<HICON>(LoadImageW(FState->Instance, L"MAINICON", IMAGE_ICON, GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
    Class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    Class.lpszClassName = ClassName;
    if (RegisterClassExW(&Class) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        throw EWin32DisplayError("cannot register the window class");
    Class.style = 0;
    Class.lpfnWndProc = &TState::Procedure<&TState::AppWindow, &TState::HandleApplication>;
    Class.lpszClassName = ApplicationClassName;
    if (RegisterClassExW(&Class) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        throw EWin32DisplayError("cannot register the window class");
}

TWin32Display::~TWin32Display()
{
    DestroyWindow();
    FState->SetFinePeriod(false);
    UnregisterClassW(ClassName, FState->Instance);
    UnregisterClassW(ApplicationClassName, FState->Instance);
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
    HWND Window = CreateWindowExW(ExStyle, ClassName, Caption.c_str(), Style, X, Y, Width, Height, S.AppWindow, nullptr, S.Instance, &S);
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
