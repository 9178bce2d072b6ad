// The input stand-in: DirectInput devices, XInput slots, multimedia joysticks
// and the Windows keyboard state over the scripted backend; the SDL scancode
// map; and the SDL backend with SDL's virtual joysticks under the dummy driver.
#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "platform/input/input.h"
#include "platform/os/os.h"

namespace {

class ScriptedInput : public ::testing::Test {
 protected:
  void SetUp() override { SelectInputBackend("scripted"); }
  void TearDown() override { ShutdownInputSystem(); }

  static IDirectInputA* MakeDirectInput() {
    IDirectInputA* di = nullptr;
    EXPECT_EQ(CreateDirectInputObject(0x0800, &di), DI_OK);
    if (di) {
      EXPECT_EQ(di->Initialize(nullptr, 0x0800), DI_OK);
    }
    return di;
  }

  static std::vector<DIDEVICEINSTANCEA> Enumerate(IDirectInputA* di) {
    std::vector<DIDEVICEINSTANCEA> found;
    di->EnumDevices(
        DI8DEVCLASS_GAMECTRL,
        [](const DIDEVICEINSTANCEA* inst, void* ctx) -> BOOL {
          static_cast<std::vector<DIDEVICEINSTANCEA>*>(ctx)->push_back(*inst);
          return DIENUM_CONTINUE;
        },
        &found, DIEDFL_ATTACHEDONLY);
    return found;
  }
};

TEST_F(ScriptedInput, KeyboardDeviceNeedsFormatAndAcquireAndNotifiesChanges) {
  IDirectInputA* di = nullptr;
  ASSERT_EQ(CreateDirectInputObject(0x0700, &di), DI_OK);
  IDirectInputDeviceA* kb = nullptr;
  EXPECT_EQ(di->CreateDevice(GUID_SysKeyboard, &kb, nullptr), DIERR_NOTINITIALIZED);
  ASSERT_EQ(di->Initialize(nullptr, 0x0700), DI_OK);
  ASSERT_EQ(di->CreateDevice(GUID_SysKeyboard, &kb, nullptr), DI_OK);
  uint8_t keys[256];
  EXPECT_EQ(kb->GetDeviceState(sizeof keys, keys), DIERR_INVALIDPARAM);  // no data format yet
  EXPECT_EQ(kb->SetDataFormat(&c_dfDIJoystick), DIERR_INVALIDPARAM);
  ASSERT_EQ(kb->SetDataFormat(&c_dfDIKeyboard), DI_OK);
  EXPECT_EQ(kb->SetCooperativeLevel(nullptr, DISCL_EXCLUSIVE | DISCL_NONEXCLUSIVE | DISCL_BACKGROUND),
            DIERR_INVALIDPARAM);
  EXPECT_EQ(kb->SetCooperativeLevel(nullptr, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND), DI_OK);
  OsEvent* ev = CreateOsEvent(true, false);
  ASSERT_EQ(kb->SetEventNotification(ev), DI_OK);
  EXPECT_EQ(kb->GetDeviceState(sizeof keys, keys), DIERR_NOTACQUIRED);
  ASSERT_EQ(kb->Acquire(), DI_OK);
  EXPECT_EQ(kb->GetDeviceState(100, keys), DIERR_INVALIDPARAM);
  EXPECT_EQ(WaitOsEvent(ev, 0), WAIT_TIMEOUT);
  ScriptKey(DIK_Z, 1);
  EXPECT_EQ(WaitOsEvent(ev, 0), WAIT_OBJECT_0);
  ASSERT_EQ(kb->GetDeviceState(sizeof keys, keys), DI_OK);
  for (int k = 0; k < 256; ++k) EXPECT_EQ(keys[k], k == DIK_Z ? 0x80 : 0) << k;
  kb->Unacquire();
  kb->SetEventNotification(nullptr);
  EXPECT_EQ(kb->Release(), 0u);
  CloseOsEvent(ev);
  di->Release();
}

TEST_F(ScriptedInput, JoystickDeviceScalesAxesAndLosesAnUnpluggedPad) {
  uint32_t id = ScriptAddJoystick("Stick", 3, 4, 1, 0);
  IDirectInputA* di = MakeDirectInput();
  std::vector<DIDEVICEINSTANCEA> found = Enumerate(di);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_STREQ(found[0].tszInstanceName, "Stick");
  IDirectInputDeviceA* dev = nullptr;
  ASSERT_EQ(di->CreateDevice(found[0].guidInstance, &dev, nullptr), DI_OK);
  ASSERT_EQ(dev->SetDataFormat(&c_dfDIJoystick), DI_OK);
  DIPROPRANGE range{{sizeof(DIPROPRANGE), sizeof(DIPROPHEADER), DIJOFS_X, DIPH_BYOFFSET}, -100, 100};
  ASSERT_EQ(dev->SetProperty(DIPROP_RANGE, &range.diph), DI_OK);
  DIPROPDWORD dead{{sizeof(DIPROPDWORD), sizeof(DIPROPHEADER), DIJOFS_X, DIPH_BYOFFSET}, 5000};
  ASSERT_EQ(dev->SetProperty(DIPROP_DEADZONE, &dead.diph), DI_OK);
  DIPROPDWORD tooWide{{sizeof(DIPROPDWORD), sizeof(DIPROPHEADER), DIJOFS_X, DIPH_BYOFFSET}, 10001};
  EXPECT_EQ(dev->SetProperty(DIPROP_DEADZONE, &tooWide.diph), DIERR_INVALIDPARAM);
  DIPROPDWORD badAxis{{sizeof(DIPROPDWORD), sizeof(DIPROPHEADER), 3, DIPH_BYOFFSET}, 0};
  EXPECT_EQ(dev->SetProperty(DIPROP_DEADZONE, &badAxis.diph), DIERR_INVALIDPARAM);
  IDirectInputEffect* effect = nullptr;
  DIEFFECT eff{};
  EXPECT_EQ(dev->CreateEffect(GUID_ConstantForce, &eff, &effect, nullptr), DIERR_UNSUPPORTED);  // no rumble
  ASSERT_EQ(dev->Acquire(), DI_OK);

  struct Case {
    int32_t raw;
    LONG x;   // -100..100, dead zone half the travel
    LONG y;   // default range 0..65535, no dead zone
  };
  const Case cases[] = {{0, 0, 32767}, {16383, 0, 49150}, {16384, 0, 49151}, {32767, 100, 65535}, {-32768, -100, 0}};
  for (const Case& c : cases) {
    JoystickReading r{};
    r.axes[0] = c.raw;
    r.axes[1] = c.raw;
    r.axes[5] = 1234;  // the stick has 3 axes: dropped
    r.buttons = 0xFF;  // 4 buttons
    r.pov = 18000;
    ScriptSetJoystick(id, r);
    DIJOYSTATE s;
    ASSERT_EQ(dev->GetDeviceState(sizeof s, &s), DI_OK);
    EXPECT_EQ(s.lX, c.x) << c.raw;
    EXPECT_EQ(s.lY, c.y) << c.raw;
    EXPECT_EQ(s.lRz, 32767) << c.raw;
    EXPECT_EQ(s.rgbButtons[3], 0x80);
    EXPECT_EQ(s.rgbButtons[4], 0);
    EXPECT_EQ(s.rgdwPOV[0], 18000u);
    EXPECT_EQ(s.rgdwPOV[1], 0xFFFFFFFFu);
  }
  ScriptRemovePad(id);
  DIJOYSTATE s;
  EXPECT_EQ(dev->GetDeviceState(sizeof s, &s), DIERR_INPUTLOST);
  EXPECT_EQ(dev->GetDeviceState(sizeof s, &s), DIERR_NOTACQUIRED);
  EXPECT_EQ(dev->Acquire(), DIERR_INPUTLOST);
  dev->Release();
  IDirectInputDeviceA* gone = nullptr;
  EXPECT_EQ(di->CreateDevice(found[0].guidInstance, &gone, nullptr), DIERR_DEVICENOTREG);
  di->Release();
}

// A game controller is an XInput pad; DirectInput lists it too, under the name
// that tells the engine to leave it to XInput.
TEST_F(ScriptedInput, ControllersAreListedUnderTheXInputName) {
  ScriptAddController("Gamepad", 0);
  ScriptAddJoystick("Wheel", 2, 2, 0, 0);
  IDirectInputA* di = MakeDirectInput();
  std::vector<DIDEVICEINSTANCEA> found = Enumerate(di);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_STREQ(found[0].tszInstanceName, "Controller (XBOX 360 For Windows)");
  EXPECT_STREQ(found[0].tszProductName, "Gamepad");
  EXPECT_STREQ(found[1].tszInstanceName, "Wheel");
  di->Release();
}

TEST_F(ScriptedInput, XInputSlotsStayWithTheirControllers) {
  uint32_t ids[5];
  for (uint32_t& id : ids) id = ScriptAddController("Pad", 1);
  XINPUT_STATE st;
  for (DWORD u = 0; u < 4; ++u) EXPECT_EQ(XInputGetState(u, &st), ERROR_SUCCESS) << u;
  EXPECT_EQ(XInputGetState(4, &st), ERROR_DEVICE_NOT_CONNECTED);

  XINPUT_GAMEPAD g{};
  g.sThumbLX = 123;
  ScriptSetController(ids[1], g);
  ASSERT_EQ(XInputGetState(1, &st), ERROR_SUCCESS);
  EXPECT_EQ(st.Gamepad.sThumbLX, 123);
  const DWORD packet = st.dwPacketNumber;
  XInputGetState(1, &st);
  EXPECT_EQ(st.dwPacketNumber, packet);  // unchanged state, same packet
  g.sThumbLX = 124;
  ScriptSetController(ids[1], g);
  XInputGetState(1, &st);
  EXPECT_GT(st.dwPacketNumber, packet);

  // The first controller goes; the waiting fifth takes its slot, the others keep theirs.
  ScriptRemovePad(ids[0]);
  ASSERT_EQ(XInputGetState(1, &st), ERROR_SUCCESS);
  EXPECT_EQ(st.Gamepad.sThumbLX, 124);
  XINPUT_VIBRATION v{1000, 2000};
  ASSERT_EQ(XInputSetState(0, &v), ERROR_SUCCESS);
  uint16_t low = 0, high = 0;
  ScriptGetRumble(ids[4], &low, &high);
  EXPECT_EQ(low, 1000);
  EXPECT_EQ(high, 2000);
}

TEST_F(ScriptedInput, XInputLibraryByName) {
  HMODULE m = LoadInputLibrary("xinput1_3.dll");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(GetInputProcAddress(m, "XInputGetState"), reinterpret_cast<void*>(&XInputGetState));
  EXPECT_EQ(GetInputProcAddress(m, "XInputEnable"), nullptr);
  EXPECT_NE(LoadInputLibrary("xinput9_1_0.dll"), nullptr);
  EXPECT_EQ(LoadInputLibrary("xinput1_4.dll"), nullptr);
  SetInputFault(INPUT_FAULT_XINPUT, 1);
  EXPECT_EQ(LoadInputLibrary("xinput1_3.dll"), nullptr);
  SetInputFault(INPUT_FAULT_XINPUT, 0);
}

TEST_F(ScriptedInput, MultimediaJoysticksInOrder) {
  ScriptAddController("Gamepad", 0);
  uint32_t stick = ScriptAddJoystick("Stick", 4, 6, 1, 0);
  JOYCAPSA caps;
  ASSERT_EQ(joyGetDevCapsA(0, &caps, sizeof caps), JOYERR_NOERROR);
  EXPECT_STREQ(caps.szPname, "Gamepad");
  ASSERT_EQ(joyGetDevCapsA(1, &caps, sizeof caps), JOYERR_NOERROR);
  EXPECT_EQ(caps.wNumAxes, 4u);
  EXPECT_EQ(caps.wCaps & (JOYCAPS_HASZ | JOYCAPS_HASR | JOYCAPS_HASU), JOYCAPS_HASZ | JOYCAPS_HASR);
  EXPECT_EQ(joyGetDevCapsA(2, &caps, sizeof caps), JOYERR_PARMS);
  EXPECT_EQ(joyGetDevCapsA(0, &caps, 10), JOYERR_PARMS);

  JoystickReading r{};
  r.axes[0] = -32768;
  r.axes[1] = 32767;
  r.axes[3] = 0;
  r.buttons = 0x21;
  r.pov = -1;
  ScriptSetJoystick(stick, r);
  JOYINFOEX info{};
  info.dwSize = sizeof info;
  info.dwFlags = JOY_RETURNALL;
  ASSERT_EQ(joyGetPosEx(1, &info), JOYERR_NOERROR);
  EXPECT_EQ(info.dwXpos, 0u);
  EXPECT_EQ(info.dwYpos, 65535u);
  EXPECT_EQ(info.dwRpos, 32768u);
  EXPECT_EQ(info.dwButtons, 0x21u);
  EXPECT_EQ(info.dwButtonNumber, 2u);
  EXPECT_EQ(info.dwPOV, 0xFFFFu);
  EXPECT_EQ(joyGetPosEx(5, &info), JOYERR_PARMS);
}

TEST_F(ScriptedInput, WindowsKeyboardStateByVirtualKey) {
  ScriptKey(DIK_NUMPADENTER, 1);
  ScriptKey(DIK_RSHIFT, 1);
  ScriptKey(DIK_Z, 1);
  BYTE vk[256];
  ASSERT_TRUE(GetKeyboardState(vk));
  EXPECT_EQ(vk[VK_RETURN], 0x80);
  EXPECT_EQ(vk[VK_RSHIFT], 0x80);
  EXPECT_EQ(vk[VK_SHIFT], 0x80);
  EXPECT_EQ(vk[VK_LSHIFT], 0);
  EXPECT_EQ(vk['Z'], 0x80);
  EXPECT_EQ(vk['X'], 0);
  EXPECT_NE(GetKeyState(VK_RSHIFT) & 0x8000, 0);
  EXPECT_EQ(GetKeyState(VK_LSHIFT) & 0x8000, 0);
  EXPECT_EQ(GetKeyState(-1), 0);
  EXPECT_EQ(GetKeyState(256), 0);
}

TEST(SdlScancodes, MapToDirectInputKeyCodes) {
  struct Row {
    SDL_Scancode sc;
    int dik;
  };
  const Row rows[] = {
      {SDL_SCANCODE_A, 0x1E},        {SDL_SCANCODE_Z, 0x2C},          {SDL_SCANCODE_X, 0x2D},
      {SDL_SCANCODE_1, 0x02},        {SDL_SCANCODE_0, 0x0B},          {SDL_SCANCODE_ESCAPE, 0x01},
      {SDL_SCANCODE_SPACE, 0x39},    {SDL_SCANCODE_RETURN, 0x1C},     {SDL_SCANCODE_KP_ENTER, 0x9C},
      {SDL_SCANCODE_UP, 0xC8},       {SDL_SCANCODE_DOWN, 0xD0},       {SDL_SCANCODE_LEFT, 0xCB},
      {SDL_SCANCODE_RIGHT, 0xCD},    {SDL_SCANCODE_KP_2, 0x50},       {SDL_SCANCODE_KP_8, 0x48},
      {SDL_SCANCODE_LSHIFT, 0x2A},   {SDL_SCANCODE_RSHIFT, 0x36},     {SDL_SCANCODE_RCTRL, 0x9D},
      {SDL_SCANCODE_F1, 0x3B},       {SDL_SCANCODE_F10, 0x44},        {SDL_SCANCODE_F12, 0x58},
      {SDL_SCANCODE_EQUALS, 0x90},   {SDL_SCANCODE_APOSTROPHE, 0x92}, {SDL_SCANCODE_INTERNATIONAL3, 0x7D},
      {SDL_SCANCODE_UNKNOWN, 0},     {SDL_SCANCODE_AUDIOPLAY, 0},
  };
  for (const Row& r : rows) EXPECT_EQ(SdlScancodeToDik(r.sc), r.dik) << r.sc;
  // No two keys share a code, apart from the two places of the Japanese backslash and bracket keys.
  int seen[256] = {};
  for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc) {
    int dik = SdlScancodeToDik(sc);
    ASSERT_GE(dik, 0);
    ASSERT_LT(dik, 256);
    if (dik) ++seen[dik];
  }
  for (int dik = 0; dik < 256; ++dik) {
    if (dik == 0x2B || dik == 0x1B) EXPECT_EQ(seen[dik], 2) << dik;
    else EXPECT_LE(seen[dik], 1) << dik;
  }
}

