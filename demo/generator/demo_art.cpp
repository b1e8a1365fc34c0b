// Draws the demo game's pictures and writes them, with their cell tables, into the
// demo folder, together with "cell_groups.txt", the list of every picture's cell
// groups that the scripts use. The output is kept in the project, so playing needs no
// run of this program; run it again only after changing a picture here:
//   demo_art <demo folder>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "demo/generator/art_choices.h"
#include "demo/generator/art_output.h"
#include "demo/generator/art_title.h"
#include "demo/generator/art_transitions.h"

namespace {

// Each column is filled from its sine crest to the bottom; max keeps a crest above the top edge
// from starting off the canvas. With base 340 and amplitude 30 the crests lie between 310 and 370.
void DrawHills(Canvas& c, double base, double amplitude, double wavelength, double phase, Rgba colour) {
  for (int x = 0; x < c.width; ++x) {
    const int top = static_cast<int>(base - amplitude * std::sin(x / wavelength + phase));
    for (int y = std::max(top, 0); y < c.height; ++y) c.Set(x, y, colour);
  }
}

Canvas MeadowBackground() {
  Canvas c(kGameWidth, kGameHeight);
  // The sun, then five clouds at alpha 150 alternating between y = 70 and 100, then the far and
  // near hills, the near ones drawn last to cover.
  c.VerticalGradient(0, 0, kGameWidth, kGameHeight, {70, 120, 200}, {250, 200, 150});
  c.FillEllipse(480, 150, 46, 46, {255, 240, 190});
  for (int i = 0; i < 5; ++i) c.FillEllipse(90 + i * 120, 70 + (i % 2) * 30, 50, 16, {255, 255, 255, 150});
  DrawHills(c, 340, 30, 90, 0.0, {110, 160, 90});
  DrawHills(c, 390, 20, 60, 1.7, {70, 130, 70});
  return c;
}

Canvas RoomBackground() {
  Canvas c(kGameWidth, kGameHeight);
  // The wall gradient covers the top 330 rows and the floor the 150 below; the 6 px skirting over
  // y = 326 to 331 hides the seam.
  c.VerticalGradient(0, 0, kGameWidth, 330, {205, 190, 160}, {185, 165, 135});
  c.VerticalGradient(0, 330, kGameWidth, 150, {120, 85, 60}, {90, 60, 40});
  c.FillRect(0, 326, kGameWidth, 6, {70, 50, 35});
  c.Panel(380, 60, 200, 160, 8, {240, 235, 225}, {150, 190, 230});
  // Bars through the middle of the window (380 + 96 = 476, 60 + 76 = 136) split it into four
  // panes.
  c.FillRect(476, 60, 8, 160, {240, 235, 225});
  c.FillRect(380, 136, 200, 8, {240, 235, 225});
  c.Panel(60, 250, 180, 110, 6, {100, 70, 50}, {140, 100, 70});
  return c;
}

// A small figure; the eyes are open, half shut or shut.
Canvas CharacterCell(int eyes) {
  Canvas c(160, 320);
  const Rgba skin{250, 220, 195}, hair{90, 60, 110}, dress{200, 80, 100}, ink{40, 30, 50};
  // The drawing order matters: dress, neck, back hair, face over the hair's middle, then the
  // fringe on top.
  c.FillEllipse(80, 250, 62, 90, dress);
  c.FillEllipse(80, 150, 14, 20, skin);
  c.FillEllipse(80, 95, 52, 56, hair);
  c.FillEllipse(80, 105, 42, 44, skin);
  c.FillEllipse(80, 66, 46, 22, hair);
  // Eyes at x = 63 and 97; 0 draws open, 1 half shut and 2 a shut line; any other value draws no
  // eyes.
  for (int side : {-1, 1}) {
    const double ex = 80 + side * 17;
    if (eyes == 0) c.FillEllipse(ex, 108, 6, 9, ink);
    if (eyes == 1) c.FillEllipse(ex, 111, 6, 4, ink);
    if (eyes == 2) c.FillRect(static_cast<int>(ex) - 6, 111, 12, 2, ink);
  }
  c.FillEllipse(80, 130, 7, 3, {210, 90, 90});
  return c;
}

void WriteCharacter(Output& out) {
  Canvas sheet(160 * 3, 320);
  for (int eyes = 0; eyes < 3; ++eyes) sheet.Paste(CharacterCell(eyes), 160 * eyes, 0);
  // Group 0 shows open for 2400, half for 70, shut for 90, half for 70, then JumpTo(0) sends it
  // back to its first frame, so a blink takes 230 of each 2630. Group 1, the last, needs no
  // closing kGroupEnd.
  const std::vector<Frame> frames = {
      // Group 0: standing, blinking now and then.
      Cell(0, 0, 160, 320, 2400), Cell(160, 0, 160, 320, 70), Cell(320, 0, 160, 320, 90),
      Cell(160, 0, 160, 320, 70), JumpTo(0), kGroupEnd,
      // Group 1: eyes shut.
      Cell(320, 0, 160, 320)};
  out.Write("chara.qng", EncodeQng(sheet, frames));
  // These lines may follow the Write because the group table is only written at the end of main.
  out.Group("chara.qng", 0, "standing-blinking");
  out.Group("chara.qng", 1, "eyes-shut");
}

void WriteWindows(Output& out) {
  Canvas window(600, 130);
  window.Panel(0, 0, 600, 130, 3, {250, 250, 255, 230}, {20, 30, 70, 170});
  out.Write("window.png", EncodePng(window, true));
  Canvas name(150, 34);
  name.Panel(0, 0, 150, 34, 2, {250, 250, 255, 230}, {60, 30, 80, 200});
  out.Write("namebox.png", EncodePng(name, true));
}

// The mode buttons in their normal and selected looks, one cell group each.
void WriteButtons(Output& out) {
  const char* labels[] = {"SKIP", "AUTO", "READ", "HIDE"};
  constexpr int kW = 70, kH = 24;
  // 280 by 48: one column per label, normal looks on top and selected below; the group is i * 2 +
  // look, so AUTO-selected is 3.
  Canvas sheet(kW * 4, kH * 2);
  std::vector<Frame> frames;
  for (int i = 0; i < 4; ++i)
    for (int look = 0; look < 2; ++look) {
      const Rgba fill = look == 0 ? Rgba{40, 50, 90, 200} : Rgba{230, 190, 80, 230};
      const Rgba ink = look == 0 ? Rgba{230, 230, 240} : Rgba{40, 30, 20};
      sheet.Panel(i * kW, look * kH, kW, kH, 2, {250, 250, 255, 230}, fill);
      DrawCentredText(sheet, labels[i], 14, i * kW, look * kH, kW, kH, ink);
      frames.push_back(Cell(i * kW, look * kH, kW, kH));
      frames.push_back(kGroupEnd);
      out.Group("buttons.qng", i * 2 + look, std::string(labels[i]) + (look == 0 ? "-normal" : "-selected"));
    }
  out.Write("buttons.qng", EncodeQng(sheet, frames));
}

// Group 0 is the key-wait icon, a bouncing arrow pointing down; groups 1 to 4 the mode icons in the
// order of the mode icon slots: auto, already-read skip, skip, already-read text.
void WriteSystemPicture(Output& out) {
  constexpr int kIcon = 16, kBadgeW = 56, kBadgeH = 16;
  // 120 by 64: four 16-px arrow frames on the top left, and the badge column at x = 64 with one
  // 16-high badge per row.
  Canvas sheet(kIcon * 4 + kBadgeW, kBadgeH * 4);
  std::vector<Frame> frames;
  for (int step = 0; step < 4; ++step) {
    // lift runs 0, 1, 2, 1, so with 150 per frame and the jump back to frame 0 the arrow bobs down
    // and back.
    const int lift = step < 3 ? step : 1;
    // Row 0 spans 13 pixels (i from -6 to 6), narrowing by two per row to one pixel at row 6,
    // which gives a downward triangle.
    for (int row = 0; row < 7; ++row)
      for (int i = row - 6; i <= 6 - row; ++i) sheet.Set(step * kIcon + 8 + i, 4 + row + lift, {255, 235, 120});
    frames.push_back(Cell(step * kIcon, 0, kIcon, kIcon, 150));
  }
  frames.push_back(JumpTo(0));
  frames.push_back(kGroupEnd);
  out.Group("system.qng", 0, "key-wait-icon");
  const char* badges[] = {"AUTO", "R-SKIP", "SKIP", "READ"};
  for (int i = 0; i < 4; ++i) {
    const int x = kIcon * 4, y = i * kBadgeH;
    sheet.Panel(x, y, kBadgeW, kBadgeH, 1, {255, 255, 255, 230}, {180, 40, 60, 220});
    DrawCentredText(sheet, badges[i], 11, x, y, kBadgeW, kBadgeH, {255, 255, 255});
    frames.push_back(Cell(x, y, kBadgeW, kBadgeH));
    frames.push_back(kGroupEnd);
    out.Group("system.qng", i + 1, std::string("mode-icon-") + badges[i]);
  }
  out.Write("system.qng", EncodeQng(sheet, frames));
}

// Three glyphs for the picture-font escape: a heart, a star and a note.
void WriteGraphicFont(Output& out) {
  constexpr int kCell = 24;
  Canvas sheet(kCell * 3, kCell);
  // Two circles at x = 7.5 and 16.5 form the heart's top, then a triangle from 21 wide at y = 11
  // down to a point at y = 20.
  sheet.FillEllipse(7.5, 9, 5.5, 5.5, {230, 60, 90});
  sheet.FillEllipse(16.5, 9, 5.5, 5.5, {230, 60, 90});
  for (int row = 0; row < 10; ++row)
    for (int i = -(10 - row); i <= 10 - row; ++i) sheet.Set(12 + i, 11 + row, {230, 60, 90});
  for (int y = 0; y < kCell; ++y)
    for (int x = 0; x < kCell; ++x) {
      const double dx = x + 0.5 - 12, dy = y + 0.5 - 12;
      const double angle = std::atan2(dy, dx), radius = std::hypot(dx, dy);
      // |cos(2.5 * angle)| repeats five times per turn, giving five points that reach radius 10
      // between valleys of radius 5; the phase turns the star.
      const double edge = 5 + 5 * std::pow(std::fabs(std::cos(2.5 * angle + 1.5708 * 0.5)), 3);
      if (radius <= edge) sheet.Set(kCell + x, y, {250, 200, 40});
    }
  // Note head at (57, 18), stem 14 high at x = 61 and a 7-wide flag at its top.
  sheet.FillEllipse(2 * kCell + 9, 18, 5, 4, {60, 120, 220});
  sheet.FillRect(2 * kCell + 13, 4, 2, 14, {60, 120, 220});
  sheet.FillRect(2 * kCell + 13, 4, 7, 3, {60, 120, 220});
  std::vector<Frame> frames;
  const char* names[] = {"heart", "star", "note"};
  for (int i = 0; i < 3; ++i) {
    frames.push_back(Cell(i * kCell, 0, kCell, kCell));
    frames.push_back(kGroupEnd);
    out.Group("gfont.qng", i, std::string("glyph-") + names[i]);
  }
  out.Write("gfont.qng", EncodeQng(sheet, frames));
}

}  // namespace

int main(int argc, char** argv) {
  // A wrong argument count returns 2, set apart from the 1 of a failed write.
  if (argc != 2) {
    std::fprintf(stderr, "usage: demo_art <demo folder>\n");
    return 2;
  }
  // The group table starts with a header line; each Group call appends one line.
  Output out{argv[1], "# picture group use: the cell groups the demo's scripts use\n"};
  out.Write("bg_meadow.png", EncodePng(MeadowBackground(), false));
  out.Write("bg_room.png", EncodePng(RoomBackground(), false));
  WriteCharacter(out);
  WriteWindows(out);
  WriteButtons(out);
  WriteSystemPicture(out);
  WriteGraphicFont(out);
  WriteTransitionArt(out);
  WriteChoiceArt(out);
  WriteTitleArt(out);
  // Written last so it holds the groups of every picture; every file is attempted even after a
  // failure, and ok decides the exit code.
  out.Write("cell_groups.txt", std::vector<uint8_t>(out.groupTable.begin(), out.groupTable.end()));
  return out.ok ? 0 : 1;
}
