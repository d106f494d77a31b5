#pragma once
// Both ends of a private D-Bus connection over a pair of sockets, with no bus daemon: the server
// end for the back end, the client end to call it. What the back end's tests, its fuzzer and its
// benchmark talk to it over.
#include <sys/socket.h>

#include <systemd/sd-bus.h>
#include <systemd/sd-id128.h>

// False when any step failed; the buses made so far are left in Server and Client to unref.
inline bool OpenPeerBuses(sd_bus*& Server, sd_bus*& Client)
{
    int Fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, Fds) != 0)
        return false;
    sd_id128_t Id;
    return sd_id128_randomize(&Id) >= 0 && sd_bus_new(&Server) >= 0 && sd_bus_set_fd(Server, Fds[0], Fds[0]) >= 0 &&
           sd_bus_set_server(Server, 1, Id) >= 0 && sd_bus_set_anonymous(Server, 1) >= 0 && sd_bus_start(Server) >= 0 &&
           sd_bus_new(&Client) >= 0 && sd_bus_set_fd(Client, Fds[1], Fds[1]) >= 0 && sd_bus_start(Client) >= 0;
}