// ---- the SDL backend with virtual joysticks ----

struct RumbleLog {
  Uint16 low = 0, high = 0;
  int calls = 0;
};

int RecordRumble(void* user, Uint16 low, Uint16 high) {
  RumbleLog* log = static_cast<RumbleLog*>(user);
  log->low = low;
  log->high = high;
  ++log->calls;
  return 0;
}

class SdlInput : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    SelectInputBackend("sdl");
    ASSERT_STREQ(GetInputBackendName(), "sdl");
  }
  void TearDown() override {
    for (int index : attached_) SDL_JoystickDetachVirtual(index);
    ShutdownInputSystem();
  }

  int Attach(SDL_JoystickType type, int axes, int buttons, int hats, RumbleLog* rumble, const char* name) {
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = static_cast<Uint16>(type);
    desc.naxes = static_cast<Uint16>(axes);
    desc.nbuttons = static_cast<Uint16>(buttons);
    desc.nhats = static_cast<Uint16>(hats);
    desc.name = name;
    desc.userdata = rumble;
    if (rumble) desc.Rumble = RecordRumble;
    int index = SDL_JoystickAttachVirtualEx(&desc);
    EXPECT_GE(index, 0) << SDL_GetError();
    if (index >= 0) attached_.push_back(index);
    return index;
  }

  std::vector<int> attached_;
};

