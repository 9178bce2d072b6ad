#include "stage_texts.h"

namespace {

const char* const kCaption1 = "♪地底の朝焼け / 穴掘り楽団";
const char* const kCaption2 = "♪岩盤を越えて / 穴掘り楽団";

const StaffText kStaff[kStaffTextCount] = {
    {"もぐロッカ", "Ver1.20b", ""},
    {"企画", "もぐら工房", ""},
    {"プログラム", "穴熊 掘太郎", ""},
    {"グラフィック", "土竜 さくら", ""},
    {"音楽", "穴掘り楽団", ""},
    {"効果音", "岩井 響", "石田 鳴"},
    {"シナリオ", "地中 文子", ""},
    {"テストプレイ", "坑道 歩", "深田 潜"},
    {"協力", "地底同好会", ""},
    {"スペシャルサンクス", "遊んでくれたあなた", ""},
    {"監督", "穴熊 掘太郎", ""},
    {"制作", "もぐら工房", ""},
};

}  // namespace

const char* bgm_caption_text(int n) {
  if (n == 1) return kCaption1;
  if (n == 2) return kCaption2;
  return "";
}

const StaffText* staff_text(int k) { return k >= 0 && k < kStaffTextCount ? &kStaff[k] : nullptr; }
