#pragma once
// Starts desktop programs (the browser window, a produced workbook's viewer)
// without a shell and without waiting for them. Callers go through
// StartProcess, so a test can put a recorder in place of the real start and
// see the exact program and argument list.
#include <functional>
#include <string>
#include <vector>

namespace orlix::desktop {

// True when the operating system created the process; what the program does
// afterwards is not observed.
using ProcessStarter = std::function<bool(const std::string& program, const std::vector<std::string>& args)>;

// The real start: the program is looked up on PATH when it names no folder,
// its standard streams go to the null device, it runs in a session of its own
// (closing the console does not close the window), and it is never waited
// for nor left behind as a zombie.
bool SpawnDetached(const std::string& program, const std::vector<std::string>& args);

// Starts through the installed starter (SpawnDetached unless replaced).
bool StartProcess(const std::string& program, const std::vector<std::string>& args);

// Replaces the starter; an empty function restores SpawnDetached. Returns
// the one it replaced.
ProcessStarter SetProcessStarter(ProcessStarter starter);

}  // namespace orlix::desktop
