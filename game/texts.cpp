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
