// Character input: the ring of typed character bytes that the window procedure
// fills, the IME state (composition, clauses, attributes, candidate list, open
// status), and the key-input handles (kind 9, a table of their own) whose
// editing runs once per message-pump pass.
#pragma once
#include <cstdint>

#include "core/handle.h"
#include "platform/window/window.h"

// The ring keeps one slot free: at most CHAR_RING_SIZE - 1 bytes are queued.
constexpr int CHAR_RING_SIZE = 1025;

// Editing codes queued in the ring in place of keys (and the typed control
// characters the window procedure keeps).
constexpr uint8_t CTRL_CODE_COPY = 0x03;
constexpr uint8_t CTRL_CODE_BACK = 0x08;
constexpr uint8_t CTRL_CODE_TAB = 0x09;
constexpr uint8_t CTRL_CODE_CR = 0x0D;
constexpr uint8_t CTRL_CODE_DEL = 0x10;
constexpr uint8_t CTRL_CODE_PAGE_DOWN = 0x15;
constexpr uint8_t CTRL_CODE_PASTE = 0x16;
constexpr uint8_t CTRL_CODE_PAGE_UP = 0x17;
constexpr uint8_t CTRL_CODE_CUT = 0x18;
constexpr uint8_t CTRL_CODE_END = 0x19;
constexpr uint8_t CTRL_CODE_HOME = 0x1A;
constexpr uint8_t CTRL_CODE_ESC = 0x1B;
constexpr uint8_t CTRL_CODE_RIGHT = 0x1C;
constexpr uint8_t CTRL_CODE_LEFT = 0x1D;
constexpr uint8_t CTRL_CODE_UP = 0x1E;
constexpr uint8_t CTRL_CODE_DOWN = 0x1F;

// {virtual key, code} pairs of the editing keys, ended by a 0 row.
extern const uint8_t CtrlCodeTable[10][2];

constexpr int IME_STRING_SIZE = 1024;
constexpr int IME_CLAUSE_SIZE = 4096;
constexpr int IME_ATTR_SIZE = 1024;

struct ImeState {
  int enabled;
  int composing;
  char composition[IME_STRING_SIZE];  // NUL-terminated
  int cursor;                          // in characters
  uint8_t clauses[IME_CLAUSE_SIZE];
  int clauseCount;  // 4-byte entries
  uint8_t attributes[IME_ATTR_SIZE];
  int attributeCount;
  uint8_t* candidates;  // tracked memory, NULL when none
  int candidateSize;
  int openStatus;
  int refreshStep;  // 1: cancel, close and reopen on the next ProcessKeyInput
};

// The colours of key-input drawing (0xRRGGBB); the drawing converts them to
// screen pixels.
struct KeyInputColors {
  int text, cursor, selectedText, selectionBack, imeText, imeCursor, imeClauseLine;
};

constexpr int KEY_INPUT_MAX = 256;
constexpr uint32_t KEY_INPUT_KIND_BITS = static_cast<uint32_t>(KindKeyInput) << HANDLE_KIND_SHIFT;

struct KeyInputRecord {
  uint32_t inUse;
  uint32_t check;
  uint32_t ended;
  uint32_t cancelled;
  int32_t length;     // bytes
  int32_t maxLength;  // bytes
  int32_t selStart;   // -1: no selection
  int32_t selEnd;
  int32_t displayOffset;
  int32_t cursor;  // bytes
  char* text;      // maxLength + 1 bytes, tracked memory
  uint32_t escapeCancels;
  uint32_t singleByteOnly;
  uint32_t numbersOnly;
  uint32_t doubleByteOnly;
};

// Library start-up: clears the ring, the IME state and every key-input record;
// no active record; the cursor blinks every 500 ms, visible. 0.
int InitCharInput();

// ---- the character ring ----
// 0, or -1 when the ring is full.
int PutCharCode(uint8_t code);
// Takes (consume 1) or peeks at the next character: 0 none (or a lead byte
// whose trail has not arrived), 1 a single byte, 2 a double-byte character.
int GetCharCode(char out[2], int consume);
// 1 for a code of the editing-key table, else 0.
int IsControlCharCode(uint8_t code);
// Characters that start within the first bytes of the text, stopping at a NUL.
int CountChars(const char* text, int bytes);
// Bytes queued.
int GetCharRingCount();

// ---- IME ----
// Switches the IME of the main window on or off when the flag changes; off
// frees the candidate list and clears the composition. 0.
int SetImeEnabled(int flag);
// The window procedure's handler of WM_IME_* messages.
LRESULT HandleImeMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// 1 while the IME is switched on for key input.
int IsImeInUse();
// The window became active: an enabled and open IME is cancelled, closed and
// reopened on the next ProcessKeyInput (the refresh step). 0.
int RequestImeReopen();
const ImeState* GetImeState();

// The IME entries the module calls. The window system offers composition
// strings and the open status; the others stand in until it offers them
// (no candidate list, no cancel, no setting of the composition).
struct ImeFuncs {
  LONG (*getCompositionString)(HIMC context, DWORD index, void* buffer, DWORD size);
  DWORD (*getCandidateList)(HIMC context, DWORD index, void* buffer, DWORD size);
  BOOL (*getOpenStatus)(HIMC context);
  BOOL (*setOpenStatus)(HIMC context, BOOL open);
  BOOL (*notify)(HIMC context, DWORD action, DWORD index, DWORD value);
  BOOL (*setCompositionString)(HIMC context, DWORD index, const void* comp, DWORD compSize, const void* read,
                               DWORD readSize);
};
// NULL restores the defaults (tests replace them).
void SetImeFuncs(const ImeFuncs* funcs);

// ---- key-input handles ----
// Once per pump pass: the IME refresh, then the active record takes the queued
// characters. 0, or -1 when the active handle is not valid.
int ProcessKeyInput();
// Blink start = now, cursor visible. 0.
int RestartCursorBlink();
// A field of at most maxLength bytes; the flags: Escape cancels, single-byte
// characters only, numbers only, double-byte characters only. The handle, or -1.
Handle MakeKeyInput(int maxLength, int escapeCancels, int singleByteOnly, int numbersOnly, int doubleByteOnly);
// 0, or -1 for an invalid handle.
int DeleteKeyInput(Handle handle);
// Called when the window ends. 0.
int DeleteAllKeyInputs();
// Makes the field the one that takes typed characters (-1: none); its ended and
// cancelled flags are cleared. 0, or -1 for an invalid handle.
int SetActiveKeyInput(Handle handle);
Handle GetActiveKeyInput();
// 0 editing, 1 ended by Enter, 2 cancelled by Escape, -1 invalid handle.
int CheckKeyInputEnded(Handle handle);
// Copies the text (cut on a character boundary to bufferSize - 1 bytes) and a
// NUL. The text's length in bytes, or -1.
int GetKeyInputString(char* buffer, int bufferSize, Handle handle);
// The cursor in bytes, or -1.
int GetKeyInputCursorPosition(Handle handle);
// The record of a valid handle, else NULL.
KeyInputRecord* GetKeyInputRecord(Handle handle);
// Removes the selected bytes; the cursor goes to the selection's start.
void DeleteSelection(KeyInputRecord* record);
// Advances the cursor blink and has the graphics service draw the field with
// the default font. 0, or -1 for an invalid handle or a field it cannot draw.
int DrawKeyInputString(int x, int y, Handle handle);
// 1 while the blinking cursor shows.
int IsKeyInputCursorVisible();
