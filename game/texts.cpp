#include "texts.h"

const char kTextWindowTitle[] = "もぐロッカ Ver1.20b";

const char kTextPressAnyKey[] = "Press any key. (攻撃 or 低速 or ボム or ポーズ　キーを押してください。) ";
const char* const kTextTitleHelp[5] = {
    "",
    "会話あり、無限ループなしデス。まずはこちらからお楽しみくださいませ。",
    "会話なし、無限ループありです。うソこを一生拾い続けると誓った方のみどうぞ。",
    "最高記録を確認します。",
    "プログラムを終了します。",
};

const char kTextPauseTitle[] = "休憩中";
const char kTextPauseResume[] = "決定(攻撃)…休憩終了";
const char kTextPauseToTitle[] = "取消(低速)…タイトルへ戻る";
const char kTextPauseConfirm[] = "本当に！？（最終確認です！）";

const char kTextHiscoreTitle[] = "ハイスコア！";
const char kTextHiscoreValue[] = "ハイスコアは、 %05d 点 です！！！";
const char kTextHiscoreBack[] = "決定ボタンで戻ります。";

const char kTextFps[] = "FPS = %.2lf";
const char kTextRecordInvalid[] = "処理落ちが激しいので記録は無効です。";

const char* const kTextBgmCaption[5] = {
    "♪地底の朝焼け / 穴掘り楽団",
    "♪（仮）",
    "♪岩盤を越えて / 穴掘り楽団",
    "♪（仮）",
    "♪（仮）",
};

const char* const kBossAName = "穴掘り番長 ガリガリ";

const char* const kBossAIntro[6][3] = {
    {"おっと、ここから先は通さないよ！", "", ""},
    {"どいてくれないかな、急いでるんだ。", "", ""},
    {"この坑道はおいらの縄張りさ。", "通りたければ", "おいらを掘り負かしてみな！"},
    {"……言っても聞かなそうだね。", "", ""},
    {"話が早いね。", "それじゃあ、いくよ！", ""},
    {"しかたない。", "少しだけ遊んであげる！", ""},
};

const char* const kBossADefeat[6][3] = {
    {"うう、まいった……。", "おいらの自慢のドリルが", "へし折れちゃったよ。"},
    {"思ったより手ごわかったよ。", "", ""},
    {"この先はもっと深くて硬いぞ。", "", ""},
    {"だいじょうぶ、慣れてるから。", "", ""},
    {"ふん、せいぜい気をつけな！", "", ""},
    {"さて、先を急ごう。", "", ""},
};

const char* const kBossBName = "もぐロッカ？";
const char* const kBossCName = "（仮）";
const char* const kBossDName = "真のもぐロッカ(？)";
const char* const kBossEName = "（仮）";

const char* const kBossBIntro[3][3] = {
    {"（仮）", "", ""},
    {"（仮）", "", ""},
    {"（仮）", "", ""},
};

const char* const kBossBDefeat[9][3] = {
    {"（仮）", "", ""},
    {"（仮）", "", ""},
    {"（仮）", "", ""},
    {"（仮）", "", ""},
    {"（仮）", "", ""},
    {"（仮）", "", ""},
    {"（仮）", "", ""},
    {"（仮）", "", ""},
    {"（仮）", "", ""},
};

const char* const kBossCIntro[8][3] = {
    {"（仮）", "", ""},
    {"（仮）", "", ""},
    {"（仮）", "", ""},
    {"（仮）", "", ""},
    {"（仮）", "", ""},
    {"（仮）", "", ""},
    {"（仮）", "", ""},
    {"（仮）", "", ""},
};

const char* const kBossCDefeat[4][3] = {
    {"（仮）", "", ""},
    {"（仮）", "", ""},
    {"（仮）", "", ""},
    {"（仮）", "", ""},
};

const char* const kBossDIntro[8][3] = {
    {"（仮）", "", ""},
    {"（仮）", "", ""},
    {"（仮）", "", ""},
    {"（仮）", "", ""},
    {"（仮）", "", ""},
    {"（仮）", "", ""},
    {"（仮）", "", ""},
    {"（仮）", "", ""},
};

const char* const kBossDDefeat[6][3] = {
    {"（仮）", "", ""},
    {"（仮）", "", ""},
    {"（仮）", "", ""},
    {"（仮）", "", ""},
    {"（仮）", "", ""},
    {"（仮）", "", ""},
};

const char* const kBossEIntro[7][3] = {
    {"（仮）", "", ""},
    {"（仮）", "", ""},
    {"（仮）", "", ""},
    {"（仮）", "", ""},
    {"（仮）", "", ""},
    {"（仮）", "", ""},
    {"（仮）", "", ""},
};

const char* const kBossEDefeat[12][3] = {
    {"（仮）", "", ""},
    {"（仮）", "", ""},
    {"（仮）", "", ""},
    {"（仮）", "", ""},
    {"（仮）", "", ""},
    {"（仮）", "", ""},
    {"（仮）", "", ""},
    {"（仮）", "", ""},
    {"（仮）", "", ""},
    {"（仮）", "", ""},
    {"（仮）", "", ""},
    {"（仮）", "", ""},
};
