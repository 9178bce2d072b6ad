// Stand-ins for the kernel services the engine uses: clocks, sleeping, events,
// critical sections, threads, code-page conversion, temporary files, current folder.
#pragma once
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

using BOOL = int;
using DWORD = uint32_t;

constexpr uint32_t INFINITE = 0xFFFFFFFFu;
constexpr uint32_t WAIT_OBJECT_0 = 0;
constexpr uint32_t WAIT_TIMEOUT = 258;

// ---- clocks ----
// Real: CLOCK_MONOTONIC. Virtual: advances only when told, by a small step on each
// read, and by the requested time on Sleep. Chosen by ZARVO_CLOCK=real|virtual.
enum class ClockMode { Real, Virtual };
void SetClockMode(ClockMode mode);
ClockMode GetClockMode();
void VirtualClockAdvanceUs(uint64_t us);
void SetVirtualClockStepNs(uint64_t ns);  // added on every read (default 1000 ns)
void SetVirtualClockNs(uint64_t ns);

// Milliseconds since an arbitrary origin, wrapping at 2^32 like winmm's clock.
DWORD timeGetTime();
BOOL QueryPerformanceCounter(int64_t* count);
BOOL QueryPerformanceFrequency(int64_t* freq);
void Sleep(DWORD ms);
void SwitchToThread();
// Sleeps ms of real time in either clock mode.
void SleepRealMs(int ms);
// The calling thread's processor time in nanoseconds.
uint64_t ThreadCpuNs();

// ---- diagnostics ----
// A line for the engine's log, written by the writer the engine installs
// (dropped until then).
void SetPlatformLogWriter(int (*writer)(const char* text));
void PlatformLog(const char* text);
// A line that also reaches the debugger output while the log is off.
void SetPlatformNoticeWriter(int (*writer)(const char* text));
void PlatformNotice(const char* text);

struct SYSTEMTIME {
  uint16_t wYear, wMonth, wDayOfWeek, wDay, wHour, wMinute, wSecond, wMilliseconds;
};
struct FILETIME {
  uint32_t dwLowDateTime, dwHighDateTime;
};
void GetLocalTime(SYSTEMTIME* out);
// 100 ns units since 1601-01-01 UTC, from Unix seconds + nanoseconds; a time
// before 1601 or past the 63-bit range gives 0.
FILETIME UnixTimeToFileTime(int64_t sec, int64_t nsec);
// File times are 63-bit: a value with the top bit set, or one whose local time
// falls outside 0 .. 2^63 - 1, fails (0) with out zeroed.
BOOL FileTimeToLocalFileTime(const FILETIME* in, FILETIME* out);
// A value with the top bit set fails (0).
BOOL FileTimeToSystemTime(const FILETIME* in, SYSTEMTIME* out);

// ---- critical sections (recursive) ----
struct CRITICAL_SECTION {
  std::recursive_mutex m;
};
void InitializeCriticalSection(CRITICAL_SECTION* cs);
void DeleteCriticalSection(CRITICAL_SECTION* cs);
void EnterCriticalSection(CRITICAL_SECTION* cs);
void LeaveCriticalSection(CRITICAL_SECTION* cs);
BOOL TryEnterCriticalSection(CRITICAL_SECTION* cs);

// ---- events ----
struct OsEvent;
OsEvent* CreateOsEvent(bool manualReset, bool initialState);
void CloseOsEvent(OsEvent* ev);
void SetOsEvent(OsEvent* ev);
void ResetOsEvent(OsEvent* ev);
// WAIT_OBJECT_0 or WAIT_TIMEOUT. Timed waits use real time; under the virtual
// clock a time-out also advances the virtual clock by the wait.
uint32_t WaitOsEvent(OsEvent* ev, uint32_t ms);

// ---- threads ----
// A thread can start parked (suspend count 1) and is run by ResumeOsThread.
// Resumes of a running thread are not banked.
struct OsThread;
using OsThreadFunc = void (*)(void* arg);
OsThread* CreateOsThread(OsThreadFunc fn, void* arg, bool startParked);
// Previous suspend count (0 when the thread was running), -1 for a bad thread.
int ResumeOsThread(OsThread* t);
// Suspends the calling thread, which must be an OsThread; returns when resumed.
void SuspendCurrentOsThread();
// Win32 thread priorities, mapped to niceness relative to the process's main
// thread. Raising a thread needs rights on Linux; without them it gets the
// highest niceness it is allowed, and that approximation counts as success.
// A thread that has ended takes it as a no-op; false for another number.
constexpr int THREAD_PRIORITY_IDLE = -15;
constexpr int THREAD_PRIORITY_LOWEST = -2;
constexpr int THREAD_PRIORITY_BELOW_NORMAL = -1;
constexpr int THREAD_PRIORITY_NORMAL = 0;
constexpr int THREAD_PRIORITY_ABOVE_NORMAL = 1;
constexpr int THREAD_PRIORITY_HIGHEST = 2;
constexpr int THREAD_PRIORITY_TIME_CRITICAL = 15;
bool SetOsThreadPriority(OsThread* t, int priority);
uint32_t GetOsThreadId(OsThread* t);
bool OsThreadFinished(OsThread* t);
// Joins the thread (waits for its end) and lets go of the handle. Called from
// the thread itself it does not wait; the thread frees its record when it ends.
void JoinOsThread(OsThread* t);
// Lets the thread run on without waiting and lets go of the handle; the record
// goes when the thread ends. Only for a process that is ending.
void DetachOsThread(OsThread* t);
DWORD GetCurrentThreadId();
int GetProcessorCount();

// ---- code pages ----
// codePage: 932, 936, 949, 950, or 65001 for UTF-8. Conversions follow the Win32
// calls: srcLen -1 means "through the NUL, counted"; outSize 0 asks for the size.
// Return the units written (or needed), 0 on failure.
int MultiByteToWideChar(int codePage, const char* src, int srcLen, char16_t* out, int outSize);
int WideCharToMultiByte(int codePage, const char16_t* src, int srcLen, char* out, int outSize);
// Convenience for the platform boundary (file names, titles, clipboard).
std::string CodePageToUtf8(int codePage, const char* src);
std::string Utf8ToCodePage(int codePage, const char* src);

// ---- files and folders ----
// A new empty temporary file under the system's temporary folder; its path, or "" on failure.
std::string MakeTempFile(const char* prefix);
// Current folder as a native path (UTF-8, "/"-separated); "" on failure.
std::string GetCurrentFolder();
bool SetCurrentFolder(const char* path);
