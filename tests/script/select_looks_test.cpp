/*
 * Tests of how a choice lays out and draws its items: where text items go and which rectangles
 * they get, their colours by mode and by whether they were taken before, the order of SelectMode's
 * arguments, plain texts, the flags, cells and sounds of mouse and hover items, the error boxes
 * for missing layers, and AlreadyIndicatePreceding. Most tests run a script through the fixture
 * with the fake host deciding at once. They take their looks inside the host's onWait hook at the
 * first wait, because the sprites exist only while the choice is waiting. SelectMode's own test
 * calls the command handler directly with arguments built by hand.
 */
#include <gtest/gtest.h>

#include "select_fixture.h"

namespace quon_test {
namespace {

// Compares the four edges one by one so that a failing check can print the edges it wants.
bool SameRect(const AreaRect& a, const AreaRect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Three items one step apart from (10, 5): the sprites, and rectangles from the position
// alone cut midway between the texts, from the layer's TextRect, or as given.
TEST_F(SelectTest, TextChoicesArePlacedAndGetTheirRectangles) {
  // UseLayers puts the choice layer at (0, 0); moving it to (100, 200) shows which parts of a
  // rectangle are relative to the layer.
  UseLayers();
  classGraphicLayer* layer = list_.FindLayer(kChoiceLayer);
  layer->X = 100;
  layer->Y = 200;
  // Puts items on the choice layer starting at x 10, y 5, with 30 between items, as in the looks
  // checked below.
  const int32_t position[5] = {kChoiceLayer, 10, 5, 0, 30};
  std::copy_n(position, 5, theSystemData.SelectPositionValues);
  const int32_t w = theMainWindow.width;
  // Case2 with a first argument of 0 makes no item, so only three looks come back, for a, b and c.
  const char* kThree = "Select() { Case(\"a\") { } Case2(0, \"gap\") { } Case(\"b\") { } Case(\"c\") { } }";

  std::vector<AreaLook> looks = LooksOf(kThree);
  ASSERT_EQ(looks.size(), 3u);
  // The tops 235 and 265 are layer Y 200 plus sprite y 35 and 65, and each bottom is one less than
  // the next top. The first top, 190, is half a step of 30 above 205. Each rectangle runs from
  // layer X 100 across the window's width.
  const AreaRect cut[3] = {{100, 190, 100 + w, 234}, {100, 235, 100 + w, 264}, {100, 265, 100 + w, 310}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    // Normal sprites are shown in colour 0 of the mode; selected ones are hidden in colour 1 until
    // the item is highlighted.
    EXPECT_EQ(looks[i].normal, (SpriteLook{10, 5 + 30 * i, 0x030303, -1, 1}));
    EXPECT_EQ(looks[i].selected, (SpriteLook{10, 5 + 30 * i, 0xFFFFFF, -1, 0}));
    EXPECT_TRUE(SameRect(looks[i].rect, cut[i])) << looks[i].rect.top << " " << looks[i].rect.bottom;
  }

  // The left and right edges become layer X plus the TextRect's 0 and 300.
  layer->TextRect = {0, 0, 300, 100};
  looks = LooksOf(kThree);
  ASSERT_EQ(looks.size(), 3u);
  EXPECT_TRUE(SameRect(looks[1].rect, {100, 230, 400, 265}));

  // With all its numbers given, an item has its sprite at (50, 60) and takes 1, 2, 3, 4 as its
  // rectangle, with no layer offset added.
  looks = LooksOf("Select() { Case(\"a\", 50, 60, 1, 2, 3, 4) { } Case(\"b\", -1, 60) { } }");
  ASSERT_EQ(looks.size(), 2u);
  EXPECT_TRUE(SameRect(looks[0].rect, {1, 2, 3, 4}));
  EXPECT_EQ(looks[0].normal.x, 50);
  EXPECT_EQ(looks[0].normal.y, 60);
  // A negative coordinate keeps the place by id.
  EXPECT_EQ(looks[1].normal.x, 10);
  // The given y of 60 is dropped as well: 5 + 30 × id 1 = 35.
  EXPECT_EQ(looks[1].normal.y, 35);
}

// Colours by mode and by the taken state, from the select id or from the read mark.
TEST_F(SelectTest, TakenItemsShowInTheTakenColoursWhereTheyAreSet) {
  UseLayers();
  struct Case {
    const char* name;
    int32_t takenNormal;
    int32_t takenSelected;
    bool autoSet;
    int64_t item1Normal;
    int64_t item1Selected;
  };
  // A taken colour of -1 falls back to the ordinary colour of the same state, one colour at a
  // time, as the third case shows.
  const Case cases[] = {
      {"taken colours", 0x111111, 0x222222, false, 0x111111, 0x222222},
      {"taken colours unset", -1, -1, false, 0x030303, 0xFFFFFF},
      {"only the normal one", 0x111111, -1, false, 0x111111, 0xFFFFFF},
      {"by the read mark", 0x111111, 0x222222, true, 0x111111, 0x222222},
  };
  // SelectID(5) files the marks under id 5, which MarkSelectChoiceTaken fills below.
  const std::string script = "SelectID(5); Select() { Case(\"a\") { } Case(\"b\") { } }";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the marks that earlier cases left in the global store.
    theAlreadyData.Clear();
    theSystemData.SelectModeValues[2] = c.takenNormal;
    theSystemData.SelectModeValues[3] = c.takenSelected;
    theSystemData.SelectIDAutoSet = c.autoSet ? 1 : 0;
    if (c.autoSet) {
      // A first play of the same script enters the second body, marking its "{".
      host_.outcomes = {Decided(1)};
      Run("Select() { Case(\"a\") { } Case(\"b\") { } }");
    } else {
      // Marks item 1 under select id 5 as taken, so that this case needs no first play.
      MarkSelectChoiceTaken(5, 2, 1, 1);
    }
    const std::vector<AreaLook> looks =
        LooksOf(c.autoSet ? "Select() { Case(\"a\") { } Case(\"b\") { } }" : script);
    ASSERT_EQ(looks.size(), 2u);
    // Item 0 was never taken and keeps the mode's colours in every case.
    EXPECT_EQ(looks[0].normal.color, 0x030303);
    EXPECT_EQ(looks[0].selected.color, 0xFFFFFF);
    EXPECT_EQ(looks[1].normal.color, c.item1Normal);
    EXPECT_EQ(looks[1].selected.color, c.item1Selected);
  }
}

TEST_F(SelectTest, ModeTwoDrawsTheTextAndAHighlightCellAndModeOneNothing) {
  UseLayers();
  // Slots 4 to 6 of the mode values: 2 as the mode, then the cell layer and the cell group used
  // for the highlight.
  theSystemData.SelectModeValues[4] = 2;
  theSystemData.SelectModeValues[5] = kCellLayer;
  theSystemData.SelectModeValues[6] = 1;
  // Passing false reads cell groups instead of colours. The IndicateString checks that a plain
  // text in the block does not become an item.
  std::vector<AreaLook> looks = LooksOf("Select() { Case(\"a\") { } IndicateString(\"x\", 0, 0); }", false);
  ASSERT_EQ(looks.size(), 1u);
  EXPECT_EQ(looks[0].normal, SpriteLook{});
  // Mode two has no normal sprite; its highlight is group 1 of the cell layer at the item's place,
  // hidden until highlighted.
  EXPECT_EQ(looks[0].selected, (SpriteLook{0, 0, -1, 1, 0}));

  theSystemData.SelectModeValues[4] = 1;
  looks = LooksOf("Select() { Case(\"a\") { } }");
  ASSERT_EQ(looks.size(), 1u);
  EXPECT_EQ(looks[0].normal, SpriteLook{});
  EXPECT_EQ(looks[0].selected, SpriteLook{});
}

TEST_F(SelectTest, SelectModeTakesItsColoursInItsOwnOrder) {
  struct Case {
    std::vector<int32_t> arguments;
    std::vector<int32_t> values;
  };
  // Distinct start values show which slots each call leaves alone.
  const std::vector<int32_t> start = {1, 2, 3, 4, 0, 5, 6};
  // The first argument goes to slot 4; after it, the pairs fill slots 1, 0 and then 3, 2. Mode 0
  // alone resets slots 0 to 3 to fixed defaults. Modes 1 and 2 change slot 4 only, and 7 or no
  // argument changes nothing.
  const Case cases[] = {
      {{0, 10, 20, 30, 40}, {20, 10, 40, 30, 0, 5, 6}},
      {{0}, {-1, 0xF2D51F, -1, -1, 0, 5, 6}},
      {{1}, {1, 2, 3, 4, 1, 5, 6}},
      {{2}, {1, 2, 3, 4, 2, 5, 6}},
      {{2, 20, 3}, {1, 2, 3, 4, 2, 20, 3}},
      {{7}, start},
      {{}, start},
  };
  for (const Case& c : cases) {
    // Resets the global mode values for each case, because every call writes them.
    std::copy(start.begin(), start.end(), theSystemData.SelectModeValues);
    CommandArguments arguments;
    arguments.count = static_cast<uint32_t>(c.arguments.size());
    for (size_t i = 0; i < c.arguments.size(); ++i) {
      // Each argument is built as an integer constant, so the handler runs without a script being
      // parsed.
      arguments.items[i].kind = ScriptOperandKind::IntegerConstant;
      arguments.items[i].value = ArgumentValue::Integer;
      arguments.items[i].integer = c.arguments[i];
    }
    CommandSelectMode(*engine_, arguments);
    EXPECT_EQ(std::vector<int32_t>(theSystemData.SelectModeValues, theSystemData.SelectModeValues + 7), c.values)
        << testing::PrintToString(c.arguments);
  }
}

TEST_F(SelectTest, PlainTextsAreCentredOnTheirPoint) {
  UseLayers();
  LooksOf("Select() { IndicateString(\"abcd\", 320, 40); IndicateStringC(\"abcd\", 320, 80); Case(\"a\") { } }");
  // The sprites left after the run.
  const std::vector<SpriteLook> sprites = SpritesOn(kChoiceLayer, true);
  // Deleted when the choice ended; the looks are taken from the first wait.
  EXPECT_TRUE(sprites.empty());
  std::vector<SpriteLook> shown;
  host_.outcomes = {Decided(0)};
  host_.onWait = [&](classSelecter&) {
    if (shown.empty()) shown = SpritesOn(kChoiceLayer, true);
  };
  // There is no item here, so only the plain texts are on the layer when the sprites are counted.
  Run("Select() { IndicateString(\"abcd\", 320, 40); IndicateStringC(\"abcd\", 320, 80); }");
  // At least two, since only the first two sprites are checked.
  ASSERT_GE(shown.size(), 2u);
  EXPECT_EQ(shown[0], (SpriteLook{320, 40, 0x030303, -1, 1}));
  // Four bytes of 12: the middle of its 48 at 320.
  EXPECT_EQ(shown[1], (SpriteLook{296, 80, 0x030303, -1, 1}));
}

TEST_F(SelectTest, MouseItemsTakeTheirFlagsCellsAndStates) {
  UseLayers();
  // The areas with their sprites' looks, taken while the sprites exist.
  struct Seen {
    SelectArea area;
    SpriteLook normal;
    SpriteLook selected;
    SpriteLook disabled;
  };
  std::vector<Seen> areas;
  host_.outcomes = {Decided(0)};
  // Copies each area whole, so that fields can be read after the choice has freed it.
  host_.onWait = [&](classSelecter& selecter) {
    if (!areas.empty()) return;
    for (const SelectArea* area = selecter.first; area != nullptr; area = area->next) {
      areas.push_back({*area, LookOf(area->normalSprite, false), LookOf(area->selectedSprite, false),
                       LookOf(area->disabledSprite, false)});
    }
  };
  // Item 2 under select id 2 is taken, which gives MouseCase2Already its taken cells.
  MarkSelectChoiceTaken(2, 4, 2, 1);
  Run("SelectID(2); MouseSelect() {"
      " MouseCase(0, 0, 10, 10, 31, 32, 0, 0, 0, 1, 7, 9, 0x4F) { }"
      " MouseCase2(0, 20, 0, 30, 10, 31, 32, 20, 0, 0, 1, 2, -1, -1, 0x40) { }"
      " MouseCase2Already(1, 40, 0, 50, 10, 31, 32, 40, 0, 0, 1, 2, 2, 1, 0, 8) { }"
      " MouseKeyCase(4, 1) { }"
      "}");
  ASSERT_EQ(areas.size(), 4u);
  const SelectArea& mouse = areas[0].area;
  // The flag argument 0x4F sets the five switches checked here on the first item.
  EXPECT_EQ(mouse.showSelectCursor, 0);
  EXPECT_EQ(mouse.noHoverLink, 1);
  EXPECT_EQ(mouse.noDecide, 1);
  EXPECT_EQ(mouse.skipInNavigation, 1);
  EXPECT_EQ(mouse.hoverDecides, 1);
  EXPECT_EQ(mouse.selectSound, 7);
  // The fake host knows only voices 7 and 8, so 7 is kept as the select sound and 9 is dropped.
  EXPECT_EQ(mouse.decideSound, kNoAreaSound) << "voice 9 does not exist";
  EXPECT_EQ(areas[0].normal, (SpriteLook{0, 0, -1, 0, 1}));
  EXPECT_EQ(areas[0].selected, (SpriteLook{0, 0, -1, 1, 0}));

  const SelectArea& disabled = areas[1].area;
  // MouseCase2's leading 0 leaves the item disabled: its normal sprite is hidden and its disabled
  // sprite, group 2 at (20, 0), is shown.
  EXPECT_EQ(disabled.disabled, 1);
  EXPECT_EQ(disabled.showSelectCursor, 0);
  EXPECT_EQ(disabled.hoverDecides, 0) << "0x40 is MouseCase's alone";
  EXPECT_EQ(areas[1].normal.visible, 0);
  EXPECT_EQ(areas[1].disabled, (SpriteLook{20, 0, -1, 2, 1}));

  // Item 2 was taken: the taken cells, in the order normal, selected, disabled.
  EXPECT_EQ(areas[2].normal.cell, 2);
  EXPECT_EQ(areas[2].selected.cell, 1);
  EXPECT_EQ(areas[2].disabled.cell, 0);
  // Voice 8 exists, so the taken item keeps its select sound.
  EXPECT_EQ(areas[2].area.selectSound, 8);

  // A second argument alone: the button everywhere.
  const SelectArea& wheel = areas[3].area;
  // MouseKeyCase is a mouse area with no place of its own; button 4 is wheel up.
  EXPECT_EQ(wheel.kind, AreaMouse);
  EXPECT_EQ(wheel.button, AreaWheelUp);
  EXPECT_TRUE(SameRect(wheel.rect, {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}));
  EXPECT_EQ(wheel.skipInNavigation, 0);
  // No error box: every layer these items name exists.
  EXPECT_TRUE(BoxTexts().empty());
}

// The hover items highlight and never decide: disabled hover rectangles that the keys
// pass over, shown selected while the pointer is on them. IndicateUsualTimeCase's
// picture starts after its delay: an empty frame of that long comes first.
TEST_F(SelectTest, HoverItemsHighlightAndNeverDecide) {
  UseLayers();
  struct Seen {
    SelectArea area;
    SpriteLook normal;
    SpriteLook selected;
    std::vector<FrameRecord> frames;
  };
  std::vector<Seen> areas;
  host_.outcomes = {Decided(3)};
  host_.onWait = [&](classSelecter& selecter) {
    if (!areas.empty()) return;
    for (const SelectArea* area = selecter.first; area != nullptr; area = area->next) {
      const classSprite* selected = area->selectedSprite;
      areas.push_back({*area, LookOf(area->normalSprite, false), LookOf(selected, false),
                       selected != nullptr ? selected->Frames : std::vector<FrameRecord>{}});
    }
  };
  Run("MouseSelect() {\n"
      "  IndicateCase(0, 0, 9, 9, 31, 32, 1, 2, 0, 1, 7) {\n  }\n"
      "  IndicateUsualCase(31, 32, 3, 4, 2, 8) {\n  }\n"
      "  IndicateUsualTimeCase(250, 31, 32, 5, 6, 1) {\n  }\n"
      "  MouseCase(20, 0, 29, 9) {\n    Flag[1] = 1;\n  }\n"
      "}\n");
  ASSERT_EQ(areas.size(), 4u);
  const AreaRect everywhere{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
  // IndicateCase takes the rectangle it is given; the two usual cases cover the whole plane.
  const AreaRect rects[3] = {{0, 0, 9, 9}, everywhere, everywhere};
  for (int i = 0; i < 3; ++i) {
    const SelectArea& hover = areas[i].area;
    EXPECT_EQ(hover.id, i);
    EXPECT_EQ(hover.kind, AreaHover) << i;
    EXPECT_EQ(hover.disabled, 1) << i;
    EXPECT_EQ(hover.skipInNavigation, 1) << i;
    EXPECT_TRUE(SameRect(hover.rect, rects[i])) << i;
  }
  // Cell groups 0 and 1 at (1, 2) come from IndicateCase's arguments, and voice 7 exists.
  EXPECT_EQ(areas[0].normal, (SpriteLook{1, 2, -1, 0, 1}));
  EXPECT_EQ(areas[0].selected, (SpriteLook{1, 2, -1, 1, 0}));
  EXPECT_EQ(areas[0].area.selectSound, 7);
  EXPECT_EQ(areas[1].normal, SpriteLook{}) << "a selected sprite alone";
  EXPECT_EQ(areas[1].selected, (SpriteLook{3, 4, -1, 2, 0}));
  EXPECT_EQ(areas[1].area.selectSound, 8);
  // The timed one is visible from the start, and its delay is part of its animation.
  EXPECT_EQ(areas[2].selected.visible, 1);
  ASSERT_EQ(areas[2].frames.size(), 2u);
  EXPECT_EQ(areas[2].frames[0].duration, 250);
  EXPECT_EQ(areas[2].frames[0].w, 0) << "the delay shows nothing";
  // Group 1 of the cell table is the record at x 8 lasting 100 ms.
  EXPECT_EQ(areas[2].frames[1].x, 8) << "then the group's own frame";
  EXPECT_EQ(areas[2].frames[1].duration, 100);
  EXPECT_EQ(areas[2].area.selectSound, kNoAreaSound) << "no sound given";
  // Decided(3) picks the MouseCase, because the three hover items take ids 0 to 2; its body sets
  // the flag.
  EXPECT_EQ(engine_->Flag[1], 1);
}

TEST_F(SelectTest, MissingLayersShowTheirBoxesOnlyForTheItemsThatReportThem) {
  UseLayers();
  host_.outcomes = {Decided(0)};
  Run("MouseSelect() {"
      " MouseCase(0, 0, 10, 10, 40, 32, 0, 0, 0, 1) { }"
      " MouseCase2(1, 0, 0, 10, 10, 31, 41, 0, 0, -1, -1, 2) { }"
      " MouseCase(0, 0, 10, 10, 40, 32, 0, 0, -1, -1) { }"
      " MouseKeyCase(1, 0, 0, 10, 10, 40, 41, 0, 0, 0, 1) { }"
      " AlreadyIndicatePreceding(31, 42, 0, 1) { }"
      "}");
  // SelectLine counts items from 1 within the block. Only the first, second and fifth items
  // report, while the third and fourth, which also name missing layers, show no box.
  const std::vector<std::string> expected = {
      "Display Graphic Layer Not Found\n\nCommand[MouseCase]\nScripte[start.qns]\n\nGraphicLayerNumber[40]\n"
      "SelectLine[1]",
      "Sprite Base Graphic Layer Not Found\n\nCommand[MouseCase]\nScripte[start.qns]\n\nGraphicLayerNumber[41]\n"
      "SelectLine[2]",
      "Sprite Base Graphic Layer Not Found\n\nCommand[AlreadyIndicatePreceding]\nScripte[start.qns]\n\n"
      "GraphicLayerNumber[42]\nSelectLine[5]"};
  EXPECT_EQ(BoxTexts(), expected);
}

TEST_F(SelectTest, AlreadyIndicatePrecedingShowsWhetherTheItemBeforeWasTaken) {
  UseLayers();
  // Item 0 under select id 6 is taken; item 1 is not.
  MarkSelectChoiceTaken(6, 4, 0, 1);
  std::vector<SpriteLook> shown;
  host_.outcomes = {Decided(0)};
  host_.onWait = [&](classSelecter&) {
    // Reads cell groups, not colours, of the item layer's sprites during the wait.
    if (shown.empty()) shown = SpritesOn(kItemLayer, false);
  };
  Run("SelectID(6); Select() { Case(\"a\") { } AlreadyIndicatePreceding(31, 32, 0, 1) { }"
      " Case(\"b\") { } AlreadyIndicatePreceding(31, 32, 100, 7, 0, 1) { } }");
  // The first beside the taken item at its place, the second at its point for the
  // item not taken.
  EXPECT_EQ(shown, (std::vector<SpriteLook>{{0, 0, -1, 1, 1}, {100, 7, -1, 0, 1}}));
}

}  // namespace
}  // namespace quon_test
