#pragma once
// The console for diagnostic output: the parent's console when there is one; a new console
// only when there is none and a debugger is attached.
namespace win_console {

void PrepareConsole();

// A new console with standard output and error on it; false when none could be made.
bool OpenDebugConsole();

} // namespace win_console