TEST_F(SdlInput, GameControllerIsAnXInputPad) {
  RumbleLog rumble;
  int index = Attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0, &rumble,
                     "Virtual pad");
  ASSERT_GE(index, 0);
  XINPUT_STATE st;
  ASSERT_EQ(XInputGetState(0, &st), ERROR_SUCCESS);  // opens the controller
  SDL_Joystick* j = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(index));
  ASSERT_NE(j, nullptr);
  SDL_JoystickSetVirtualAxis(j, SDL_CONTROLLER_AXIS_LEFTX, 20000);
  SDL_JoystickSetVirtualAxis(j, SDL_CONTROLLER_AXIS_LEFTY, -32768);  // SDL: up is negative
  SDL_JoystickSetVirtualAxis(j, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
  SDL_JoystickSetVirtualButton(j, SDL_CONTROLLER_BUTTON_A, 1);
  SDL_JoystickSetVirtualButton(j, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 1);
  ASSERT_EQ(XInputGetState(0, &st), ERROR_SUCCESS);
  EXPECT_EQ(st.Gamepad.sThumbLX, 20000);
  EXPECT_EQ(st.Gamepad.sThumbLY, 32767);
  EXPECT_EQ(st.Gamepad.bRightTrigger, 255);
  EXPECT_EQ(st.Gamepad.bLeftTrigger, 0);
  EXPECT_EQ(st.Gamepad.wButtons, XINPUT_GAMEPAD_A | XINPUT_GAMEPAD_DPAD_LEFT);
  EXPECT_EQ(XInputGetState(1, &st), ERROR_DEVICE_NOT_CONNECTED);

  XINPUT_VIBRATION v{40000, 300};
  ASSERT_EQ(XInputSetState(0, &v), ERROR_SUCCESS);
  SDL_JoystickUpdate();
  EXPECT_GE(rumble.calls, 1);
  EXPECT_EQ(rumble.low, 40000);
  EXPECT_EQ(rumble.high, 300);
}

