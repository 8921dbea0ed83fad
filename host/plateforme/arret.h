#pragma once
// The user's request to stop a program without a window: Ctrl+C or a termination
// signal on POSIX systems, a console control event (Ctrl+C, Ctrl+Break, console
// closed, log-off, shut-down) on Windows.
#include <functional>

namespace vestra::plateforme {

// Calls `action` once, on a thread of its own, when the request arrives. For the
// whole process: a later call replaces the action (an empty one: nothing happens).
// False when the system refused.
bool surDemandeArret(std::function<void()> action);

}  // namespace vestra::plateforme
