/*
 * Reads each argument from index first on as an integer, texts as 0; empty once first reaches
 * count.
 */
#include "script/command_arguments.h"

std::vector<int32_t> IntegersFrom(const CommandArguments& arguments, uint32_t first) {
  std::vector<int32_t> values;
  for (uint32_t i = first; i < arguments.count; ++i) values.push_back(arguments.Int(i));
  return values;
}
