/*
 * Turns a recorded page into per-piece positions and a bounding rectangle for the backlog viewer,
 * and answers its other geometry questions without keeping state. LayOutHistoryEntry walks the
 * pieces once with a LineCursor. A line break or a change of layer ends a line, and the first
 * drawn character after that can set a shift that moves its line to x 0. In stacked mode each
 * further layer gets a y offset below what came before. The other functions work on the heights,
 * rectangle and bottoms that such layouts give.
 */
#include "script/history_layout.h"

#include <algorithm>

#include "script/key_waits.h"

namespace {

// The running state of one page's layout.
struct LineCursor {
  bool shiftPending = false;
  int64_t shift = 0;
  // Added to each y; a stacked layer change sets it so the new layer starts lineMargin below the
  // bottom so far.
  int64_t dy = 0;
  int64_t lineEnd = 0;
  bool firstLineDone = false;
  bool anyDrawn = false;
  bool started = false;
  int32_t layer = 0;
};

// Only the first call sets firstLineEnd; each call moves lastLineEnd to the line just ended and
// asks for a new shift.
void EndLine(LineCursor& line, HistoryEntryLayout& layout) {
  if (!line.firstLineDone) layout.firstLineEnd = line.lineEnd;
  line.firstLineDone = true;
  layout.lastLineEnd = line.lineEnd;
  line.lineEnd = 0;
  line.shiftPending = true;
}

void ChangeLayer(LineCursor& line, HistoryEntryLayout& layout, const HistoryPiece& piece, bool stacked,
                 int32_t lineMargin) {
  if (line.started) {
    EndLine(line, layout);
    // Outside stacked mode a new layer's first line keeps its recorded x, as the page's first line
    // does.
    line.shiftPending = stacked;
    line.shift = 0;
    // Example: bottom 120, lineMargin 4, the layer's first piece at y 10: dy is 114, so that piece
    // lands at 124.
    if (stacked && line.anyDrawn) line.dy = layout.bottom + lineMargin - piece.y;
  }
  line.started = true;
  line.layer = piece.layer;
}

}  // namespace

bool IsHistoryCharacterKind(int32_t kind) {
  return kind == kHistoryTextKind || kind == kHistoryOriginalFontKind || kind == kHistoryGraphicFontKind;
}

HistoryEntryLayout LayOutHistoryEntry(std::span<const HistoryPiece> pieces, std::span<const HistoryPieceSize> sizes,
                                      bool stacked, int32_t lineMargin, int32_t rowsMargin) {
  HistoryEntryLayout layout;
  layout.at.resize(pieces.size());
  LineCursor line;
  line.shiftPending = stacked;
  for (size_t i = 0; i < pieces.size(); ++i) {
    const HistoryPiece& piece = pieces[i];
    if (!line.started || piece.layer != line.layer) ChangeLayer(line, layout, piece, stacked, lineMargin);
    if (piece.kind == kHistoryLineBreakKind) {
      EndLine(line, layout);
      continue;
    }
    if (!IsHistoryCharacterKind(piece.kind)) continue;
    if (line.shiftPending) {
      line.shift = piece.x;
      line.shiftPending = false;
    }
    // Example: a line starting at x 40 gets shift 40, so characters at 40 and 56 go to 0 and 16.
    const int64_t x = int64_t{piece.x} - line.shift;
    const int64_t y = int64_t{piece.y} + line.dy;
    layout.at[i] = {Clamp32(x), Clamp32(y)};
    // Missing sizes count as 0 x 0.
    const HistoryPieceSize size = i < sizes.size() ? sizes[i] : HistoryPieceSize{};
    const int64_t right = x + size.width;
    const int64_t bottom = y + size.height;
    if (!line.anyDrawn) {
      layout.left = x;
      layout.top = y;
      layout.right = right;
      layout.bottom = bottom;
    } else {
      layout.left = std::min(layout.left, x);
      layout.top = std::min(layout.top, y);
      layout.right = std::max(layout.right, right);
      layout.bottom = std::max(layout.bottom, bottom);
    }
    line.anyDrawn = true;
    line.lineEnd = std::max(line.lineEnd, right);
  }
  // Closes a last line that has content, or the only line so that firstLineEnd is set; after a
  // final line break nothing is closed again.
  if (line.lineEnd != 0 || !line.firstLineDone) EndLine(line, layout);
  layout.height = layout.bottom - layout.top + rowsMargin;
  return layout;
}

// Example: heights 30, 50, 40 and rectHeight 100: 40 at position 2, 90 at 1, and 120 would not
// fit, so the result is 1.
int32_t HistoryLastPosition(std::span<const int64_t> heights, int64_t rectHeight) {
  if (heights.empty()) return 0;
  int32_t position = static_cast<int32_t>(heights.size()) - 1;
  int64_t used = heights.back();
  while (position > 0 && used + heights[position - 1] <= rectHeight) {
    used += heights[position - 1];
    --position;
  }
  return position;
}

platform::Point PlaceHistorySoundIcon(int32_t type, int32_t width, int32_t height, const HistoryEntryLayout& layout,
                                      int32_t rowsMargin) {
  const int64_t bottom = layout.bottom + rowsMargin;
  // Measured from y 0, not from top: top 0, bottom 40 and an icon 16 high give 12.
  const int64_t centred = (bottom - rowsMargin - layout.top) / 2 - height / 2;
  const int64_t low = bottom - height - rowsMargin;
  int64_t x = 0;
  int64_t y = 0;
  switch (type) {
    case 1: y = centred; break;
    case 2: y = low + 5; break;
    case 3: x = layout.right; break;
    case 4: x = layout.right; y = centred; break;
    case 5: x = layout.right; y = low; break;
    case 6: x = layout.firstLineEnd; break;
    case 7: x = layout.lastLineEnd; y = low; break;
    case 8: x = -int64_t{width}; break;
    case 9: x = -int64_t{width}; y = centred; break;
    case 10: x = -int64_t{width}; y = low; break;
    default: break;
  }
  return {Clamp32(x), Clamp32(y)};
}

std::vector<bool> HistoryLineVisibility(std::span<const int64_t> bottoms, int64_t limit, bool completeOnly) {
  std::vector<bool> shown(bottoms.size());
  bool anyHidden = false;
  for (size_t i = 0; i < bottoms.size(); ++i) {
    shown[i] = bottoms[i] <= limit;
    anyHidden = anyHidden || !shown[i];
  }
  if (completeOnly && anyHidden) std::fill(shown.begin(), shown.end(), false);
  return shown;
}
