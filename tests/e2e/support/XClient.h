#pragma once
// The test's own X client: finds windows by name and reads what a window manager or another
// client would see (properties, geometry, pixels, the focus, selections). Xlib stays in the
// .cpp; windows and atoms are plain numbers here.
//
// Close it before its server goes away: Xlib ends a process whose connection breaks.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct _XDisplay;

struct TWindowGeometry
{
    int X = 0;    // the client area's top-left corner on the root window
    int Y = 0;
    int Width = 0;
    int Height = 0;
};

struct TSelectionReply
{
    bool Refused = true;    // SelectionNotify came with property None
    std::string Type;       // the property's type
    int Format = 0;
    std::string Bytes;                // format 8
    std::vector<long> Longs;          // format 32
};

class TXClient
{
public:
    explicit TXClient(const std::string& DisplayName);
    ~TXClient();
    TXClient(const TXClient&) = delete;
    TXClient& operator=(const TXClient&) = delete;

    unsigned long Root() const;

    // A window whose _NET_WM_NAME or WM_NAME is Name (and, with Pid, whose _NET_WM_PID is Pid),
    // searched through the whole tree (frames included) until TimeoutMs; 0 if none appeared.
    unsigned long FindWindow(const std::string& Name, int TimeoutMs, long Pid = 0);
    bool WaitViewable(unsigned long Window, int TimeoutMs);
    bool Viewable(unsigned long Window);

    // A property as bytes (format 8) with its type, or as longs (format 32), or as atom names.
    std::optional<std::string> PropertyBytes(unsigned long Window, const std::string& Name,
                                             std::string* Type = nullptr);
    std::vector<long> PropertyLongs(unsigned long Window, const std::string& Name);
    std::vector<std::string> PropertyAtoms(unsigned long Window, const std::string& Name);
    std::string PropertyType(unsigned long Window, const std::string& Name);

    TWindowGeometry Geometry(unsigned long Window);
    // 0x00RRGGBB pixels, row by row.
    std::vector<std::uint32_t> Pixels(unsigned long Window, int X, int Y, int Width, int Height);
    std::uint32_t Pixel(unsigned long Window, int X, int Y);
    // The server's own pixel value, in the screen's format (a depth-16 or depth-30 one, say).
    std::uint32_t ServerPixel(unsigned long Window, int X, int Y);
    unsigned long FocusWindow();

    // Asks the owner of Selection for Target, as a requestor window of our own.
    TSelectionReply Convert(const std::string& Selection, const std::string& Target, int TimeoutMs = 2000);
    // A MULTIPLE request for these targets; the reply's Longs are the pairs as the owner left them.
    // Malformed sends an odd-length ATOM_PAIR list.
    TSelectionReply ConvertMultiple(const std::string& Selection, const std::vector<std::string>& Targets,
                                    bool Malformed = false, int TimeoutMs = 2000);
    // Sends the request and does not wait for the answer (the requestor may close right after).
    void RequestOnly(const std::string& Selection, const std::string& Target);
    // The bytes the owner wrote into one pair's property after a MULTIPLE.
    std::optional<std::string> RequestorBytes(const std::string& Property);

    // Sends _NET_WM_PING to Window as a WM does; true when the answer reached the root in time.
    bool Ping(unsigned long Window, int TimeoutMs = 2000);

    // Plays a clipboard manager: owns CLIPBOARD_MANAGER, and on SAVE_TARGETS fetches the
    // CLIPBOARD text (UTF8_STRING) before it answers. Returns the text saved, nullopt if no
    // request came in time.
    void BecomeClipboardManager();
    std::optional<std::string> AwaitSaveTargets(int TimeoutMs);

    unsigned long Atom(const std::string& Name);
    std::string AtomName(unsigned long Atom);

    // The current owner of a selection (0 if none), and taking it for our own requestor window:
    // a copy by another client then shows as a change of owner.
    unsigned long SelectionOwner(const std::string& Selection);
    void ClaimSelection(const std::string& Selection);
    bool OwnsSelection(const std::string& Selection);

    // The ancestor of Window that is a child of the root: the window manager's frame, or Window.
    unsigned long TopLevelOf(unsigned long Window);
    // Maps a plain top-level window of our own, filled with Rgb (0x00RRGGBB), with WM_NAME Name and
    // a user-specified position, so a window manager puts it where asked. Lives until the client closes.
    unsigned long CreateWindow(const std::string& Name, int X, int Y, int Width, int Height, std::uint32_t Rgb);

    // Requests no polite client makes, for the fault tests. Each is synchronous: when it returns,
    // the server has it.
    //
    // A window of our own, not mapped: a requestor, or with OverrideRedirect and Rgb a cover that
    // no window manager moves.
    unsigned long CreateBareWindow(int X = 0, int Y = 0, int Width = 1, int Height = 1, bool OverrideRedirect = false,
                                   std::uint32_t Rgb = 0);
    void MapRaised(unsigned long Window);
    // Active grabs on the root, as a window manager or a screenshot tool takes them; true when the
    // server granted it. Released by the Ungrab calls or when the client closes.
    bool GrabPointer();
    bool GrabKeyboard();
    void Ungrab();
    void DestroyWindow(unsigned long Window);
    // Any property on any of our windows, of any type: lists of longs (format 32) or bytes.
    void SetPropertyLongs(unsigned long Window, const std::string& Name, const std::string& Type,
                          const std::vector<long>& Longs);
    void SetPropertyBytes(unsigned long Window, const std::string& Name, const std::string& Type,
                          const std::string& Bytes);
    // Asks the owner of CLIPBOARD for Target into Property (an atom, 0 for None) of Requestor, at
    // time When (0 for CurrentTime). With Wait, the property the SelectionNotify names (0 when
    // refused); nullopt when no answer came, or without Wait.
    std::optional<unsigned long> RequestClipboard(unsigned long Requestor, unsigned long Target, unsigned long Property,
                                                  unsigned long When = 0, bool Wait = true);
    // WM_DELETE_WINDOW as a window manager sends it when the user closes the window.
    void SendDelete(unsigned long Window);

private:
    TSelectionReply WaitSelection(const std::string& Selection, const std::string& Target, unsigned long Property,
                                  int TimeoutMs);

    _XDisplay* FDisplay = nullptr;
    unsigned long FRequestor = 0;
    unsigned long FManager = 0;
};
