#pragma once
// Child processes for end-to-end tests. Each child runs in its own session and process group, so
// ending it ends whatever it started; the test process is a child subreaper and reaps everything,
// because nothing else reaps orphans on these machines.
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Environment changes for a child: a value sets the variable, nullopt removes it.
struct TEnvChange
{
    std::string Name;
    std::optional<std::string> Value;
};

class TProcess
{
public:
    // Starts Argv[0] (searched on PATH) with stdin from /dev/null and stdout and stderr captured.
    TProcess(const std::vector<std::string>& Argv, const std::vector<TEnvChange>& Env = {});
    ~TProcess();    // ends the process group if still running and reaps it
    TProcess(const TProcess&) = delete;
    TProcess& operator=(const TProcess&) = delete;

    pid_t Pid() const { return FPid; }

    // The next line of stdout without its newline, or nullopt after TimeoutMs or at end of output.
    std::optional<std::string> ReadLine(int TimeoutMs);
    // Reads lines until one starts with Prefix; returns it, or nullopt on timeout. The lines read
    // on the way are kept in Lines().
    std::optional<std::string> WaitForLine(const std::string& Prefix, int TimeoutMs);
    const std::vector<std::string>& Lines() const { return FLines; }

    // Every byte written to stdout so far, lines already read included.
    std::string Stdout();
    // Everything on stderr so far (reads what is available without waiting).
    std::string Stderr();

    void Signal(int Number);
    // The exit code, 128 + signal for a killed process, or nullopt while it still runs after TimeoutMs.
    std::optional<int> WaitExit(int TimeoutMs);
    // SIGKILL to the whole group, then reap.
    void Kill();

private:
    void Pump(int TimeoutMs);
    void ReadOut();

    pid_t FPid = -1;
    int FOut = -1;
    int FErr = -1;
    std::string FOutBuffer;
    std::string FAllOut;
    std::string FErrBuffer;
    std::vector<std::string> FLines;
    std::optional<int> FExit;
};

struct TCommandResult
{
    int ExitCode = -1;    // -1 when it had to be killed after the timeout
    std::string Out;
    std::string Err;
};

// Runs a command to its end (at most TimeoutMs) and returns what it wrote.
TCommandResult RunCommand(const std::vector<std::string>& Argv, const std::vector<TEnvChange>& Env = {},
                          int TimeoutMs = 5000);

// Reaps orphans that were handed to us as the subreaper.
void ReapOrphans();

std::int64_t SteadyMs();
void SleepMs(int Ms);
// Polls Condition every StepMs until it holds (true) or TimeoutMs passes (false).
bool WaitUntil(const std::function<bool()>& Condition, int TimeoutMs, int StepMs = 5);
