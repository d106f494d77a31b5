#pragma once
// A private X server for a test, and a window manager on it. Both are children of the test
// process in their own process groups; they end (and are reaped) with their objects.
#include <memory>
#include <string>
#include <vector>

#include "e2e/support/Process.h"

class TTempFolder;

class TXServer
{
public:
    // Xvfb with one screen of Depth bits at 96 pixels per inch, on a display number it picks itself;
    // ExtraArgs go on its command line (`-extension MIT-SHM`: a server without it).
    explicit TXServer(int Width = 1280, int Height = 1024, int Depth = 24, std::vector<std::string> ExtraArgs = {});
    ~TXServer();

    const std::string& DisplayName() const { return FDisplayName; }
    pid_t Pid() const { return FProcess->Pid(); }
    // The environment change that points a child at this server.
    TEnvChange DisplayEnv() const { return {"DISPLAY", FDisplayName}; }
    // Ends the server at once (SIGKILL), as when a session is torn down under its clients.
    void Kill();

private:
    std::unique_ptr<TProcess> FProcess;
    std::string FDisplayName;
};

enum TWindowManagerKind { wmkOpenbox, wmkIcewm };

class TWindowManager
{
public:
    // Starts it and returns once it handles MapRequest.
    TWindowManager(const TXServer& Server, TWindowManagerKind Kind);
    ~TWindowManager();

private:
    std::unique_ptr<TTempFolder> FFolder;    // openbox's, declared first so the process ends before it goes
    std::unique_ptr<TProcess> FProcess;
};

// Runs one of the command-line X tools (xdotool, xprop, wmctrl, xclip, xrdb) on the server.
TCommandResult RunOn(const TXServer& Server, const std::vector<std::string>& Argv, int TimeoutMs = 5000);
