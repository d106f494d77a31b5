/*
 * Starts Xvfb and a window manager as child processes, and holds each constructor until the child
 * is ready or has run out of time, in which case it throws with the child's stderr. The server
 * reports its display number through a pipe; the window managers and RunOn then get it as a
 * DISPLAY change to their environment. A TXServer therefore has to exist before anything else
 * here, and should outlive what runs on it.
 */
#include "e2e/support/XServer.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "e2e/support/XClient.h"
#include "support/TempFolder.h"

TXServer::TXServer(int Width, int Height, int Depth, std::vector<std::string> ExtraArgs)
{
    // Xvfb writes the display number it chose on this descriptor once it accepts clients.
    int Ready[2];
    if (pipe(Ready) != 0)
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    const std::string Screen = std::to_string(Width) + "x" + std::to_string(Height) + "x" + std::to_string(Depth);
    std::vector<std::string> Argv{"Xvfb", "-displayfd", std::to_string(Ready[1]), "-screen", "0", Screen,
                                  "-dpi", "96", "-nolisten", "tcp"};
    Argv.insert(Argv.end(), ExtraArgs.begin(), ExtraArgs.end());
    FProcess = std::make_unique<TProcess>(Argv);
    // Our copy of the write end has to go: with it open, a server that died early would never give
    // end of file, and the loop below would run to its deadline.
    close(Ready[1]);
    std::string Number;
    const std::int64_t Deadline = SteadyMs() + 10000;
    // The newline marks a whole number. Without waiting for it, a read that brought only the first
    // digit of "12" would name display 1.
    while (Number.find('\n') == std::string::npos && SteadyMs() < Deadline)
    {
        // The short poll lets the deadline be checked even while nothing arrives.
        pollfd Fd{Ready[0], POLLIN, 0};
        if (poll(&Fd, 1, 50) > 0)
        {
            char Bytes[32];
            const ssize_t N = read(Ready[0], Bytes, sizeof Bytes);
            // End of file or a failed read ends the wait early, and the missing newline then
            // raises the error below.
            if (N <= 0)
                break;
            Number.append(Bytes, static_cast<std::size_t>(N));
        }
    }
    close(Ready[0]);
    if (Number.find('\n') == std::string::npos)
        throw std::runtime_error("Xvfb did not start: " + FProcess->Stderr());
    FDisplayName = ":" + Number.substr(0, Number.find('\n'));
}

TXServer::~TXServer()
{
    Kill();
}

void TXServer::Kill()
{
    FProcess->Kill();
}

TWindowManager::TWindowManager(const TXServer& Server, TWindowManagerKind Kind)
{
    if (Kind == wmkOpenbox)
    {
        // openbox announces itself before it handles MapRequest; its startup command runs after.
        FFolder = std::make_unique<TTempFolder>();
        const std::string ReadyFile = *FFolder / "READY";
        FProcess = std::make_unique<TProcess>(
            std::vector<std::string>{"openbox", "--sm-disable", "--startup", "touch " + ReadyFile},
            std::vector<TEnvChange>{Server.DisplayEnv()});
        struct stat Info;
        if (!WaitUntil([&] { return stat(ReadyFile.c_str(), &Info) == 0; }, 10000, 2))
            throw std::runtime_error("openbox did not start: " + FProcess->Stderr());
    }
    else
    {
        FProcess = std::make_unique<TProcess>(std::vector<std::string>{"icewm"},
                                              std::vector<TEnvChange>{Server.DisplayEnv()});
        // This connection is closed at the end of the block, well before the server can go away.
        TXClient Client(Server.DisplayName());
        if (!WaitUntil([&] { return !Client.PropertyLongs(Client.Root(), "_NET_SUPPORTING_WM_CHECK").empty(); },
                       10000, 2))
            throw std::runtime_error("icewm did not start: " + FProcess->Stderr());
    }
}

TWindowManager::~TWindowManager()
{
    FProcess->Kill();
}

TCommandResult RunOn(const TXServer& Server, const std::vector<std::string>& Argv, int TimeoutMs)
{
    return RunCommand(Argv, {Server.DisplayEnv()}, TimeoutMs);
}
