/*
 * Draws the title screen's pictures: an opaque spring background, a logo and a list panel with
 * alpha, and one sheet holding every button and save-slot cell. Cells are added through a lambda
 * that pairs each with a group end and numbers the groups in call order, so the group table and
 * the QNG cell table line up. Japanese labels pass through ShiftJis before drawing.
 */
#include "demo/generator/art_title.h"

#include <cmath>
#include <optional>
#include <string>

#include "platform/core/codepage.h"

namespace {

// The generator's texts are written in UTF-8; the rasteriser takes Shift-JIS.
std::string ShiftJis(const char* utf8) { return platform::Utf8ToShiftJis(utf8).value_or(""); }

// A translucent ellipse 0.8 times as tall as wide, then a paler smaller one up and to the left as
// a highlight; overlapping blossoms blend.
void DrawBlossom(Canvas& c, double cx, double cy, double r) {
  c.FillEllipse(cx, cy, r, r * 0.8, {250, 190, 210, 200});
  c.FillEllipse(cx - r * 0.4, cy - r * 0.2, r * 0.6, r * 0.5, {255, 215, 230, 170});
}

// A spring sky over two hills, a cherry tree on the left and petals in the air.
Canvas TitleBackground() {
  Canvas c(kGameWidth, kGameHeight);
  c.VerticalGradient(0, 0, kGameWidth, kGameHeight, {150, 190, 235}, {250, 220, 230});
  // For each column, the far hill's crest lies within 360 ± 25 and the near one's within 410 ± 18;
  // the near hill is filled second so it covers the far one.
  for (int x = 0; x < kGameWidth; ++x) {
    const int far = static_cast<int>(360 - 25 * std::sin(x / 110.0 + 0.6));
    const int near = static_cast<int>(410 - 18 * std::sin(x / 70.0 + 2.1));
    for (int y = far; y < kGameHeight; ++y) c.Set(x, y, {150, 190, 130});
    for (int y = near; y < kGameHeight; ++y) c.Set(x, y, {105, 160, 100});
  }
  // The trunk is 18 wide from y = 220 to 420; the branches are two runs of 60 squares, one
  // climbing right one pixel per step, the other climbing left half a pixel per step.
  c.FillRect(78, 220, 18, 200, {110, 75, 60});
  for (int t = 0; t < 60; ++t) {
    c.FillRect(88 + t, 250 - t, 7, 7, {110, 75, 60});
    c.FillRect(84 - t / 2, 260 - t, 6, 6, {110, 75, 60});
  }
  // Each row is x, y and radius.
  const double blossoms[][3] = {{60, 190, 48},  {120, 170, 52}, {30, 140, 40}, {95, 120, 46},
                                {150, 230, 36}, {20, 230, 34},  {160, 140, 34}};
  for (const auto& b : blossoms) DrawBlossom(c, b[0], b[1], b[2]);
  for (int i = 0; i < 24; ++i) {
    // Scattered by quadratics in i taken modulo the size: for i = 1, x = 127 and y = 82 % 330 + 20
    // = 102, so petals keep to y between 20 and 350.
    const double x = std::fmod(37.0 * i * i + 90 * i, 640.0);
    const double y = std::fmod(53.0 * i + 29.0 * i * i, 330.0) + 20;
    c.FillEllipse(x, y, 4, 2.5, {255, 200, 220, 210});
  }
  return c;
}

// The game's name over its English line, with a soft shadow.
Canvas TitleLogo() {
  Canvas c(400, 130);
  const std::string name = ShiftJis("春の手紙");
  // TextWidth measures in bold, as DrawText draws by default. The shadow is drawn first, 3 px
  // right and down and translucent.
  const int x = (400 - TextWidth(name, 64)) / 2;
  DrawText(c, name, 64, x + 3, 11, {90, 50, 80, 140});
  DrawText(c, name, 64, x, 8, {200, 70, 110});
  DrawCentredText(c, "A LETTER IN SPRING", 18, 0, 90, 400, 30, {120, 70, 100});
  return c;
}

// The dark panel that the scene list and the load screen are drawn on.
Canvas ListPanel() {
  Canvas c(600, 440);
  c.Panel(0, 0, 600, 440, 3, {250, 240, 250, 230}, {30, 30, 60, 200});
  return c;
}

// Buttons fill two 200-wide columns in rows 0 to 160, slots lie at y = 160 and 230, and the back
// buttons at x = 300 and 420 on row 230.
constexpr int kButtonW = 200, kButtonH = 40;
constexpr int kSlotW = 295, kSlotH = 70;
constexpr int kBackW = 120, kBackH = 30;

// height is the font height; a selected button is gold with dark ink.
void Button(Canvas& sheet, const std::string& label, int x, int y, int w, int h, int height, bool selected) {
  const Rgba fill = selected ? Rgba{245, 200, 90, 240} : Rgba{60, 50, 100, 210};
  const Rgba ink = selected ? Rgba{60, 30, 30} : Rgba{255, 245, 250};
  sheet.Panel(x, y, w, h, 2, {255, 250, 255, 240}, fill);
  DrawCentredText(sheet, label, height, x, y, w, h, ink);
}

}  // namespace

