// Stand-in for the input interfaces the engine uses: DirectInput (keyboard,
// mouse and joystick devices with force-feedback effects), XInput pads, the
// multimedia joystick functions and the Windows keyboard state. Backends:
// SDL2 (keyboard from SDL's key state, GameController devices as XInput pads,
// other joysticks as DirectInput pads, rumble for vibration) and scripted (keys
// and pads set by tests and headless runs). All calls belong on the main thread.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/os/com.h"
#include "platform/os/os.h"
#include "platform/window/window.h"

using BYTE = uint8_t;
using WORD = uint16_t;
using SHORT = int16_t;
using MMRESULT = uint32_t;

constexpr HRESULT DI_OK = S_OK;
constexpr HRESULT DI_NOEFFECT = S_FALSE;
constexpr HRESULT DI_POLLEDDEVICE = 2;
constexpr HRESULT DIERR_INVALIDPARAM = E_INVALIDARG;
constexpr HRESULT DIERR_NOTACQUIRED = static_cast<HRESULT>(0x8007000Cu);
constexpr HRESULT DIERR_INPUTLOST = static_cast<HRESULT>(0x8007001Eu);
constexpr HRESULT DIERR_NOTINITIALIZED = static_cast<HRESULT>(0x80070015u);
constexpr HRESULT DIERR_DEVICENOTREG = static_cast<HRESULT>(0x80040154u);
constexpr HRESULT DIERR_UNSUPPORTED = E_NOTIMPL;

extern const GUID GUID_SysKeyboard;
extern const GUID GUID_SysMouse;
extern const GUID GUID_ConstantForce;
extern const GUID GUID_Sine;

// ---- DirectInput key codes (the ones the engine names) ----
constexpr int DIK_ESCAPE = 0x01;
constexpr int DIK_RETURN = 0x1C;
constexpr int DIK_LCONTROL = 0x1D;
constexpr int DIK_A = 0x1E;
constexpr int DIK_S = 0x1F;
constexpr int DIK_D = 0x20;
constexpr int DIK_F = 0x21;
constexpr int DIK_Q = 0x10;
constexpr int DIK_W = 0x11;
constexpr int DIK_LSHIFT = 0x2A;
constexpr int DIK_Z = 0x2C;
constexpr int DIK_X = 0x2D;
constexpr int DIK_C = 0x2E;
constexpr int DIK_V = 0x2F;
constexpr int DIK_RSHIFT = 0x36;
constexpr int DIK_SPACE = 0x39;
constexpr int DIK_NUMPAD8 = 0x48;
constexpr int DIK_NUMPAD4 = 0x4B;
constexpr int DIK_NUMPAD6 = 0x4D;
constexpr int DIK_NUMPAD2 = 0x50;
constexpr int DIK_NUMPADENTER = 0x9C;
constexpr int DIK_UP = 0xC8;
constexpr int DIK_LEFT = 0xCB;
constexpr int DIK_RIGHT = 0xCD;
constexpr int DIK_DOWN = 0xD0;

// ---- DirectInput records ----
struct DIJOYSTATE {
  LONG lX, lY, lZ;
  LONG lRx, lRy, lRz;
  LONG rglSlider[2];
  DWORD rgdwPOV[4];  // hundredths of a degree clockwise from up; 0xFFFFFFFF centred
  BYTE rgbButtons[32];
};
static_assert(sizeof(DIJOYSTATE) == 80, "DIJOYSTATE layout");

struct DIMOUSESTATE2 {
  LONG lX, lY, lZ;
  BYTE rgbButtons[8];
};

struct DIDEVICEINSTANCEA {
  DWORD dwSize;
  GUID guidInstance;
  GUID guidProduct;
  DWORD dwDevType;
  char tszInstanceName[260];
  char tszProductName[260];
};

// Data formats: what GetDeviceState fills.
struct DIDATAFORMAT {
  int kind;  // 1 keyboard, 2 mouse, 3 joystick
  DWORD dwDataSize;
};
extern const DIDATAFORMAT c_dfDIKeyboard;  // 256 bytes
extern const DIDATAFORMAT c_dfDIMouse2;    // DIMOUSESTATE2
extern const DIDATAFORMAT c_dfDIJoystick;  // DIJOYSTATE

