# cmake -DFOLDER=<icons folder> -DIDS=<id;id...> -DOUTPUT=<file.cpp> -P embed_icons.cmake
# Writes IconResource over the bytes of FOLDER/<id>.bmp for every id.

set(arrays "")
set(rows "")
foreach(id IN LISTS IDS)
  file(READ ${FOLDER}/${id}.bmp hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(APPEND arrays "const uint8_t kIcon${id}[] = {${bytes}};\n")
  string(APPEND rows "    {${id}, kIcon${id}},\n")
endforeach()

file(WRITE ${OUTPUT}.new "// Written by resources/embed_icons.cmake from resources/icons.
#include \"resources/icons.h\"

#include <iterator>

namespace {

${arrays}
struct IconRow {
  uint32_t id;
  std::span<const uint8_t> bytes;
};

const IconRow kIcons[] = {
${rows}};

}  // namespace

std::span<const uint8_t> IconResource(uint32_t id) {
  for (const IconRow& row : kIcons) {
    if (row.id == id) return row.bytes;
  }
  return {};
}
")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
