/*
 * Attaches the process to a console and, when it opens a new one, points the standard streams at
 * it.
 */
#include "win_console.h"

#include <windows.h>

#include <cstdio>
#include <io.h>
#include <iostream>

namespace win_console {

void PrepareConsole()
{
    if (!AttachConsole(ATTACH_PARENT_PROCESS) && IsDebuggerPresent())
        OpenDebugConsole();
}

bool OpenDebugConsole()
{
    if (!AllocConsole())
        return false;
    FILE *unused = nullptr;
    if (freopen_s(&unused, "CONOUT$", "w", stdout) != 0)
        _dup2(_fileno(stdout), 1);
    if (freopen_s(&unused, "CONOUT$", "w", stderr) != 0)
        _dup2(_fileno(stdout), 2);
    std::ios::sync_with_stdio();
    // Earlier writes without a console may have left error flags, which would suppress later
    // output.
    std::cout.clear();
    std::cerr.clear();
    std::wcout.clear();
    std::wcerr.clear();
    return true;
}

} // namespace win_console