constexpr DWORD DISCL_EXCLUSIVE = 0x01;
constexpr DWORD DISCL_NONEXCLUSIVE = 0x02;
constexpr DWORD DISCL_FOREGROUND = 0x04;
constexpr DWORD DISCL_BACKGROUND = 0x08;

struct DIPROPHEADER {
  DWORD dwSize;
  DWORD dwHeaderSize;
  DWORD dwObj;
  DWORD dwHow;
};
struct DIPROPDWORD {
  DIPROPHEADER diph;
  DWORD dwData;
};
struct DIPROPRANGE {
  DIPROPHEADER diph;
  LONG lMin;
  LONG lMax;
};
using DIPROPID = int;
constexpr DIPROPID DIPROP_BUFFERSIZE = 1;
constexpr DIPROPID DIPROP_RANGE = 4;
constexpr DIPROPID DIPROP_DEADZONE = 5;  // 0..10000 of the half range
constexpr DWORD DIPH_DEVICE = 0;
constexpr DWORD DIPH_BYOFFSET = 1;
// Axis offsets inside DIJOYSTATE.
constexpr DWORD DIJOFS_X = 0;
constexpr DWORD DIJOFS_Y = 4;
constexpr DWORD DIJOFS_Z = 8;
constexpr DWORD DIJOFS_RX = 12;
constexpr DWORD DIJOFS_RY = 16;
constexpr DWORD DIJOFS_RZ = 20;

struct DIENVELOPE {
  DWORD dwSize;
  DWORD dwAttackLevel;
  DWORD dwAttackTime;  // microseconds
  DWORD dwFadeLevel;
  DWORD dwFadeTime;
};
struct DICONSTANTFORCE {
  LONG lMagnitude;
};
struct DIPERIODIC {
  DWORD dwMagnitude;
  LONG lOffset;
  DWORD dwPhase;
  DWORD dwPeriod;  // microseconds
};
struct DIEFFECT {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwDuration;  // microseconds; INFINITE
  DWORD dwSamplePeriod;
  DWORD dwGain;
  DWORD dwTriggerButton;
  DWORD dwTriggerRepeatInterval;
  DWORD cAxes;
  DWORD* rgdwAxes;
  LONG* rglDirection;
  DIENVELOPE* lpEnvelope;
  DWORD cbTypeSpecificParams;
  void* lpvTypeSpecificParams;
  DWORD dwStartDelay;
};
constexpr DWORD DIEFF_OBJECTOFFSETS = 0x02;
constexpr DWORD DIEFF_CARTESIAN = 0x10;
constexpr DWORD DIEFF_POLAR = 0x20;
constexpr DWORD DI_FFNOMINALMAX = 10000;
constexpr DWORD DIEB_NOTRIGGER = 0xFFFFFFFFu;

constexpr DWORD DI8DEVCLASS_GAMECTRL = 4;
constexpr DWORD DIEDFL_ATTACHEDONLY = 0x01;
constexpr BOOL DIENUM_STOP = 0;
constexpr BOOL DIENUM_CONTINUE = 1;

// A started effect plays one motor of the pad: the constant force the strong
// (low-frequency) one, the sine the weak (high-frequency) one.
class IDirectInputEffect {
 public:
  virtual HRESULT Start(DWORD iterations, DWORD flags) = 0;
  virtual HRESULT Stop() = 0;
  virtual uint32_t Release() = 0;

 protected:
  virtual ~IDirectInputEffect() = default;
};

class IDirectInputDeviceA {
 public:
  virtual HRESULT SetDataFormat(const DIDATAFORMAT* format) = 0;
  virtual HRESULT SetCooperativeLevel(HWND window, DWORD flags) = 0;
  virtual HRESULT SetProperty(DIPROPID prop, const DIPROPHEADER* header) = 0;
  virtual HRESULT Acquire() = 0;
  virtual HRESULT Unacquire() = 0;
  // DI_OK; DIERR_NOTACQUIRED before Acquire; DIERR_INPUTLOST (and unacquired)
  // when the device has gone.
  virtual HRESULT GetDeviceState(DWORD size, void* data) = 0;
  virtual HRESULT Poll() = 0;
  // The event is set whenever the device's state changes (NULL: none).
  virtual HRESULT SetEventNotification(OsEvent* event) = 0;
  virtual HRESULT CreateEffect(const GUID& kind, const DIEFFECT* effect, IDirectInputEffect** out, void* outer) = 0;
  virtual uint32_t Release() = 0;

