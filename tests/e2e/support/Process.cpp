/*
 * Starts child programs with their output captured in pipes, and waits for, signals and kills
 * them. Spawn forks the child and hands back the read ends, which Pump, ReadOut and ReadAvailable
 * drain without blocking into buffers that ReadLine, Stdout and Stderr serve. An exit status may
 * be collected by WaitExit or by ReapOrphans, so the two share the map in Reaped. Waits are
 * measured against deadlines on the monotonic clock.
 */
#include "e2e/support/Process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{

// Exit statuses of children reaped by someone else's waitpid(-1) before their owner asked.
std::map<pid_t, int>& Reaped()
{
    static std::map<pid_t, int> Statuses;
    return Statuses;
}

// Follows the shell's convention: exit 3 gives 3, death by SIGKILL (9) gives 137, and a status
// that is neither gives -1.
int CodeOf(int Status)
{
    if (WIFEXITED(Status))
        return WEXITSTATUS(Status);
    if (WIFSIGNALED(Status))
        return 128 + WTERMSIG(Status);
    return -1;
}

void BecomeSubreaper()
{
    // A static's initializer runs once, so later spawns skip the prctl.
    static const bool Done = [] {
        prctl(PR_SET_CHILD_SUBREAPER, 1);
        return true;
    }();
    (void)Done;
}

pid_t Spawn(const std::vector<std::string>& Argv, const std::vector<TEnvChange>& Env, int& Out, int& Err)
{
    BecomeSubreaper();
    int OutPipe[2], ErrPipe[2];
    // O_CLOEXEC keeps these ends out of children started later; a write end held there would delay
    // end of file here. The dup2 copies in the child lose the flag.
    if (pipe2(OutPipe, O_CLOEXEC) != 0 || pipe2(ErrPipe, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));

    // Everything the child needs is prepared before fork: only async-signal-safe calls after it.
    std::vector<std::string> EnvStrings;
    for (char** E = environ; *E != nullptr; ++E)
    {
        const std::string Entry(*E);
        bool Replaced = false;
        // The '=' is part of the comparison, so changing HOME replaces "HOME=/a" but leaves
        // "HOMEDIR=/b".
        for (const TEnvChange& Change : Env)
            Replaced = Replaced || Entry.compare(0, Change.Name.size() + 1, Change.Name + "=") == 0;
        if (!Replaced)
            EnvStrings.push_back(Entry);
    }
    for (const TEnvChange& Change : Env)
        if (Change.Value)
            EnvStrings.push_back(Change.Name + "=" + *Change.Value);
    // Pointers are taken only once EnvStrings is complete, since growing the vector could move the
    // strings.
    std::vector<char*> EnvPointers, ArgPointers;
    for (std::string& S : EnvStrings)
        EnvPointers.push_back(S.data());
    EnvPointers.push_back(nullptr);
    std::vector<std::string> Args = Argv;
    for (std::string& S : Args)
        ArgPointers.push_back(S.data());
    ArgPointers.push_back(nullptr);

    const pid_t Pid = fork();
    if (Pid < 0)
        throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    if (Pid == 0)
    {
        // The child's group id becomes its own pid, which is what lets Kill address the whole
        // group as -FPid.
        setsid();
        const int Null = open("/dev/null", O_RDONLY);
        dup2(Null, 0);
        dup2(OutPipe[1], 1);
        dup2(ErrPipe[1], 2);
        // A blocked signal mask survives fork and exec, so it is cleared here.
        sigset_t None;
        sigemptyset(&None);
        sigprocmask(SIG_SETMASK, &None, nullptr);
        execvpe(ArgPointers[0], ArgPointers.data(), EnvPointers.data());
        // Reached only when exec fails; _exit leaves the parent's copied stdio buffers unflushed
        // and its atexit handlers unrun.
        _exit(127);
    }
    // While the parent held a write end, reading would never reach end of file.
    close(OutPipe[1]);
    close(ErrPipe[1]);
    Out = OutPipe[0];
    Err = ErrPipe[0];
    fcntl(Out, F_SETFL, O_NONBLOCK);
    fcntl(Err, F_SETFL, O_NONBLOCK);
    return Pid;
}

// Reads until the pipe is empty or ended. At end of file it closes Fd and sets it to -1, which the
// callers take as "no more output".
bool ReadAvailable(int& Fd, std::string& Buffer)
{
    if (Fd < 0)
        return false;
    char Bytes[4096];
    for (;;)
    {
        const ssize_t N = read(Fd, Bytes, sizeof Bytes);
        if (N > 0)
        {
            Buffer.append(Bytes, static_cast<std::size_t>(N));
            continue;
        }
        if (N == 0)
        {
            close(Fd);
            Fd = -1;
            return false;
        }
        return errno == EAGAIN || errno == EINTR;
    }
}

}    // namespace

std::int64_t SteadyMs()
{
    timespec Now{};
    clock_gettime(CLOCK_MONOTONIC, &Now);
    return static_cast<std::int64_t>(Now.tv_sec) * 1000 + Now.tv_nsec / 1000000;
}

void SleepMs(int Ms)
{
    timespec Duration{Ms / 1000, static_cast<long>(Ms % 1000) * 1000000L};
    // nanosleep writes the remaining time back into Duration, so an interrupted sleep continues
    // instead of starting over.
    while (nanosleep(&Duration, &Duration) != 0 && errno == EINTR)
    {
    }
}

