#pragma once

// The updater's texts: its string table (1, 3 and 4; the others are not used) and the
// texts of its dialog, in Shift-JIS.

namespace resources {

// 「硝子色の遠景」　アップデート
constexpr char kUpdateDialogCaption[] = "\x81u\x8f\xc9\x8eq\x90" "F\x82\xcc\x89\x93\x8ci\x81v\x81@\x83" "A\x83" "b\x83v\x83" "f\x81[\x83g";
// アップデートを行います
constexpr char kUpdateIntroText[] = "\x83" "A\x83" "b\x83v\x83" "f\x81[\x83g\x82\xf0\x8ds\x82\xa2\x82\xdc\x82\xb7";
// 参照
constexpr char kUpdateBrowseText[] = "\x8eQ\x8f\xc6";
// 実行
constexpr char kUpdateRunText[] = "\x8e\xc0\x8ds";
// ｷｬﾝｾﾙ
constexpr char kUpdateCancelText[] = "\xb7\xac\xdd\xbe\xd9";
// String 1: the install folder below the programs folder, with a separator at each end.
constexpr char kUpdateString1[] = "\\Vesk\\\x8f\xc9\x8eq\x90" "F\x82\xcc\x89\x93\x8ci\\";
// SOFTWARE\Vesk\硝子色の遠景
constexpr char kUpdateString3[] = "SOFTWARE\\Vesk\\\x8f\xc9\x8eq\x90" "F\x82\xcc\x89\x93\x8ci";
// 硝子色の遠景
constexpr char kUpdateString4[] = "\x8f\xc9\x8eq\x90" "F\x82\xcc\x89\x93\x8ci";
// 　アップデート
constexpr char kUpdateTitleTail[] = "\x81@\x83" "A\x83" "b\x83v\x83" "f\x81[\x83g";

}  // namespace resources