 protected:
  virtual ~IDirectInputDeviceA() = default;
};

using LPDIENUMDEVICESCALLBACKA = BOOL (*)(const DIDEVICEINSTANCEA* instance, void* context);

// Version 7 and version 8 objects behave alike here.
class IDirectInputA {
 public:
  virtual HRESULT Initialize(HINSTANCE instance, DWORD version) = 0;
  virtual HRESULT CreateDevice(const GUID& guid, IDirectInputDeviceA** out, void* outer) = 0;
  // Game controllers: every attached pad. XInput pads are listed too, under
  // the instance name "Controller (XBOX 360 For Windows)".
  virtual HRESULT EnumDevices(DWORD devClass, LPDIENUMDEVICESCALLBACKA callback, void* context, DWORD flags) = 0;
  virtual uint32_t Release() = 0;

 protected:
  virtual ~IDirectInputA() = default;
};

// The COM creation of the DirectInput object (version 0x0700 or 0x0800).
HRESULT CreateDirectInputObject(DWORD version, IDirectInputA** out);

// ---- XInput ----
struct XINPUT_GAMEPAD {
  WORD wButtons;
  BYTE bLeftTrigger;
  BYTE bRightTrigger;
  SHORT sThumbLX;
  SHORT sThumbLY;  // up is positive
  SHORT sThumbRX;
  SHORT sThumbRY;
};
struct XINPUT_STATE {
  DWORD dwPacketNumber;
  XINPUT_GAMEPAD Gamepad;
};
static_assert(sizeof(XINPUT_STATE) == 16, "XINPUT_STATE layout");
struct XINPUT_VIBRATION {
  WORD wLeftMotorSpeed;
  WORD wRightMotorSpeed;
};
constexpr WORD XINPUT_GAMEPAD_DPAD_UP = 0x0001;
constexpr WORD XINPUT_GAMEPAD_DPAD_DOWN = 0x0002;
constexpr WORD XINPUT_GAMEPAD_DPAD_LEFT = 0x0004;
constexpr WORD XINPUT_GAMEPAD_DPAD_RIGHT = 0x0008;
constexpr WORD XINPUT_GAMEPAD_START = 0x0010;
constexpr WORD XINPUT_GAMEPAD_BACK = 0x0020;
constexpr WORD XINPUT_GAMEPAD_LEFT_THUMB = 0x0040;
constexpr WORD XINPUT_GAMEPAD_RIGHT_THUMB = 0x0080;
constexpr WORD XINPUT_GAMEPAD_LEFT_SHOULDER = 0x0100;
constexpr WORD XINPUT_GAMEPAD_RIGHT_SHOULDER = 0x0200;
constexpr WORD XINPUT_GAMEPAD_A = 0x1000;
constexpr WORD XINPUT_GAMEPAD_B = 0x2000;
constexpr WORD XINPUT_GAMEPAD_X = 0x4000;
constexpr WORD XINPUT_GAMEPAD_Y = 0x8000;
constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_DEVICE_NOT_CONNECTED = 1167;

using XInputGetStateFunc = DWORD (*)(DWORD userIndex, XINPUT_STATE* state);
using XInputSetStateFunc = DWORD (*)(DWORD userIndex, XINPUT_VIBRATION* vibration);

// The run-time loading of the XInput library: "xinput1_3.dll" and
// "xinput9_1_0.dll" are known; their functions are "XInputGetState" and
// "XInputSetState". NULL when the library or the function is missing.
using HMODULE = void*;
HMODULE LoadInputLibrary(const char* name);
void* GetInputProcAddress(HMODULE module, const char* name);
BOOL FreeInputLibrary(HMODULE module);
DWORD XInputGetState(DWORD userIndex, XINPUT_STATE* state);
DWORD XInputSetState(DWORD userIndex, XINPUT_VIBRATION* vibration);

