// Scripted input backend: keys and pads set by tests and headless runs.
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/input/input_backend.h"

namespace {

struct ScriptedPad {
  InputPadInfo info;
  XINPUT_GAMEPAD controller;
  JoystickReading joystick;
  uint16_t rumbleLow, rumbleHigh;
};

struct Script {
  uint8_t keys[256] = {};
  std::vector<ScriptedPad> pads;
  uint32_t nextId = 1;
};

Script& G() {
  static Script s;
  return s;
}

ScriptedPad* Find(uint32_t id) {
  for (auto& p : G().pads)
    if (p.info.id == id) return &p;
  return nullptr;
}

uint32_t AddPad(const char* name, int controller, int axes, int buttons, int hats, int rumble) {
  Script& s = G();
  if (static_cast<int>(s.pads.size()) >= INPUT_PAD_MAX) return 0;
  ScriptedPad p;
  std::memset(&p, 0, sizeof p);
  p.info.id = s.nextId++;
  p.info.controller = controller;
  std::snprintf(p.info.name, sizeof p.info.name, "%s", name ? name : "");
  p.info.axes = axes < 0 ? 0 : axes > 8 ? 8 : axes;
  p.info.buttons = buttons < 0 ? 0 : buttons > 32 ? 32 : buttons;
  p.info.hats = hats < 0 ? 0 : hats;
  p.info.rumble = rumble ? 1 : 0;
  p.joystick.pov = -1;
  s.pads.push_back(p);
  NotifyInputChanged();
  return p.info.id;
}

class ScriptedInputBackend final : public InputBackend {
 public:
  const char* Name() const override { return "scripted"; }
  bool Start() override { return true; }
  void Stop() override {}

  void ReadKeyboard(uint8_t keys[256]) override { std::memcpy(keys, G().keys, 256); }

  int ListPads(InputPadInfo* out, int max) override {
    int n = 0;
    for (const auto& p : G().pads) {
      if (n >= max) break;
      out[n++] = p.info;
    }
    return n;
  }

  bool ReadController(uint32_t id, XINPUT_GAMEPAD* out) override {
    ScriptedPad* p = Find(id);
    if (!p || !p->info.controller) return false;
    *out = p->controller;
    return true;
  }

  bool ReadJoystick(uint32_t id, JoystickReading* out) override {
    ScriptedPad* p = Find(id);
    if (!p || p->info.controller) return false;
    *out = p->joystick;
    return true;
  }

  bool Rumble(uint32_t id, uint16_t low, uint16_t high) override {
    ScriptedPad* p = Find(id);
    if (!p || !p->info.rumble) return false;
    p->rumbleLow = low;
    p->rumbleHigh = high;
    return true;
  }
};

}  // namespace

InputBackend* CreateScriptedInputBackend() { return new ScriptedInputBackend(); }

void ScriptKey(int dik, int down) {
  if (dik < 0 || dik > 255) return;
  G().keys[dik] = down ? 0x80 : 0;
  NotifyInputChanged();
}

void ScriptReleaseAllKeys() {
  std::memset(G().keys, 0, sizeof G().keys);
  NotifyInputChanged();
}

uint32_t ScriptAddController(const char* name, int rumble) { return AddPad(name, 1, 6, 15, 0, rumble); }

uint32_t ScriptAddJoystick(const char* name, int axes, int buttons, int hats, int rumble) {
  return AddPad(name, 0, axes, buttons, hats, rumble);
}

int ScriptRemovePad(uint32_t id) {
  auto& pads = G().pads;
  for (size_t i = 0; i < pads.size(); ++i) {
    if (pads[i].info.id == id) {
      pads.erase(pads.begin() + static_cast<long>(i));
      NotifyInputChanged();
      return 0;
    }
  }
  return -1;
}

int ScriptSetController(uint32_t id, const XINPUT_GAMEPAD& state) {
  ScriptedPad* p = Find(id);
  if (!p || !p->info.controller) return -1;
  p->controller = state;
  NotifyInputChanged();
  return 0;
}

int ScriptSetJoystick(uint32_t id, const JoystickReading& reading) {
  ScriptedPad* p = Find(id);
  if (!p || p->info.controller) return -1;
  // Only what the joystick has: its axes, its buttons, its hat.
  JoystickReading r;
  std::memset(&r, 0, sizeof r);
  for (int i = 0; i < p->info.axes; ++i) r.axes[i] = reading.axes[i];
  r.buttons = p->info.buttons >= 32 ? reading.buttons : reading.buttons & ((1u << p->info.buttons) - 1);
  r.pov = p->info.hats > 0 ? reading.pov : -1;
  p->joystick = r;
  NotifyInputChanged();
  return 0;
}

int ScriptGetRumble(uint32_t id, uint16_t* low, uint16_t* high) {
  ScriptedPad* p = Find(id);
  if (!p) return -1;
  if (low) *low = p->rumbleLow;
  if (high) *high = p->rumbleHigh;
  return 0;
}
