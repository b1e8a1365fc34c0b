#pragma once

// Where the backlog viewer puts a recorded page: a pure function of the pieces and the
// sizes of their sprites, kept apart from the viewer so that it can be checked alone.

#include <cstdint>
#include <span>
#include <vector>

#include "platform/ui/window_messages.h"
#include "script/history.h"

struct HistoryPieceSize {
  int32_t width = 0;
  int32_t height = 0;
};

// One page laid out, in text-rectangle coordinates of the layer each piece goes on,
// before the page's vertical offset.
struct HistoryEntryLayout {
  // One per piece; pieces of unknown kinds stay at 0, 0 and are not drawn.
  std::vector<platform::Point> at;
  // The union of the drawn pieces' rectangles; all zero for a page without any.
  int64_t left = 0;
  int64_t top = 0;
  int64_t right = 0;
  int64_t bottom = 0;
  // Where the first and the last line end on the right.
  int64_t firstLineEnd = 0;
  int64_t lastLineEnd = 0;
  // What the page takes of the column: its height plus the rows margin.
  int64_t height = 0;
};

// The kinds the viewer draws.
bool IsHistoryCharacterKind(int32_t kind);

// Each line after a line break starts at the left edge. stacked (the history window):
// the first line too, and the pieces of each further layer go below what came before,
// lineMargin lower.
HistoryEntryLayout LayOutHistoryEntry(std::span<const HistoryPiece> pieces, std::span<const HistoryPieceSize> sizes,
                                      bool stacked, int32_t lineMargin, int32_t rowsMargin);

// The first position from which the pages up to the newest fit into the rectangle's
// height, laid out upwards from the newest; the newest alone when it does not fit.
int32_t HistoryLastPosition(std::span<const int64_t> heights, int64_t rectHeight);

// Where a voice icon of width x height goes for the placement type (0-10, any other
// as 0), relative to the page's origin, before the configured offsets.
platform::Point PlaceHistorySoundIcon(int32_t type, int32_t width, int32_t height, const HistoryEntryLayout& layout,
                                      int32_t rowsMargin);

// Which character sprites of a page stay shown: those whose bottom (relative to the
// rectangle's top) stays within limit; with completeOnly none once any is cut off.
std::vector<bool> HistoryLineVisibility(std::span<const int64_t> bottoms, int64_t limit, bool completeOnly);
