#pragma once
// What the kernel tells about a running process (read from /proc): its processor time, its
// context switches, its sockets and its mappings; and where this test program lies.
#include <sys/types.h>

#include <string>

// The folder of the running test program, with a trailing '/': programs built next to it are
// found there.
std::string ExecutableFolder();

// User plus system time so far, in clock ticks, and ticks in milliseconds.
long CpuTicks(pid_t Pid);
long TicksToMs(long Ticks);

// Voluntary and involuntary context switches of a single-threaded process so far.
long ContextSwitches(pid_t Pid);

// True once the process holds a connected Unix socket.
bool HasConnectedSocket(pid_t Pid);

// True when the process maps a System V shared segment writable that is already removed, so it
// cannot outlive the processes that use it.
bool MapsRemovedSharedSegment(pid_t Pid);
