/*
 * Tests the update list parser and its reader. Each table case gives the text, the expected status
 * and, when one is kept, the fields of the last kept line: lines with an unknown or lower-case
 * letter are skipped, lines with too few words are dropped, and a path that leaves the folder, is
 * rooted, names a drive or holds a pattern refuses the whole list, keeps no lines and names the
 * bad line. Further tests cover the limit of 512 kept lines, the refused line's text and reading
 * the list from the current folder into the global UpdateList.
 */
#include "updater/update_list.h"

#include <gtest/gtest.h>

#include <string>

#include "support/temp_dir.h"

namespace {

using updater::ListStatus;

// One case of the table; op left at 0 means only the status is checked.
struct ParseCase {
  const char* label;
  std::string text;
  ListStatus status;
  // The first kept line, when one is.
  char op = 0;
  // Expected name, source and entry of the last kept line; empty where the line has none.
  std::string name{};
  std::string source{};
  std::string entry{};
};

TEST(UpdateListParse, LinesToOperations) {
  const ParseCase cases[] = {
      {"tabs", "C\ta.txt\n", ListStatus::Read, 'C', "a.txt"},
      {"CRLF", "R\tbgm\\a.ogg\r\n", ListStatus::Read, 'R', "bgm\\a.ogg"},
      {"spaces for tabs", "C   a.txt  \n", ListStatus::Read, 'C', "a.txt"},
      {"no separator at all", "Ca.txt", ListStatus::Read, 'C', "a.txt"},
      {"C takes one word", "C a b c", ListStatus::Read, 'C', "a"},
      {"I with two words", "I a b", ListStatus::Read, 'I', "a", "b", "b"},
      {"I with three words", "I a b c", ListStatus::Read, 'I', "a", "b", "c"},
      {"P alone", "P\n", ListStatus::Read, 'P', ""},
      {"E takes anything", "E whatever words\n", ListStatus::Read, 'E', ""},
      {"C alone", "C\n", ListStatus::NothingKept},
      {"I with one word", "I a\n", ListStatus::NothingKept},
      {"lower case", "c x\n", ListStatus::NothingKept},
      {"empty", "", ListStatus::NothingKept},
      {"unknown letters", "X a\n#b\n\n", ListStatus::NothingKept},
      {"skipped lines before", "x\nC\n\nN\n", ListStatus::Read, 'N', ""},
      {"a zero byte ends the line", std::string("C a\0b", 5), ListStatus::Read, 'C', "a"},
      {"255 bytes", "C " + std::string(253, 'n'), ListStatus::Read, 'C', std::string(253, 'n')},
      // A longer line is read as lines of 255 bytes: the rest of it is a line of its own.
      {"256 bytes", "C " + std::string(253, 'n') + "x", ListStatus::Read, 'C', std::string(253, 'n')},
      {"a long comment", "#" + std::string(600, 'x') + "\nC a\n", ListStatus::Read, 'C', "a"},
      {"a long comment's rest", std::string(255, '#') + "R b\r\n", ListStatus::Read, 'R', "b"},
      {"a long comment's rest refused", std::string(255, '#') + "C ..\\b\n", ListStatus::Refused},
      {"parent folder", "C ..\\x\n", ListStatus::Refused},
      {"parent folder inside", "C a/../../x\n", ListStatus::Refused},
      {"rooted", "C \\x\n", ListStatus::Refused},
      {"drive", "C C:x\n", ListStatus::Refused},
      {"pattern", "C a*b\n", ListStatus::Refused},
      {"one-character pattern", "R a?b\n", ListStatus::Refused},
      {"parent folder as an archive", "I ..\\data01.qnc x\n", ListStatus::Refused},
      {"parent folder as a source", "I data01.qnc ..\\x\n", ListStatus::Refused},
      {"rooted source archive", "P /tmp/patch.qnc\n", ListStatus::Refused},
      // 表 ends in the byte of the backslash: part of its character, not a separator.
      {"trail byte 0x5C", "C \x95\x5c.txt\n", ListStatus::Read, 'C', "\x95\x5c.txt"},
  };
  for (const ParseCase& test : cases) {
    SCOPED_TRACE(test.label);
    updater::UpdateListRecord list;
    const updater::ListResult result = updater::ParseUpdateList(test.text, list);
    EXPECT_EQ(result.status, test.status);
    if (test.status == ListStatus::Refused) {
      // A refused list keeps no lines at all, even ones read before the bad line, and reports the
      // bad line.
      EXPECT_EQ(list.lineCount, 0);
      EXPECT_FALSE(result.badLine.empty());
    }
    if (test.op == 0) continue;
    ASSERT_GE(list.lineCount, 1);
    // The last kept line is checked, so in "skipped lines before" the N line is the one compared.
    const size_t last = static_cast<size_t>(list.lineCount) - 1;
    EXPECT_EQ(list.lineOps[last], static_cast<uint8_t>(test.op));
    EXPECT_EQ(list.lineNames[last], test.name);
    EXPECT_EQ(list.lineSources[last], test.source);
    EXPECT_EQ(list.lineEntries[last], test.entry);
  }
}

// 512 kept lines interleaved with skipped ones; whatever follows, even a refused line or a
// 300-byte line, is never looked at, and index 511 holds f511.
TEST(UpdateListParse, LinesPastTheFiveHundredTwelfthKeptAreIgnored) {
  std::string text;
  for (int i = 0; i < 512; ++i) text += "x skipped\nC f" + std::to_string(i) + "\n";
  for (const std::string& more : {std::string(), std::string("C f512\nC ..\\x\n" + std::string(300, 'I'))}) {
    SCOPED_TRACE(more);
    updater::UpdateListRecord list;
    EXPECT_EQ(updater::ParseUpdateList(text + more, list).status, ListStatus::Read);
    EXPECT_EQ(list.lineCount, 512);
    EXPECT_EQ(list.lineNames[511], "f511");
  }
}

TEST(UpdateListParse, RefusedLineIsNamed) {
  updater::UpdateListRecord list;
  // The bad line is reported without its CR LF.
  const updater::ListResult result = updater::ParseUpdateList("C a\r\nC ..\\b\r\nC c\r\n", list);
  EXPECT_EQ(result.status, ListStatus::Refused);
  EXPECT_EQ(result.badLine, "C ..\\b");
}

TEST(UpdateListRead, FromTheCurrentFolder) {
  quon_test::TempDir folder;
  // Before the file exists the reader reports NotOpened; the file is then found as update.LST,
  // while the crash fixture names it UpDate.lst, and its lines land in the global UpdateList.
  EXPECT_EQ(updater::ReadUpdateList().status, ListStatus::NotOpened);
  folder.Write("update.LST", "C\ta\nI\tdata01.qnc\tb\n");
  EXPECT_EQ(updater::ReadUpdateList().status, ListStatus::Read);
  EXPECT_EQ(updater::UpdateList.lineCount, 2);
  EXPECT_EQ(updater::UpdateList.lineEntries[1], "b");
}

}  // namespace
