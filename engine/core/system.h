// Library start-up and shutdown, the message pump entry point, COM start and
// end, and the fatal exit every module uses when it cannot go on.
#pragma once

// The calling thread becomes the engine's main thread. 0, or -1 when a start-up
// step fails (the library does not count as started); 0 at once when started.
int InitEngine();
// 0 (also when not started). Ends every module, then closes the public-call lock.
int EndEngine();
// Processes pending window messages; 0, or -1 once the program is to quit.
int PumpMessages();

// Never returns: the text goes to the log and the process ends with exit code
// -1. On the main thread library end runs first; on any other thread, and inside
// library end, only the allocation dump is written. Any thread, no lock.
[[noreturn]] void ExitOnFatalError(const char* text);
// Formats into a 1024-byte buffer and calls ExitOnFatalError.
[[noreturn]] void FatalErrorF(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The quit mirror for modules outside the window code.
int IsQuitRequested();
void SetQuitMirror();
void ClearQuitMirror();

int IsLibraryStarted();
int IsLibraryStarting();
// The folder current at start-up (code-page-932 bytes).
const char* GetStartFolder();

// The two halves of InitEngine and EndEngine, run under the public-call lock.
int InitEngineUnlocked();
int EndEngineUnlocked();

// 0, or -1 (COM already started by it, or the start failed).
int InitComLibrary();
// 0, or -1 when COM is not started.
int EndComLibrary();