bool WaitUntil(const std::function<bool()>& Condition, int TimeoutMs, int StepMs)
{
    const std::int64_t Deadline = SteadyMs() + TimeoutMs;
    for (;;)
    {
        // Tested before the deadline, so Condition runs at least once even with a timeout of 0.
        if (Condition())
            return true;
        if (SteadyMs() >= Deadline)
            return false;
        SleepMs(StepMs);
    }
}

// waitpid(-1) also collects children that a TProcess still owns; their statuses are kept for
// WaitExit.
void ReapOrphans()
{
    int Status = 0;
    pid_t Pid;
    while ((Pid = waitpid(-1, &Status, WNOHANG)) > 0)
        Reaped()[Pid] = Status;
}

TProcess::TProcess(const std::vector<std::string>& Argv, const std::vector<TEnvChange>& Env)
{
    FPid = Spawn(Argv, Env, FOut, FErr);
}

TProcess::~TProcess()
{
    if (!FExit)
        Kill();
    if (FOut >= 0)
        close(FOut);
    if (FErr >= 0)
        close(FErr);
}

void TProcess::ReadOut()
{
    const std::size_t Before = FOutBuffer.size();
    ReadAvailable(FOut, FOutBuffer);
    // ReadLine consumes FOutBuffer, so only the newly read tail is copied to the full record.
    FAllOut.append(FOutBuffer, Before, std::string::npos);
}

std::string TProcess::Stdout()
{
    ReadOut();
    return FAllOut;
}

void TProcess::Pump(int TimeoutMs)
{
    // poll skips negative descriptors, so a pipe already closed does no harm here.
    pollfd Fds[2] = {{FOut, POLLIN, 0}, {FErr, POLLIN, 0}};
    if (FOut >= 0 || FErr >= 0)
        poll(Fds, 2, TimeoutMs);
    else if (TimeoutMs > 0)
        SleepMs(std::min(TimeoutMs, 5));
    ReadOut();
    ReadAvailable(FErr, FErrBuffer);
}

std::optional<std::string> TProcess::ReadLine(int TimeoutMs)
{
    const std::int64_t Deadline = SteadyMs() + TimeoutMs;
    for (;;)
    {
        // Buffered lines are served before the deadline and end of file are looked at. A last line
        // without a newline is never returned, but Stdout has it.
        const std::size_t End = FOutBuffer.find('\n');
        if (End != std::string::npos)
        {
            std::string Line = FOutBuffer.substr(0, End);
            FOutBuffer.erase(0, End + 1);
            FLines.push_back(Line);
            return Line;
        }
        const std::int64_t Left = Deadline - SteadyMs();
        if (Left <= 0 || FOut < 0)
            return std::nullopt;
        Pump(static_cast<int>(Left));
    }
}

std::optional<std::string> TProcess::WaitForLine(const std::string& Prefix, int TimeoutMs)
{
    const std::int64_t Deadline = SteadyMs() + TimeoutMs;
    for (;;)
    {
        const std::int64_t Left = Deadline - SteadyMs();
        std::optional<std::string> Line = ReadLine(static_cast<int>(std::max<std::int64_t>(Left, 0)));
        if (!Line)
            return std::nullopt;
        if (Line->compare(0, Prefix.size(), Prefix) == 0)
            return Line;
    }
}

std::string TProcess::Stderr()
{
    ReadAvailable(FErr, FErrBuffer);
    return FErrBuffer;
}

void TProcess::Signal(int Number)
{
    // Once the child is reaped its pid may belong to another process.
    if (!FExit)
        kill(FPid, Number);
}

std::optional<int> TProcess::WaitExit(int TimeoutMs)
{
    const std::int64_t Deadline = SteadyMs() + TimeoutMs;
    while (!FExit)
    {
        int Status = 0;
        const pid_t R = waitpid(FPid, &Status, WNOHANG);
        if (R == FPid)
            FExit = CodeOf(Status);
        else if (R < 0 && errno == ECHILD && Reaped().count(FPid))
            FExit = CodeOf(Reaped()[FPid]);
        else if (R < 0 && errno == ECHILD)
            FExit = -1;
        else if (SteadyMs() >= Deadline)
            break;
        else
            Pump(2);    // keeps the pipes drained so a chatty child never blocks
    }
    if (FExit)
    {
        // Output written just before the exit can still sit in the pipes.
        ReadOut();
        ReadAvailable(FErr, FErrBuffer);
    }
    return FExit;
}

void TProcess::Kill()
{
    if (FExit)
        return;
    kill(-FPid, SIGKILL);
    // Reaches the child even if it has not yet run setsid and so has no group of its own.
    kill(FPid, SIGKILL);
    WaitExit(5000);
    ReapOrphans();
}

TCommandResult RunCommand(const std::vector<std::string>& Argv, const std::vector<TEnvChange>& Env, int TimeoutMs)
{
    TProcess Process(Argv, Env);
    TCommandResult Result;
    const std::optional<int> Code = Process.WaitExit(TimeoutMs);
    if (!Code)
        Process.Kill();
    // Code is still empty after a timeout, so the result is -1 and not the 137 of the SIGKILL.
    Result.ExitCode = Code.value_or(-1);
    Result.Out = Process.Stdout();
    Result.Err = Process.Stderr();
    return Result;
}
