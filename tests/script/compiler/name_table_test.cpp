#include "script/compiler/name_table.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// Names kept as the compiler keeps them: NUL-ended, one after another in a pool.
struct Pool {
  uint32_t Append(const std::string& name) {
    const auto offset = static_cast<uint32_t>(bytes.size());
    bytes.insert(bytes.end(), name.begin(), name.end());
    bytes.push_back(0);
    return offset;
  }
  std::vector<uint8_t> bytes;
};

// Against a map on random names, many sharing prefixes and some repeated, across the
// table's growth: every name finds the operand it was first added with, and no other
// name is found.
TEST(NameTable, FindsTheFirstOperandOfEachNameAsAMapDoes) {
  std::mt19937 random(3);
  Pool pool;
  NameTable table;
  std::map<std::string, uint32_t> reference;
  for (uint32_t operand = 0; operand < 5000; ++operand) {
    std::string name = "L" + std::to_string(random() % 3000);
    if (operand % 7 == 0) name.pop_back();
    const uint32_t offset = pool.Append(name);
    table.Add(name, offset, operand, pool.bytes);
    reference.try_emplace(name, operand);
  }
  for (const auto& [name, operand] : reference) {
    ASSERT_EQ(table.Find(name, pool.bytes), operand) << name;
    EXPECT_FALSE(table.Find(name + "x", pool.bytes).has_value()) << name;
  }
  EXPECT_FALSE(table.Find("L3000", pool.bytes).has_value());
}

TEST(NameTable, AnEmptyTableAndAnEmptyName) {
  Pool pool;
  NameTable table;
  EXPECT_FALSE(table.Find("", pool.bytes).has_value());
  table.Add("", pool.Append(""), 4, pool.bytes);
  EXPECT_EQ(table.Find("", pool.bytes), 4u);
  EXPECT_FALSE(table.Find("a", pool.bytes).has_value());
}

}  // namespace