void WriteTitleArt(Output& out) {
  out.Write("title_back.png", EncodePng(TitleBackground(), false));
  out.Write("title_logo.png", EncodePng(TitleLogo(), true));
  out.Write("title_panel.png", EncodePng(ListPanel(), true));

  Canvas sheet(600, 300);
  std::vector<Frame> frames;
  // Shared with add, which hands out numbers in call order: START-normal 0 to END-selected 7, then
  // slots 8 to 10 and BACK 11 and 12.
  int group = 0;
  const auto add = [&](int x, int y, int w, int h, const std::string& use) {
    frames.push_back(Cell(x, y, w, h));
    frames.push_back(kGroupEnd);
    out.Group("title_parts.qng", group++, use);
  };
  const char* labels[] = {"はじめから", "シーンをえらぶ", "ロード", "おわる"};
  const char* uses[] = {"START", "SCENES", "LOAD", "END"};
  for (int i = 0; i < 4; ++i) {
    for (int look = 0; look < 2; ++look) {
      Button(sheet, ShiftJis(labels[i]), look * kButtonW, i * kButtonH, kButtonW, kButtonH, 20, look == 1);
      add(look * kButtonW, i * kButtonH, kButtonW, kButtonH, std::string(uses[i]) + (look == 0 ? "-normal" : "-selected"));
    }
  }
  // The selected slot has a 3 px border against the normal slot's 2; the empty slot is dimmer and
  // carries its own label.
  sheet.Panel(0, 160, kSlotW, kSlotH, 2, {200, 200, 230, 230}, {50, 50, 90, 220});
  add(0, 160, kSlotW, kSlotH, "slot-normal");
  sheet.Panel(300, 160, kSlotW, kSlotH, 3, {255, 220, 120, 250}, {90, 70, 120, 230});
  add(300, 160, kSlotW, kSlotH, "slot-selected");
  sheet.Panel(0, 230, kSlotW, kSlotH, 2, {130, 130, 150, 200}, {40, 40, 55, 180});
  DrawCentredText(sheet, ShiftJis("空きスロット"), 16, 0, 230, kSlotW, kSlotH, {150, 150, 170});
  add(0, 230, kSlotW, kSlotH, "slot-empty");
  for (int look = 0; look < 2; ++look) {
    Button(sheet, ShiftJis("もどる"), 300 + look * kBackW, 230, kBackW, kBackH, 16, look == 1);
    add(300 + look * kBackW, 230, kBackW, kBackH, look == 0 ? "BACK-normal" : "BACK-selected");
  }
  out.Write("title_parts.qng", EncodeQng(sheet, frames));
}
