#include "platform/display/win32/Win32DisplayState.h"

#include "platform/win32/Text.h"

namespace
{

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

// The window procedure of one of the two windows: the state comes with WM_NCCREATE, and the
// messages of that window go to its handler.
template <HWND TWin32Display::TState::*Slot, LRESULT (TWin32Display::TState::*Handler)(UINT, WPARAM, LPARAM)>
LRESULT CALLBACK Procedure(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam)
{
    using TState = TWin32Display::TState;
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

}  // namespace

void TWin32Display::TState::RegisterWindowClasses()
{
    WNDCLASSEXW Class{};
    Class.cbSize = sizeof(Class);
    Class.style = CS_DBLCLKS;
    Class.lpfnWndProc = &Procedure<&TState::Window, &TState::Handle>;
    Class.hInstance = Instance;
    Class.hIcon = static_cast<HICON>(LoadImageW(Instance, L"MAINICON", IMAGE_ICON, GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), 0));
    Class.hIconSm = static_cast<HICON>(LoadImageW(Instance, L"MAINICON", IMAGE_ICON, GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
    Class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    Class.lpszClassName = MainWindowClassName;
    if (RegisterClassExW(&Class) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        throw EWin32DisplayError("cannot register the window class");
    Class.style = 0;
    Class.lpfnWndProc = &Procedure<&TState::AppWindow, &TState::HandleApplication>;
    Class.lpszClassName = ApplicationClassName;
    if (RegisterClassExW(&Class) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        throw EWin32DisplayError("cannot register the window class");
}

void TWin32Display::TState::UnregisterWindowClasses()
{
    UnregisterClassW(MainWindowClassName, Instance);
    UnregisterClassW(ApplicationClassName, Instance);
}

void TWin32Display::TState::PushMouse(TEventKind Kind, TMouseButton Button, LPARAM Param, int Clicks)
{
    TInputEvent Event;
    Event.Kind = Kind;
    Event.Button = Button;
    Event.Position = PointOf(Param);
    Event.ClickCount = Clicks;
    Event.Shift = ShiftNow();
    Push(Event);
}

void TWin32Display::TState::ButtonDown(TMouseButton Button, LPARAM Param, int Clicks)
{
    // Held buttons keep the pointer's messages coming to us outside the window, as a grab.
    if (ButtonsDown++ == 0)
        SetCapture(Window);
    PushMouse(ekMouseDown, Button, Param, Clicks);
}

void TWin32Display::TState::ButtonUp(TMouseButton Button, LPARAM Param)
{
    if (ButtonsDown == 0)
        return;
    PushMouse(ekMouseUp, Button, Param, 1);
    if (--ButtonsDown == 0 && GetCapture() == Window)
        ReleaseCapture();
}

void TWin32Display::TState::KeyDown(WPARAM Key, LPARAM Param, const MSG& Message)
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

// Minimising the main window minimises the program: the taskbar button goes down and the
// main window is hidden with it, so nothing of it stays on the screen.
void TWin32Display::TState::MinimizeApplication()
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
void TWin32Display::TState::RestoreApplication()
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
HWND TWin32Display::TState::ActivationTarget() const
{
    if (Window == nullptr || AppMinimized || !IsWindowVisible(Window))
        return nullptr;
    if (IsWindowEnabled(Window))
        return Window;
    HWND Popup = GetLastActivePopup(Window);
    return Popup != Window && IsWindowVisible(Popup) && IsWindowEnabled(Popup) ? Popup : nullptr;
}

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
