#pragma once
// Registered window messages broadcast across the user's processes. Internal to the platform layer.
//
// On Windows, a message posted to HWND_BROADCAST reaches the top-level windows of every program of the desktop,
// and a registered message means the same to every program that registered its name: that is how a second copy
// of a program finds the first. Here each process that registers a message name listens on a datagram socket of
// its own, named after its process id, in one folder per user ($XDG_RUNTIME_DIR/brackenfold-broadcast, else
// brackenfold-broadcast-<uid> in the temporary folder). A broadcast of a registered message sends its name and
// parameters to every other socket there; the receiver posts the message, under its own id for that name, to
// its top-level windows when it has registered the name too. Sockets of processes that are gone are removed by
// the first sender that finds them dead.
#include <string>

#include "platform/win32/window.h"

namespace platform::windows::broadcast {

// Starts listening (once per process; again after a fork).
void listen();
// Sends a registered message, given by its upper-cased name, to the other processes.
void send_to_other_processes(const std::wstring& name, WPARAM wparam, LPARAM lparam);
// The same for a message id: nothing unless it is a registered message of this process.
void send_registered(UINT message, WPARAM wparam, LPARAM lparam);
// Posts what arrived from other processes; called by the message loop before it reads the queue.
void receive();
// The folder of the sockets.
std::string socket_folder();

} // namespace platform::windows::broadcast
