// The pictures of the choice, name and backlog scenes: the picture cards of a choice in
// their four looks, the picture each card's branch shows, the name-entry panel, the
// backlog window and the small buttons and voice icon.

#include <cmath>
#include <string>
#include <vector>

#include "demo/generator/art_choices.h"
#include "demo/generator/canvas.h"

namespace {

// Each card is 150 by 110; the sheet puts the four looks of a card side by side in one row and the
// two cards in two rows, so the cell for (card, look) starts at (look * 150, card * 110).
constexpr int kCardW = 150;
constexpr int kCardH = 110;

// The fills of the four looks, opaque so that a frame shows them exactly.
struct CardLook {
  // Appended to the card's label to make the group's use, as in "FLOWER-selected"; edge is the
  // Panel border, fill its inside and ink the label and READ mark.
  const char* name;
  Rgba edge;
  Rgba fill;
  Rgba ink;
};
// Indexed by look in WriteChoiceCards, whose test look >= 2 gives the two "taken" looks the READ
// mark as well.
constexpr CardLook kCardLooks[4] = {
    {"normal", {250, 250, 255}, {40, 50, 90}, {230, 230, 240}},
    {"selected", {255, 255, 255}, {230, 190, 80}, {40, 30, 20}},
    {"taken-normal", {160, 200, 255}, {60, 90, 120}, {160, 200, 255}},
    {"taken-selected", {255, 255, 255}, {160, 200, 240}, {30, 40, 70}},
};

// Five petals at 72-degree steps, each an ellipse of radius 0.7r whose centre lies r from the
// middle; the yellow centre of radius 0.5r is drawn last so it covers where the petals overlap.
void DrawFlower(Canvas& c, double cx, double cy, double r, Rgba petal) {
  for (int i = 0; i < 5; ++i) {
    const double angle = i * 2 * M_PI / 5;
    c.FillEllipse(cx + r * std::cos(angle), cy + r * std::sin(angle), r * 0.7, r * 0.7, petal);
  }
  c.FillEllipse(cx, cy, r * 0.5, r * 0.5, {250, 220, 90});
}

// Two diagonal lines, two pixels thick, run from the top corners to meet in the middle at 60% of
// the height. For w = 60 and h = 40, i runs to 30 and j = 30 * 40 * 6 / 10 / 30 = 24. w must be at
// least 2, since w / 2 is a divisor.
void DrawEnvelope(Canvas& c, int x, int y, int w, int h, Rgba paper, Rgba line) {
  c.FillRect(x, y, w, h, paper);
  for (int i = 0; i <= w / 2; ++i) {
    const int j = i * h * 6 / 10 / (w / 2);
    for (int t = 0; t < 2; ++t) {
      c.Set(x + i, y + j + t, line);
      c.Set(x + w - 1 - i, y + j + t, line);
    }
  }
}

// Card 0 gets the flower and any other card the envelope, both kept above the label row at y + 74.
void DrawCardIcon(Canvas& c, int card, int x, int y) {
  if (card == 0) {
    DrawFlower(c, x + kCardW / 2.0, y + 44, 16, {240, 130, 170});
  } else {
    DrawEnvelope(c, x + kCardW / 2 - 30, y + 22, 60, 40, {250, 245, 230}, {200, 90, 110});
  }
}

void WriteChoiceCards(Output& out) {
  const char* labels[2] = {"FLOWER", "LETTER"};
  // 600 by 220 pixels: four looks across, two cards down.
  Canvas sheet(kCardW * 4, kCardH * 2);
  std::vector<Frame> frames;
  for (int card = 0; card < 2; ++card) {
    for (int look = 0; look < 4; ++look) {
      const int x = look * kCardW, y = card * kCardH;
      const CardLook& style = kCardLooks[look];
      sheet.Panel(x, y, kCardW, kCardH, 3, style.edge, style.fill);
      DrawCardIcon(sheet, card, x, y);
      DrawCentredText(sheet, labels[card], 16, x, y + 74, kCardW, 24, style.ink);
      if (look >= 2) DrawText(sheet, "READ", 11, x + kCardW - 40, y + 6, style.ink);
      // Every cell is its own group, closed by kGroupEnd; card * 4 + look counts the cells in the
      // order they are pushed, so LETTER-selected is 1 * 4 + 1 = 5, matching its place in frames.
      frames.push_back(Cell(x, y, kCardW, kCardH));
      frames.push_back(kGroupEnd);
      out.Group("choice_cards.qng", card * 4 + look, std::string(labels[card]) + "-" + style.name);
    }
  }
  out.Write("choice_cards.qng", EncodeQng(sheet, frames));
}

// What each card's branch shows in the middle of the screen.
void WriteBranchPictures(Output& out) {
  constexpr int kW = 240, kH = 160;
  Canvas flowers(kW, kH);
  flowers.Panel(0, 0, kW, kH, 4, {250, 250, 255}, {120, 180, 110});
  // Seven flowers 30 px apart from x = 30 to 210, with heads cycling through y = 60, 90 and 120.
  // Each stem runs from the head down to 14 px above the bottom and is drawn first so the head
  // covers its top; for i = 4, x = 150, y = 90 and the stem is 160 - 14 - 90 = 56 high.
  for (int i = 0; i < 7; ++i) {
    const double x = 30 + i * 30, y = 60 + (i % 3) * 30;
    flowers.FillRect(static_cast<int>(x) - 1, static_cast<int>(y), 3, kH - 14 - static_cast<int>(y), {60, 120, 60});
    DrawFlower(flowers, x, y, 10, i % 2 == 0 ? Rgba{240, 130, 170} : Rgba{250, 240, 250});
  }
  out.Write("choice_flower.png", EncodePng(flowers, true));

  Canvas letter(kW, kH);
  letter.Panel(0, 0, kW, kH, 4, {250, 250, 255}, {210, 180, 150});
  letter.FillRect(40, 20, 160, 124, {252, 250, 240});
  for (int line = 0; line < 7; ++line) letter.FillRect(56, 36 + line * 15, line == 6 ? 70 : 128, 2, {120, 120, 160});
  letter.FillEllipse(176, 126, 10, 10, {200, 60, 80});
  out.Write("choice_letter.png", EncodePng(letter, true));
}

// The panel over which the text-input box asks for the name: a dark field under the box.
void WriteNameEntry(Output& out) {
  // The outer panel is partly see-through (alpha 240 and 220) while the inner field is opaque.
  Canvas panel(360, 110);
  panel.Panel(0, 0, 360, 110, 3, {250, 250, 255, 240}, {30, 40, 80, 220});
  panel.Panel(20, 46, 320, 40, 2, {160, 200, 255}, {10, 15, 35});
  DrawText(panel, "NAME", 14, 22, 16, {255, 224, 160});
  out.Write("name_entry.png", EncodePng(panel, true));
}

void WriteBacklogWindow(Output& out) {
  Canvas window(640, 440);
  window.Panel(0, 0, 640, 440, 3, {250, 250, 255, 240}, {15, 20, 50, 225});
  // The thin line at y = 40 separates the title row from the list area.
  window.FillRect(16, 40, 608, 2, {160, 200, 255, 200});
  DrawText(window, "BACKLOG", 16, 20, 12, {255, 224, 160});
  DrawText(window, "right click: close", 12, 480, 16, {200, 210, 230});
  out.Write("backlog_window.png", EncodePng(window, true));
}

// A speaker with two sound waves.
void DrawVoiceIcon(Canvas& c, int x, int y, Rgba colour) {
  // The speaker's body is a 5 by 8 block; the cone is six one-pixel columns, where column i spans
  // y + 8 - i to y + 16 + i.
  c.FillRect(x + 3, y + 8, 5, 8, colour);
  for (int i = 0; i < 6; ++i) c.FillRect(x + 8 + i, y + 8 - i, 1, 8 + 2 * i, colour);
  // Two arcs of radius 4 and 8 about (x + 15, y + 12); steps -6 to 6 times 0.12 cover about ±0.72
  // radians, each step setting one rounded pixel.
  for (int wave = 0; wave < 2; ++wave) {
    const double r = 4 + wave * 4;
    for (int step = -6; step <= 6; ++step) {
      const double angle = step * 0.12;
      c.Set(x + 15 + static_cast<int>(std::lround(r * std::cos(angle))),
            y + 12 + static_cast<int>(std::lround(r * std::sin(angle))), colour);
    }
  }
}

// Groups 0-1 the backlog button, 2-3 the voice icon, 4-5 the OK button; each normal then
// selected.
void WriteSceneButtons(Output& out) {
  // 88 + 48 + 160 = 296 wide and 28 high to fit the OK button; the LOG and voice cells use only
  // the top 24 rows.
  Canvas sheet(44 * 2 + 24 * 2 + 80 * 2, 28);
  std::vector<Frame> frames;
  // Group numbers are passed in, so the calls must come in the order 0 to 5 for each number to
  // match its cell's place in frames.
  const auto add = [&](int group, const std::string& use, int x, int w, int h) {
    frames.push_back(Cell(x, 0, w, h));
    frames.push_back(kGroupEnd);
    out.Group("scene_buttons.qng", group, use);
  };
  for (int look = 0; look < 2; ++look) {
    const Rgba fill = look == 0 ? Rgba{40, 50, 90, 200} : Rgba{230, 190, 80, 230};
    const Rgba ink = look == 0 ? Rgba{230, 230, 240} : Rgba{40, 30, 20};
    const std::string state = look == 0 ? "-normal" : "-selected";
    sheet.Panel(look * 44, 0, 44, 24, 2, {250, 250, 255, 230}, fill);
    DrawCentredText(sheet, "LOG", 14, look * 44, 0, 44, 24, ink);
    add(look, "LOG" + state, look * 44, 44, 24);
  }
  for (int look = 0; look < 2; ++look) {
    // No panel is drawn here, so the icon cells at x = 88 and 112 keep a transparent background.
    DrawVoiceIcon(sheet, 88 + look * 24, 0, look == 0 ? Rgba{120, 200, 255} : Rgba{255, 220, 90});
    add(2 + look, "voice-icon" + std::string(look == 0 ? "-normal" : "-selected"), 88 + look * 24, 24, 24);
  }
  for (int look = 0; look < 2; ++look) {
    // OK cells at x = 136 and 216, each 80 wide.
    const int x = 136 + look * 80;
    sheet.Panel(x, 0, 80, 28, 2, {250, 250, 255}, look == 0 ? Rgba{40, 50, 90} : Rgba{230, 190, 80});
    DrawCentredText(sheet, "OK", 16, x, 0, 80, 28, look == 0 ? Rgba{230, 230, 240} : Rgba{40, 30, 20});
    add(4 + look, "OK" + std::string(look == 0 ? "-normal" : "-selected"), x, 80, 28);
  }
  out.Write("scene_buttons.qng", EncodeQng(sheet, frames));
}

}  // namespace

// The order of these calls sets the order of the choice pictures' lines in the group table.
void WriteChoiceArt(Output& out) {
  WriteChoiceCards(out);
  WriteBranchPictures(out);
  WriteNameEntry(out);
  WriteBacklogWindow(out);
  WriteSceneButtons(out);
}