TEST_F(SdlInput, PlainJoystickIsADirectInputPadWithEffects) {
  RumbleLog rumble;
  int index = Attach(SDL_JOYSTICK_TYPE_UNKNOWN, 4, 6, 1, &rumble, "Virtual stick");
  ASSERT_GE(index, 0);
  IDirectInputA* di = nullptr;
  ASSERT_EQ(CreateDirectInputObject(0x0800, &di), DI_OK);
  ASSERT_EQ(di->Initialize(nullptr, 0x0800), DI_OK);
  std::vector<DIDEVICEINSTANCEA> found;
  di->EnumDevices(
      DI8DEVCLASS_GAMECTRL,
      [](const DIDEVICEINSTANCEA* inst, void* ctx) -> BOOL {
        static_cast<std::vector<DIDEVICEINSTANCEA>*>(ctx)->push_back(*inst);
        return DIENUM_CONTINUE;
      },
      &found, DIEDFL_ATTACHEDONLY);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_STREQ(found[0].tszInstanceName, "Virtual stick");
  IDirectInputDeviceA* dev = nullptr;
  ASSERT_EQ(di->CreateDevice(found[0].guidInstance, &dev, nullptr), DI_OK);
  ASSERT_EQ(dev->SetDataFormat(&c_dfDIJoystick), DI_OK);
  DIPROPRANGE range{{sizeof(DIPROPRANGE), sizeof(DIPROPHEADER), 0, DIPH_DEVICE}, -1000, 1000};
  ASSERT_EQ(dev->SetProperty(DIPROP_RANGE, &range.diph), DI_OK);
  ASSERT_EQ(dev->Acquire(), DI_OK);

  SDL_Joystick* j = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(index));
  ASSERT_NE(j, nullptr);
  SDL_JoystickSetVirtualAxis(j, 0, 32767);
  SDL_JoystickSetVirtualAxis(j, 1, -32768);
  SDL_JoystickSetVirtualButton(j, 5, 1);
  SDL_JoystickSetVirtualHat(j, 0, SDL_HAT_RIGHTDOWN);
  SDL_JoystickUpdate();
  DIJOYSTATE s;
  ASSERT_EQ(dev->GetDeviceState(sizeof s, &s), DI_OK);
  EXPECT_EQ(s.lX, 1000);
  EXPECT_EQ(s.lY, -1000);
  EXPECT_EQ(s.rgbButtons[5], 0x80);
  EXPECT_EQ(s.rgbButtons[0], 0);
  EXPECT_EQ(s.rgdwPOV[0], 13500u);

  IDirectInputEffect* strong = nullptr;
  IDirectInputEffect* weak = nullptr;
  DIEFFECT eff{};
  ASSERT_EQ(dev->CreateEffect(GUID_ConstantForce, &eff, &strong, nullptr), DI_OK);
  ASSERT_EQ(dev->CreateEffect(GUID_Sine, &eff, &weak, nullptr), DI_OK);
  ASSERT_EQ(strong->Start(1, 0), DI_OK);
  SDL_JoystickUpdate();
  EXPECT_EQ(rumble.low, 0xFFFF);
  EXPECT_EQ(rumble.high, 0);
  weak->Start(1, 0);
  strong->Stop();
  SDL_JoystickUpdate();
  EXPECT_EQ(rumble.low, 0);
  EXPECT_EQ(rumble.high, 0xFFFF);
  weak->Release();  // a playing effect stops when released
  SDL_JoystickUpdate();
  EXPECT_EQ(rumble.high, 0);
  strong->Release();
  dev->Release();
  di->Release();
}

}  // namespace
