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

const char kTextNoConfigFile[] = "mogurokka: cannot create system/config.hsd: the game needs a writable folder system/ in the folder it starts in";
const char kTextBadWindowScale[] = "mogurokka: the window scale in system/config.hsd (word 9) is %d: set it to 0 (none), 1 (1.5), 2 (1.6), 3 (2.0) or 4 (2.5), or delete the file for the defaults";
const char kTextNoPicture[] = "mogurokka: cannot load the picture %s: grp.hsd (or the folder grp) is missing or damaged; put the game's data back in the folder it starts in";

// Music captions: the note sign, the title, " / " and the composer.
const char* const kTextBgmCaption[5] = {
    "♪地底の朝焼け / 穴掘り楽団",
    "♪なりきりロックンロール / 穴掘り楽団",
    "♪岩盤を越えて / 穴掘り楽団",
    "♪しずくの迷宮 / 穴掘り楽団",
    "♪真打ち登場！ / 穴掘り楽団",
};

// The staff roll; line 0 is the title and the version, line 11 the production credit.
const StaffText kTextStaff[kStaffTextCount] = {
    {"もぐロッカ", "Ver1.20b", ""},
    {"企画", "土竜 ほりこ", ""},
    {"プログラム", "穴熊 掘太郎", ""},
    {"グラフィック", "土竜 さくら", ""},
    {"音楽", "穴掘り楽団", ""},
    {"効果音", "岩井 ドカン", "石田 ガツン"},
    {"シナリオ", "地中 ふみ", ""},
    {"テストプレイ", "坑道 あゆむ", "深掘 もぐ太"},
    {"協力", "地底ライブハウス友の会", ""},
    {"スペシャルサンクス", "遊んでくれたあなた", ""},
    {"監督", "穴熊 掘太郎", ""},
    {"制作", "地下百階ほりほり工房", ""},
};

// Boss A: the mine's boss blocks the tunnel.
const char* const kBossAName = "穴掘り番長 ガリガリ";

const char* const kBossAIntro[6][3] = {
    {"おっと、ここから先は通さないよ！", "", ""},
    {"どいてよ、ライブに遅れちゃう！", "", ""},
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

// Boss B: a fan in the hero's costume, calling itself by the hero's name.
const char* const kBossBName = "もぐロッカ？";

const char* const kBossBIntro[3][3] = {
    {"おれが地底のスター、もぐロッカだ！", "", ""},
    {"へえ、ぼくと同じ名前だね。", "", ""},
    {"同じ……？まあいい、勝負だ！", "", ""},
};

const char* const kBossBDefeat[9][3] = {
    {"うう、なんて強さだ……。", "もしかして、あんたは……", ""},
    {"うん、ぼくがもぐロッカ。", "今夜のライブの主役さ。", ""},
    {"ほ、本物だったー！？", "あとでサインくれ！", ""},
    {"いいよ、ライブのあとでね。", "", ""},
    {"会場はもっと地の底だぞ。", "", ""},
    {"知ってる。ありがとう。", "", ""},
    {"……でも、あきらめないからな！", "", ""},
    {"え？", "", ""},
    {"いつか本物を超えてみせる！", "", ""},
};

// Boss C: the limestone cave's keeper, who loves quiet.
const char* const kBossCName = "鍾乳洞の主 ポタリ";

const char* const kBossCIntro[8][3] = {
    {"ぽたり、ぽたり……", "しずくの音しか聞こえない", "静かな洞くつへようこそ。"},
    {"こんにちは！通してもらえる？", "", ""},
    {"背中のそれ、ギターかしら？", "うるさいのはお断りよ。", ""},
    {"今夜、地の底でライブなんだ。", "みんな待ってるんだよ。", ""},
    {"ライブですって？", "何百年もかけて育った", "つららが割れてしまうわ。"},
    {"じゃあ、そーっと通るから！", "", ""},
    {"いいえ、だめ。", "どうしても通りたいなら", "しずくの雨を越えてごらん！"},
    {"しずくの雨かあ。", "いいね、リズムに乗って", "よけてみせるよ！"},
};

const char* const kBossCDefeat[4][3] = {
    {"しずくを全部よけるなんて……", "なかなかのリズム感ね。", ""},
    {"しずくの音、いい音だったよ。", "新曲に使わせてね。", ""},
    {"ふふ、好きになさい。", "この先の舞台には気をつけて。", ""},
    {"舞台に何かいるの？", "……まあ、行けばわかるか。", "今日はにぎやかな日だなあ。"},
};

// Boss D: the stage's lighting hand in a giant costume, after the lead part.
const char* const kBossDName = "真のもぐロッカ(？)";

const char* const kBossDIntro[8][3] = {
    {"よく来たな、ちびっこモグラ。", "わしこそが真のもぐロッカ！", "今夜の舞台はわしのものだ！"},
    {"ほんとに？ぼくを知ってる？", "", ""},
    {"知らん！", "舞台に立つ者こそが主役よ！", ""},
    {"ライブは名前じゃないよ。", "音で勝負しなきゃ。", ""},
    {"ほほう、言うではないか。", "ならば、わしの自慢の", "特大弾幕を聴かせてやろう！"},
    {"弾幕は聴くものじゃないけど……", "いいよ、受けて立つ！", ""},
    {"がっはっは！", "その意気やよし！", ""},
    {"開演前のリハーサルだ！", "", ""},
};

const char* const kBossDDefeat[6][3] = {
    {"ぐぬぬ……", "わしの特大弾幕が", "すべて見切られるとは……。"},
    {"いい演奏だったよ。", "ちょっと音が大きすぎたけど。", ""},
    {"……実はわし、", "この舞台の照明係でな。", "一度主役をやってみたかったのだ。"},
    {"じゃあ、今夜の照明よろしくね！", "", ""},
    {"う、うむ！任せておけ！", "……む？舞台の上に誰かおるぞ。", ""},
    {"あの衣装……まさか、あの子？", "", ""},
};

// Boss E: boss B is back, waiting on the stage itself.
const char* const kBossEName = "帰ってきたもぐロッカ？";

const char* const kBossEIntro[7][3] = {
    {"やっぱりきみだったんだね。", "まだあきらめてなかったの？", ""},
    {"言っただろ、", "いつか本物を超えてみせるって！", ""},
    {"それで、ステージの上で待ってたの？", "", ""},
    {"お客さんはもう集まってる。", "勝ったほうが今夜の主役だ！", ""},
    {"……わかった。", "", "最高のライブにしよう！"},
    {"そうこなくっちゃ！", "", ""},
    {"いくよ！", "これが本物の", "もぐロッカのロックだ！"},
};

const char* const kBossEDefeat[12][3] = {
    {"はあ、はあ……", "やっぱりかなわないや。", ""},
    {"きみもなかなかだったよ。", "あの弾幕、いいリズムだった。", ""},
    {"ほんとはさ、", "あんたのライブを初めて見て", "ずっと憧れてたんだ。"},
    {"……そうだったんだ。", "だからその衣装なんだね。", ""},
    {"ねえ、よかったら", "一緒にステージに立たない？", ""},
    {"えっ！？", "", ""},
    {"ちょうどベースがいないんだ。", "", ""},
    {"やるやる！", "ベースなら毎晩", "穴の中で練習してたんだ！"},
    {"じゃあ、決まりだね。", "", ""},
    {"衣装はこのままでいいか？", "", ""},
    {"もちろん。", "", "今夜はもぐロッカが二人だ！"},
    {"よーし、地底のみんなー！", "お待たせしましたー！", "ライブの始まりだーっ！"},
};
