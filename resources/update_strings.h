#pragma once

// The updater's string table (1, 3 and 4; the others are not used) and the tail of its
// title line, in Shift-JIS. The dialog's own texts are in its template.

namespace resources {

// String 1: the install folder below the programs folder, with a separator at each end.
constexpr char kUpdateString1[] = "\\Vesk\\\x8f\xc9\x8eq\x90" "F\x82\xcc\x89\x93\x8ci\\";
// SOFTWARE\Vesk\硝子色の遠景
constexpr char kUpdateString3[] = "SOFTWARE\\Vesk\\\x8f\xc9\x8eq\x90" "F\x82\xcc\x89\x93\x8ci";
// 硝子色の遠景
constexpr char kUpdateString4[] = "\x8f\xc9\x8eq\x90" "F\x82\xcc\x89\x93\x8ci";
// 　アップデート
constexpr char kUpdateTitleTail[] = "\x81@\x83" "A\x83" "b\x83v\x83" "f\x81[\x83g";

}  // namespace resources
