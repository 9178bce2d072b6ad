#include "res_table_load.h"

#include "res_table.h"
#include "res_table_port.h"
#include "texts.h"

namespace {

constexpr int kEffectBuffers = 3;
constexpr int kEffectVolume = 64;
constexpr int kMusicBuffers = 3;
constexpr int kMusicVolume = 100;

bool TakeGraph(SpriteEntry* entry, int graph) {
  entry->graph = graph;
  entry->width = 0;
  entry->height = 0;
  port_query_graph_size(graph, &entry->width, &entry->height);
  entry->animated = 0;
  return graph != -1;
}

// Loads each sheet of the set into its entry, then cuts its sprites; a sheet that
// fails sets its quit tag and the rest goes on.
void LoadSheets(SheetSet set) {
  GameState& g = G();
  const auto cuts = sprite_cuts();
  for (int id = 0; id < kSheetCount; id++) {
    const SheetFile& sheet = kSheets[id];
    if (sheet.set != set) continue;
    if (!load_sprite_file(&g.sprites[sheet.entry], sheet.file)) {
      // One line for the first picture missing: the game ends after this frame.
      if (!g.quit_flag) tell_failed_start(kTextNoPicture, sheet.file);
      set_quit_tag(sheet.tag);
    }
    for (const SpriteCut& c : cuts) {
      if (c.sheet != id) continue;
      SpriteEntry* e = &g.sprites[c.index];
      if (c.animated) {
        cut_anim_sprite(e, sheet.entry, c.x, c.y, c.w, c.h, c.next, c.frames);
      } else {
        cut_sprite(e, sheet.entry, c.x, c.y, c.w, c.h);
      }
    }
  }
}

}  // namespace

bool load_sprite_file(SpriteEntry* entry, const char* file) {
  port_destroy_graph(entry->graph);
  return TakeGraph(entry, port_load_graph(file));
}

bool cut_sprite(SpriteEntry* entry, int sheet_index, int x, int y, int w, int h) {
  port_destroy_graph(entry->graph);
  int sheet = -1;
  if (sheet_index >= 0 && sheet_index < kSpriteCount) sheet = G().sprites[sheet_index].graph;
  return TakeGraph(entry, port_cut_graph(x, y, w, h, sheet));
}

bool cut_anim_sprite(SpriteEntry* entry, int sheet_index, int x, int y, int w, int h, int next, int frames) {
  const bool ok = cut_sprite(entry, sheet_index, x, y, w, h);
  entry->animated = 1;
  entry->next_sprite = next;
  entry->frames_per_cell = frames;
  return ok;
}

bool load_sound_slot(BgmSlot* slot, int loop_ms, const char* file) {
  port_destroy_graph(slot->handle);
  slot->handle = port_load_sound(file, kMusicBuffers, -1);
  port_set_sound_volume(kMusicVolume, slot->handle);
  port_set_sound_loop_ms(loop_ms, slot->handle);
  slot->loop_ms = loop_ms;
  return true;
}

void stop_all_bgm() {
  for (const BgmSlot& s : G().bgm) port_stop_sound(s.handle);
}

void play_bgm(BgmSlot* slot) {
  stop_all_bgm();
  port_play_sound(slot->handle, slot->loop_ms >= 0 ? 3 : 1, 1);
}

void load_all_res() {
  LoadSheets(SheetSet::AllRes);
  // The boot screen runs this on three frames: each effect's old handle is
  // deleted before its new one is loaded, so none is left behind.
  GameState& g = G();
  for (const SoundFile& f : kSoundFiles) {
    SoundSlot& s = g.sounds[f.slot];
    port_destroy_graph(s.handle);
    s.handle = port_load_sound(f.file, kEffectBuffers, -1);
    port_set_sound_volume(kEffectVolume, s.handle);
  }
}

void load_stage_res() { LoadSheets(SheetSet::Stage); }

bool load_boot_res() {
  LoadSheets(SheetSet::Boot);
  return G().sprites[14].graph != -1;
}

bool load_title_res() {
  LoadSheets(SheetSet::Title);
  return G().sprites[14].graph != -1;
}