// ---- multimedia joysticks (winmm): every attached pad in order ----
struct JOYCAPSA {
  WORD wMid, wPid;
  char szPname[32];
  UINT wXmin, wXmax, wYmin, wYmax, wZmin, wZmax;
  UINT wNumButtons;
  UINT wPeriodMin, wPeriodMax;
  UINT wRmin, wRmax, wUmin, wUmax, wVmin, wVmax;
  UINT wCaps;
  UINT wMaxAxes, wNumAxes, wMaxButtons;
  char szRegKey[32];
  char szOEMVxD[260];
};
struct JOYINFOEX {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwXpos, dwYpos, dwZpos, dwRpos, dwUpos, dwVpos;  // 0..65535
  DWORD dwButtons;
  DWORD dwButtonNumber;
  DWORD dwPOV;
  DWORD dwReserved1, dwReserved2;
};
constexpr UINT JOYCAPS_HASZ = 0x0001;
constexpr UINT JOYCAPS_HASR = 0x0002;
constexpr UINT JOYCAPS_HASU = 0x0004;
constexpr UINT JOYCAPS_HASV = 0x0008;
constexpr UINT JOYCAPS_HASPOV = 0x0010;
constexpr DWORD JOY_RETURNALL = 0x000000FF;
constexpr MMRESULT JOYERR_NOERROR = 0;
constexpr MMRESULT JOYERR_PARMS = 165;
constexpr MMRESULT JOYERR_UNPLUGGED = 167;
MMRESULT joyGetDevCapsA(UINT id, JOYCAPSA* caps, UINT size);
MMRESULT joyGetPosEx(UINT id, JOYINFOEX* info);

// ---- the Windows keyboard state (virtual-key indexed, bit 7 down) ----
BOOL GetKeyboardState(BYTE state[256]);
SHORT GetKeyState(int virtualKey);  // bit 15 set while down

// ---- stand-in extras ----
// Backend: "sdl" or "scripted". Chosen on first use from ZARVO_INPUT, else
// "sdl" when the window system runs on SDL and "scripted" otherwise; a backend
// that cannot start gives way to "scripted". Selecting again drops every pad.
int SelectInputBackend(const char* name);
const char* GetInputBackendName();
void ShutdownInputSystem();

// The DirectInput key code of an SDL scancode, 0 for keys the engine does not know.
int SdlScancodeToDik(int scancode);

// Faults a test can switch on.
enum InputFault {
  INPUT_FAULT_DINPUT7 = 0,        // the version-7 object cannot be made
  INPUT_FAULT_DINPUT8,            // the version-8 object cannot be made
  INPUT_FAULT_XINPUT,             // no XInput library
  INPUT_FAULT_KEYBOARD_EVENT,     // the keyboard refuses its notification event
  INPUT_FAULT_COUNT
};
void SetInputFault(int fault, int on);

// A joystick's own reading: axes -32768..32767 in the order X, Y, Z, Rx, Ry,
// Rz, slider 0, slider 1; buttons as bits; the first hat in hundredths of a
// degree, or -1 when centred.
struct JoystickReading {
  int32_t axes[8];
  uint32_t buttons;
  int32_t pov;
};

// The scripted backend. Keys by DirectInput key code. Pads get ids that stay
// with them; a game controller is an XInput pad, any other joystick a
// DirectInput pad. Every change sets the devices' notification events.
void ScriptKey(int dik, int down);
void ScriptReleaseAllKeys();
uint32_t ScriptAddController(const char* name, int rumble);
uint32_t ScriptAddJoystick(const char* name, int axes, int buttons, int hats, int rumble);
int ScriptRemovePad(uint32_t id);
int ScriptSetController(uint32_t id, const XINPUT_GAMEPAD& state);
int ScriptSetJoystick(uint32_t id, const JoystickReading& reading);
// The last motor speeds sent to a scripted pad; -1 for an unknown id.
int ScriptGetRumble(uint32_t id, uint16_t* low, uint16_t* high);
