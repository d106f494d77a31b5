/*
 * Starts a probe program with an adjusted environment, collects its two output streams through
 * pipes, waits for it to end and parses its standard output. The report must open with the
 * fontconfig, freetype and mapped lines in that order; the lines after them are the faces. On
 * failure the result comes back early, with the fields not yet reached at their defaults.
 */
#include "support/ProbeRun.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>

extern char** environ;

namespace
{

std::string ReadAll(int Descriptor)
{
    std::string Output;
    char Buffer[4096];
    for (ssize_t Read; (Read = read(Descriptor, Buffer, sizeof Buffer)) > 0;)
        Output.append(Buffer, static_cast<std::size_t>(Read));
    return Output;
}

}    // namespace

TProbeRun RunProbeProgram(const std::string& Program, const TEnvironment& Changes, const std::vector<std::string>& Arguments)
{
    std::vector<std::string> Env;
    for (char** E = environ; *E; ++E)
    {
        const std::string Entry(*E);
        const std::string Name = Entry.substr(0, Entry.find('='));
        // Drops every variable named in Changes; those with a value are added again below, so no
        // name appears twice and nullopt removes it.
        if (!Changes.count(Name))
            Env.push_back(Entry);
    }
    for (const auto& [Name, Value] : Changes)
        if (Value)
            Env.push_back(Name + "=" + *Value);
    // These pointers refer into Env's strings, so Env must not change until the spawn is done.
    std::vector<char*> Envp;
    for (std::string& E : Env)
        Envp.push_back(E.data());
    Envp.push_back(nullptr);
    std::vector<std::string> Args{Program};
    Args.insert(Args.end(), Arguments.begin(), Arguments.end());
    std::vector<char*> Argv;
    for (std::string& A : Args)
        Argv.push_back(A.data());
    Argv.push_back(nullptr);

    TProbeRun Run;
    int Out[2];
    int Err[2];
    // Close-on-exec keeps the original pipe ends out of the child, which holds only the copies
    // made by dup2.
    if (pipe2(Out, O_CLOEXEC) != 0)
        return Run;
    if (pipe2(Err, O_CLOEXEC) != 0)
    {
        close(Out[0]);
        close(Out[1]);
        return Run;
    }
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_adddup2(&Actions, Out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&Actions, Err[1], STDERR_FILENO);
    pid_t Child = 0;
    const int Spawned = posix_spawn(&Child, Program.c_str(), &Actions, nullptr, Argv.data(), Envp.data());
    posix_spawn_file_actions_destroy(&Actions);
    // The parent must give up its write ends, or ReadAll would never see the end of the output.
    close(Out[1]);
    close(Err[1]);
    // The probe writes a few lines at most to standard error, so reading one pipe after the
    // other cannot stall it.
    const std::string Output = Spawned == 0 ? ReadAll(Out[0]) : std::string();
    Run.Errors = Spawned == 0 ? ReadAll(Err[0]) : std::string();
    close(Out[0]);
    close(Err[0]);
    int Status = 0;
    // A child ended by a signal has no exit code, so ExitCode stays -1.
    if (Spawned != 0 || waitpid(Child, &Status, 0) != Child || !WIFEXITED(Status))
        return Run;
    Run.ExitCode = WEXITSTATUS(Status);

    std::istringstream Lines(Output);
    std::string Line;
    // Each call consumes one line, so call order matters: Field("mapped") on "mapped -" returns
    // "-".
    const auto Field = [&](const std::string& Head) -> std::optional<std::string> {
        if (!std::getline(Lines, Line) || !Line.starts_with(Head + " "))
            return std::nullopt;
        return Line.substr(Head.size() + 1);
    };
    const std::optional<std::string> Fontconfig = Field("fontconfig");
    const std::optional<std::string> FreeType = Field("freetype");
    const std::optional<std::string> Mapped = Field("mapped");
    if (!Fontconfig || !FreeType || !Mapped)
        return Run;
    Run.Fontconfig = *Fontconfig == "1";
    Run.FreeType = *FreeType == "1";
    Run.Mapped = *Mapped;
    while (std::getline(Lines, Line))
        Run.Faces += Line + "\n";
    return Run;
}
