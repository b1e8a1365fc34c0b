/*
 * Checks the selecter's area list, hit testing, key, mouse and message matching, keyboard and
 * pointer navigation, decisions, and how areas show their state. Most tests arm the selecter, feed
 * messages straight to OnMessage on this thread, and then read Decided, ChosenId or CurrentId.
 * Table tests rebuild selecter_ for each case, so areas, the current selection and a decision
 * never carry over from one case to the next. Sounds are read back from the recording fixture with
 * Take, which also empties it.
 */
#include <gtest/gtest.h>

#include "selecter_fixture.h"

namespace selecter_test {
namespace {

// A new selecter starts in state 2 with an empty list. Its last point is INT32_MAX on both axes,
// so any real pointer position differs from it. Each of prevKeys and nextKeys holds four keys, and
// decideKeys is empty.
TEST_F(SelecterTest, StartsWithStateTwoTheDefaultKeysAndNoPointSeen) {
  EXPECT_EQ(selecter_->state, 2);
  EXPECT_EQ(selecter_->first, nullptr);
  EXPECT_EQ(selecter_->lastPointX, 0x7FFFFFFF);
  EXPECT_EQ(selecter_->lastPointY, 0x7FFFFFFF);
  for (const uint32_t key : {platform::VK_UP, platform::VK_LEFT, 104, 100}) {
    EXPECT_TRUE(selecter_->prevKeys.Contains(key)) << key;
  }
  for (const uint32_t key : {platform::VK_DOWN, platform::VK_RIGHT, 98, 102}) {
    EXPECT_TRUE(selecter_->nextKeys.Contains(key)) << key;
  }
  EXPECT_EQ(selecter_->decideKeys.Count(), 0u);
}

TEST_F(SelecterTest, AreasKeepAscendingIdsAndEqualIdsInCreationOrder) {
  // AddArea keeps ids ascending, and the second 3 goes after the first one. The list reads -2, 1,
  // 3, 3, 5, and FindArea returns the earlier 3, which is secondThree->prev.
  for (const int32_t id : {5, 1, 3, -2}) selecter_->AddArea(id);
  SelectArea* secondThree = selecter_->AddArea(3);
  EXPECT_EQ(Ids(*selecter_), (std::vector<int32_t>{-2, 1, 3, 3, 5}));
  EXPECT_EQ(selecter_->first->next->next->next, secondThree);
  EXPECT_EQ(selecter_->last->prev, secondThree);
  EXPECT_EQ(selecter_->FindArea(3), secondThree->prev);
  EXPECT_EQ(selecter_->FindArea(7), nullptr);
}

TEST_F(SelecterTest, DeletingAnAreaMendsTheListAndForgetsIt) {
  std::vector<SelectArea*> areas = Row(3);
  areas[0]->right = areas[1];
  areas[2]->left = areas[1];
  selecter_->current = areas[1];
  // DeleteArea removes one area by id and returns false once none with that id is left. Removing
  // area 2 also clears current and the left and right links that pointed at it.
  EXPECT_TRUE(selecter_->DeleteArea(2));
  EXPECT_FALSE(selecter_->DeleteArea(2));
  EXPECT_EQ(Ids(*selecter_), (std::vector<int32_t>{1, 3}));
  EXPECT_EQ(selecter_->last->prev, selecter_->first);
  EXPECT_EQ(selecter_->current, nullptr);
  EXPECT_EQ(areas[0]->right, nullptr);
  EXPECT_EQ(areas[2]->left, nullptr);

  // Deleting every area leaves both ends of the list null.
  EXPECT_TRUE(selecter_->DeleteArea(1));
  EXPECT_TRUE(selecter_->DeleteArea(3));
  EXPECT_EQ(selecter_->first, nullptr);
  EXPECT_EQ(selecter_->last, nullptr);
}

TEST_F(SelecterTest, HitTestTakesTheLaterAreaUnlessAnEarlierOneDecidesOnHover) {
  struct Case {
    const char* name;
    int x;
    int y;
    int32_t expected;  // 0: none
  };
  // Areas 1 and 2 overlap on 10..20 in both axes. Area 3 covers x 40..49 and area 4 covers x
  // 45..60, so both hold x 45..49.
  Rect(1, 0, 0, 20, 20);
  Rect(2, 10, 10, 30, 30);
  Rect(3, 40, 0, 49, 9)->hoverDecides = 1;
  Rect(4, 45, 0, 60, 9);
  Rect(5, 0, 40, 9, 47)->disabled = 1;
  Rect(6, 30, 40, 20, 47);  // inverted
  const std::vector<Case> cases = {
      {"overlap goes to the later", 15, 15, 2},
      {"bounds are inclusive", 20, 20, 2},
      {"only the first", 5, 5, 1},
      {"hover-decides wins at once", 46, 5, 3},
      {"after it", 55, 5, 4},
      {"disabled never hits", 5, 45, 0},
      {"inverted holds nothing", 25, 45, 0},
  };
  // (46,5) lies in both 3 and 4. Area 4 comes later, but 3 decides on hover, so HitTest returns 3
  // as soon as it reaches it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SelectArea* hit = selecter_->HitTest(c.x, c.y);
    EXPECT_EQ(hit ? hit->id : 0, c.expected);
  }
  // An area spanning the whole int32 range shows that the inclusive bounds hold at the extremes.
  Rect(7, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
  EXPECT_EQ(selecter_->HitTest(INT32_MAX, INT32_MIN)->id, 7);
}

TEST_F(SelecterTest, KeyAreasIgnoreRepeatsUnlessTheyMatchWhileHeld) {
  SelectArea* once = selecter_->AddArea(1);
  once->SetKey('A');
  SelectArea* held = selecter_->AddArea(2);
  held->SetKeyHeld('B', 1);
  SelectArea* off = selecter_->AddArea(3);
  off->SetKey('C');
  off->disabled = 1;
  // kRepeated adds the key-was-down bit. A SetKey area answers only a fresh press, a SetKeyHeld
  // area also answers repeats, and a disabled area answers neither.
  EXPECT_EQ(selecter_->FindKeyArea('A', kPressed), once);
  EXPECT_EQ(selecter_->FindKeyArea('A', kRepeated), nullptr);
  EXPECT_EQ(selecter_->FindKeyArea('B', kRepeated), held);
  EXPECT_EQ(selecter_->FindKeyArea('C', kPressed), nullptr);
}

TEST_F(SelecterTest, SetKeysKeepsTheFirstSixteen) {
  std::vector<uint32_t> keys;
  // Twenty keys from 0x41 to 0x54; only 0x41..0x50 fit. So 0x50 is found and 0x51 is not, and
  // SetKeys leaves whileHeld at 0.
  for (uint32_t key = 1; key <= 20; ++key) keys.push_back(key + 0x40);
  SelectArea* area = selecter_->AddArea(1);
  area->SetKeys(keys);
  EXPECT_EQ(area->keyCount, 16);
  EXPECT_EQ(area->whileHeld, 0);
  EXPECT_EQ(selecter_->FindKeyArea(0x50, kPressed), area);
  EXPECT_EQ(selecter_->FindKeyArea(0x51, kPressed), nullptr);

  // SetPrevKeys keeps the same sixteen-key cap.
  selecter_->SetPrevKeys(keys);
  EXPECT_EQ(selecter_->prevKeys.Count(), 16u);
  EXPECT_FALSE(selecter_->prevKeys.Contains(0x51));
}

TEST_F(SelecterTest, KeySequencesAreKeptNewestFirstAndZerosMakeThemEmpty) {
  struct Case {
    const char* name;
    std::vector<uint32_t> given;
    std::vector<uint32_t> kept;  // the first entries of keySequence, then zeros
  };
  const uint32_t up = platform::VK_UP;
  const uint32_t down = platform::VK_DOWN;
  // The stored order is reversed: up, up, down is kept as down, up, up, newest first. Zeros after
  // the keys are not kept, and all-zero input leaves an empty sequence that still has the sequence
  // kind.
  const std::vector<Case> cases = {
      {"three keys", {up, up, down}, {down, up, up}},
      {"zeros after the keys are dropped", {up, down, 0, 0}, {down, up}},
      {"only zeros", std::vector<uint32_t>(16, 0), {}},
      {"nothing", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SelectArea area;
    area.SetKeySequence(c.given);
    EXPECT_EQ(area.kind, AreaKeySequence);
    std::vector<uint32_t> expected = c.kept;
    // All kMaxKeys slots are compared, with the expectation padded with zeros.
    expected.resize(SelectArea::kMaxKeys, 0);
    EXPECT_EQ(std::vector<uint32_t>(area.keySequence, area.keySequence + SelectArea::kMaxKeys), expected);
  }
}

TEST_F(SelecterTest, AKeySequenceDecidesOnItsLastKeyOnlyAfterTheKeysBefore) {
  Arm();
  SelectArea* sequence = selecter_->AddArea(9);
  const std::vector<uint32_t> keys = {platform::VK_UP, platform::VK_UP, platform::VK_DOWN};
  sequence->SetKeySequence(keys);
  // Link mode with no links set, so arrows move nothing and only the sequence can decide.
  selecter_->navigationMode = classSelecter::kNavigateByLinks;  // arrows select nothing here
  // The last key, down, matches, but the two keys before it are up then down rather than up then
  // up, so nothing decides.
  for (const uint32_t key : {platform::VK_DOWN, platform::VK_UP, platform::VK_DOWN}) Key(key);
  EXPECT_FALSE(Decided());
  Key(platform::VK_UP);
  Key(platform::VK_UP, kRepeated);  // a repeat is no new key
  // Had the repeat counted, the last three keys would be up, up, down and this would decide.
  Key(platform::VK_DOWN);
  EXPECT_FALSE(Decided());
  // Two fresh ups put up, up at the end of the history, but the newest key is up, not down.
  Key(platform::VK_UP);
  Key(platform::VK_UP);
  EXPECT_FALSE(Decided());
  // Now up, up, down ends the history, so area 9 is chosen.
  Key(platform::VK_DOWN);
  EXPECT_TRUE(Decided());
  EXPECT_EQ(ChosenId(), 9);
}

// The keys a decided sequence leaves behind stay for the selecter's next wait, where
// the held last key must not decide again.
TEST_F(SelecterTest, AHeldKeyDoesNotRepeatTheSequenceItEnded) {
  Arm();
  selecter_->AddArea(9)->SetKeySequence(std::vector<uint32_t>{'B', 'A'});
  // lastKeys is filled newest first, A then B, matching how keySequence stores B, A. The history
  // already equals the sequence.
  selecter_->lastKeys[0] = 'A';
  selecter_->lastKeys[1] = 'B';
  // A repeat of the held A records nothing and must not match again; a fresh B then A does.
  Key('A', kRepeated);
  EXPECT_FALSE(Decided());
  Key('B');
  Key('A');
  EXPECT_EQ(ChosenId(), 9);
}

TEST_F(SelecterTest, AnEmptySequenceNeverMatches) {
  Arm();
  SelectArea* empty = selecter_->AddArea(9);
  // Four zeros make an empty sequence, which FindKeySequenceArea never returns, even after a
  // press.
  empty->SetKeySequence(std::vector<uint32_t>(4, 0));
  Key('A');
  EXPECT_EQ(selecter_->FindKeySequenceArea(), nullptr);
  EXPECT_FALSE(Decided());
}

TEST_F(SelecterTest, MouseAreasMatchTheirButtonTheWheelOrTheHeldState) {
  struct Case {
    const char* name;
    UINT message;
    WPARAM wParam;
    int x;
    int y;
    int32_t expected;  // 0: none
  };
  SelectArea* left = selecter_->AddArea(1);
  left->SetMouseButton(AreaButtonLeft);
  left->rect = {0, 0, 9, 9};
  SelectArea* right = selecter_->AddArea(2);
  right->SetMouseButton(AreaButtonRight);  // all zeros: anywhere
  selecter_->AddArea(3)->SetMouseButton(AreaWheelUp);
  selecter_->AddArea(4)->SetMouseButton(AreaWheelDown);
  SelectArea* held = selecter_->AddArea(5);
  held->SetMouseButton(AreaButtonMiddle);
  held->whileHeld = 1;
  // The wheel delta sits in the high word of wParam. +120 turns the wheel away, and -120, cut to
  // 16 bits, turns it towards.
  const WPARAM wheelUp = WPARAM{120} << 16;
  const WPARAM wheelDown = WPARAM{static_cast<uint16_t>(-120)} << 16;
  const std::vector<Case> cases = {
      {"left inside", platform::WM_LBUTTONDOWN, 0, 5, 5, 1},
      {"left outside", platform::WM_LBUTTONDOWN, 0, 15, 5, 0},
      {"right anywhere", platform::WM_RBUTTONDOWN, 0, 60, 40, 2},
      {"wheel away", platform::WM_MOUSEWHEEL, wheelUp, 30, 30, 3},
      {"wheel towards", platform::WM_MOUSEWHEEL, wheelDown, 30, 30, 4},
      {"middle press is not held", platform::WM_MBUTTONDOWN, 0, 30, 30, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SelectArea* found = selecter_->FindMouseArea(c.message, c.x, c.y, c.wParam);
    EXPECT_EQ(found ? found->id : 0, c.expected);
  }
  // With the window's middle button marked down, even a mouse move finds the whileHeld middle
  // area. A bare middle press did not.
  window_->middleButton.down = 1;
  EXPECT_EQ(selecter_->FindMouseArea(platform::WM_MOUSEMOVE, 30, 30, 0), held);
  window_->middleButton.down = 0;
}

TEST_F(SelecterTest, MessageAreasTakeTheLastOneDisabledOrNot) {
  // Both areas match 0x8064. FindMessageArea returns the later one even though it is disabled.
  selecter_->AddArea(1)->SetMessage(0x8064);
  SelectArea* later = selecter_->AddArea(2);
  later->SetMessage(0x8064);
  later->disabled = 1;
  EXPECT_EQ(selecter_->FindMessageArea(0x8064), later);
  EXPECT_EQ(selecter_->FindMessageArea(0x8065), nullptr);
}

TEST_F(SelecterTest, ClicksDecideRefuseOrPassOver) {
  struct Case {
    const char* name;
    int x;
    int32_t chosen;  // INT32_MIN: no decision
    std::vector<PlayedSound> sounds;
  };
  const std::vector<Case> cases = {
      {"enabled area", 5, 1, {{true, 11}}},
      {"disabled area plays its refusal", 15, INT32_MIN, {{true, 22}}},
      {"area that never decides", 25, INT32_MIN, {}},
      {"no area", 60, INT32_MIN, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh selecter for each case, so earlier areas and decisions do not leak in.
    selecter_ = std::make_unique<classSelecter>(window_.get());
    Arm();
    std::vector<SelectArea*> areas = Row(3);
    areas[0]->decideSound = 11;
    areas[1]->disabled = 1;
    areas[1]->refusedSound = 22;
    areas[2]->noDecide = 1;
    // Empties the record so only sounds caused by the click are compared.
    sounds_.Take();
    // Row(3) places areas at x 0..9, 10..19 and 20..29. So x 5, 15 and 25 hit areas 1, 2 and 3,
    // and x 60 hits none.
    Click(c.x, 5);
    EXPECT_EQ(ChosenId(), c.chosen);
    EXPECT_EQ(Decided(), c.chosen != INT32_MIN);
    EXPECT_EQ(sounds_.Take(), c.sounds);
  }
}

TEST_F(SelecterTest, TheDecidingMessageIsKeptAndLaterMessagesChangeNothing) {
  Arm();
  Row(2);
  const LPARAM point = platform::PointToLParam(15, 4);
  // (15,4) falls in area 2. The deciding message, wParam and lParam are stored as they arrived.
  Send(platform::WM_LBUTTONDOWN, platform::MK_LBUTTON, point);
  EXPECT_EQ(selecter_->decidingMessage, platform::WM_LBUTTONDOWN);
  EXPECT_EQ(selecter_->decidingWParam, platform::MK_LBUTTON);
  EXPECT_EQ(selecter_->decidingLParam, static_cast<uint32_t>(point));
  // After the decision, a click on area 1 and even WM_DESTROY change neither the choice nor the
  // aborted flag.
  Click(5, 5);
  Send(platform::WM_DESTROY, 0, 0);
  EXPECT_EQ(ChosenId(), 2);
  EXPECT_EQ(selecter_->aborted, 0);
}

TEST_F(SelecterTest, OtherButtonsMessagesAndTheWheelDecideTheirAreas) {
  struct Case {
    const char* name;
    UINT message;
    WPARAM wParam;
    int32_t chosen;
  };
  const std::vector<Case> cases = {
      {"right button", platform::WM_RBUTTONDOWN, 0, 2},
      {"wheel", platform::WM_MOUSEWHEEL, WPARAM{120} << 16, 4},
      {"window message", 0x8064, 0, 6},
      // Looked at before the end of the waits that WM_DESTROY otherwise means.
      {"window message that ends waits", platform::WM_DESTROY, 0, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    selecter_ = std::make_unique<classSelecter>(window_.get());
    Arm();
    selecter_->AddArea(2)->SetMouseButton(AreaButtonRight);
    selecter_->AddArea(4)->SetMouseButton(AreaWheelUp);
    selecter_->AddArea(6)->SetMessage(0x8064);
    selecter_->AddArea(8)->SetMessage(platform::WM_DESTROY);
    // Each message is sent at (1,1); the matched area becomes both chosen and current.
    Send(c.message, c.wParam, platform::PointToLParam(1, 1));
    EXPECT_EQ(ChosenId(), c.chosen);
    EXPECT_EQ(CurrentId(), c.chosen);
    EXPECT_EQ(selecter_->aborted, 0);
  }
}

TEST_F(SelecterTest, RequestsAndDestroyAbortAndForgetTheSelection) {
  struct Case {
    const char* name;
    std::atomic<uint8_t>* flag;  // null: WM_DESTROY
  };
  const std::vector<Case> cases = {
      {"load", &theSystemData.LoadRequested},   {"title", &theSystemData.TitleRequested},
      {"closing", &theSystemData.AppClosing},   {"quit", &theSystemData.QuitRequested},
      {"destroy", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    selecter_ = std::make_unique<classSelecter>(window_.get());
    Arm();
    // current is set so the abort can be seen to clear it.
    selecter_->current = Rect(1, 0, 0, 9, 9);
    if (c.flag) *c.flag = 1;
    // With a request flag raised, any message aborts, here a mouse move; WM_DESTROY aborts with no
    // flag.
    Send(c.flag ? platform::WM_MOUSEMOVE : platform::WM_DESTROY, 0, 0);
    ClearRequests();
    EXPECT_TRUE(Decided());
    EXPECT_EQ(selecter_->aborted, 1);
    EXPECT_EQ(selecter_->current, nullptr);
    EXPECT_EQ(selecter_->chosen, nullptr);
  }
}

TEST_F(SelecterTest, DecideKeysDecideOncePerPressAndWhileHeldKeysOnRepeats) {
  Arm();
  selecter_->current = Rect(1, 0, 0, 9, 9);
  // VK_RETURN decides the current area only on a fresh press, not on a repeat.
  Key(platform::VK_RETURN, kRepeated);
  EXPECT_FALSE(Decided());
  Key(platform::VK_RETURN);
  EXPECT_TRUE(Decided());
  EXPECT_EQ(ChosenId(), 1);

  selecter_ = std::make_unique<classSelecter>(window_.get());
  Arm();
  // A fresh selecter with nothing current. A held-key area decides on a repeat alone.
  selecter_->AddArea(5)->SetKeyHeld(platform::VK_CONTROL, 1);
  Key(platform::VK_CONTROL, kRepeated);
  EXPECT_EQ(ChosenId(), 5);
}

TEST_F(SelecterTest, OwnDecideKeysReplaceTheGlobalOnes) {
  Arm();
  selecter_->current = Rect(1, 0, 0, 9, 9);
  // Once decideKeys holds a key, VK_RETURN no longer decides.
  selecter_->decideKeys.SetOne('Z');
  Key(platform::VK_RETURN);
  EXPECT_FALSE(Decided());
  Key('Z');
  EXPECT_EQ(ChosenId(), 1);
}

TEST_F(SelecterTest, ListNavigationSkipsAreasThatCannotBeSelectedAndStopsAtTheEnds) {
  struct Case {
    const char* name;
    int32_t start;  // 0: nothing selected
    uint32_t key;
    int32_t selected;
    bool decides;
  };
  // Areas 1..5 sit in a row; 2 is disabled and 3 is skipped, so next from 1 lands on 4. With
  // nothing selected, next picks the first area and previous the last. At an end the selection
  // stays. Landing on an area flagged for that direction's wrap decides it.
  const std::vector<Case> cases = {
      {"next from nothing", 0, platform::VK_DOWN, 1, false},
      {"previous from nothing", 0, platform::VK_UP, 5, false},
      {"next passes disabled and skipped", 1, platform::VK_RIGHT, 4, false},
      {"previous on the first stays", 1, platform::VK_LEFT, 1, false},
      {"next on the last stays", 5, kNumpad2, 5, false},
      {"previous onto a wrap area decides", 5, platform::VK_UP, 4, true},
      {"next onto a wrap area decides", 4, platform::VK_DOWN, 5, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    selecter_ = std::make_unique<classSelecter>(window_.get());
    Arm();
    std::vector<SelectArea*> areas = Row(5);
    areas[1]->disabled = 1;
    areas[2]->skipInNavigation = 1;
    areas[3]->decideOnPrevWrap = 1;
    areas[4]->decideOnNextWrap = 1;
    selecter_->current = c.start ? areas[c.start - 1] : nullptr;
    Key(c.key);
    EXPECT_EQ(CurrentId(), c.selected);
    EXPECT_EQ(Decided(), c.decides);
  }
}

TEST_F(SelecterTest, LinkNavigationFollowsNeighboursPastAreasThatCannotBeSelected) {
  Arm();
  selecter_->navigationMode = classSelecter::kNavigateByLinks;
  std::vector<SelectArea*> areas = Row(4);
  areas[0]->right = areas[1];
  areas[1]->right = areas[2];
  areas[1]->disabled = 1;
  areas[2]->down = areas[3];
  areas[3]->skipInNavigation = 1;
  Key('Q');  // any key selects the first
  EXPECT_EQ(CurrentId(), 1);
  // Right from 1 links to disabled 2, and 2's own right link leads on to 3.
  Key(platform::VK_RIGHT);
  EXPECT_EQ(CurrentId(), 3);
  Key(platform::VK_DOWN);  // only a skipped area below
  EXPECT_EQ(CurrentId(), 3);
  Key(platform::VK_UP);  // no link
  EXPECT_EQ(CurrentId(), 3);
  EXPECT_FALSE(Decided());
}

TEST_F(SelecterTest, ARingOfAreasThatCannotBeSelectedEndsTheWalk) {
  Arm();
  selecter_->navigationMode = classSelecter::kNavigateByLinks;
  std::vector<SelectArea*> areas = Row(3);
  areas[1]->disabled = 1;
  areas[2]->disabled = 1;
  // Left from 1 reaches 2, then 3, then 2 again, all of them disabled. The walk ends and 1 stays
  // current.
  areas[0]->left = areas[1];
  areas[1]->left = areas[2];
  areas[2]->left = areas[1];
  selecter_->current = areas[0];
  Key(platform::VK_LEFT);
  EXPECT_EQ(CurrentId(), 1);
}

TEST_F(SelecterTest, PointerMovesSelectHoverDecidesAndLeavingClearsOnlyWhenAsked) {
  Arm();
  std::vector<SelectArea*> areas = Row(2);
  // (5,5) is in area 1. (30,30) is in no area, and without clearOnLeave the selection stays.
  Move(5, 5);
  EXPECT_EQ(CurrentId(), 1);
  Move(30, 30);
  EXPECT_EQ(CurrentId(), 1);
  // With clearOnLeave, a move into no area clears current, while the point is still recorded as
  // the last one seen.
  selecter_->clearOnLeave = 1;
  Move(31, 30);
  EXPECT_EQ(selecter_->current, nullptr);
  EXPECT_EQ(selecter_->lastPointX, 31);
  EXPECT_EQ(selecter_->lastPointY, 30);
  EXPECT_FALSE(Decided());
  // (15,5) is in area 2, which now decides on hover.
  areas[1]->hoverDecides = 1;
  Move(15, 5);
  EXPECT_EQ(ChosenId(), 2);
}

TEST_F(SelecterTest, TheClassCursorFollowsTheAreasAndADecisionPutsBackTheNormalOne) {
  platform::Cursor normal;
  platform::Cursor select;
  // The global cursors are saved here and put back at the end, since the test swaps in local ones.
  const platform::HCURSOR savedNormal = theSystemData.NormalCursor;
  const platform::HCURSOR savedSelect = theSystemData.SelectCursor;
  theSystemData.NormalCursor = &normal;
  theSystemData.SelectCursor = &select;
  Arm();
  std::vector<SelectArea*> areas = Row(2);
  // Only area 1 asks for the select cursor. Moving onto area 2 brings back the normal one.
  areas[0]->showSelectCursor = 1;
  Move(5, 5);
  EXPECT_EQ(platform::GetClassCursor(hwnd()), &select);
  Move(15, 5);
  EXPECT_EQ(platform::GetClassCursor(hwnd()), &normal);
  Move(5, 5);
  Key(platform::VK_RETURN);
  EXPECT_EQ(ChosenId(), 1);
  EXPECT_EQ(platform::GetClassCursor(hwnd()), &normal);
  theSystemData.NormalCursor = savedNormal;
  theSystemData.SelectCursor = savedSelect;
}

// What the selecter puts back at a decision is what the game window shows from the start.
TEST_F(SelecterTest, TheGameWindowStartsWithTheNormalCursor) {
  platform::Cursor normal;
  const platform::HCURSOR saved = theSystemData.NormalCursor;
  theSystemData.NormalCursor = &normal;
  // A second window, made just to read the class cursor it is created with.
  std::unique_ptr<classWindow> window = MakeWindow();
  ASSERT_TRUE(window->Create());
  EXPECT_EQ(platform::GetClassCursor(window->hwnd), &normal);
  window.reset();
  theSystemData.NormalCursor = saved;
}

TEST_F(SelecterTest, AreaStatesShowOneSpriteEachAndSoundOnlyANewSelection) {
  std::vector<SelectArea*> areas = Row(3);
  AreaSprites sprites[3];
  for (int i = 0; i < 3; ++i) {
    sprites[i].Attach(areas[i]);
    areas[i]->selectSound = 30 + i;
  }
  areas[2]->disabled = 1;
  selecter_->current = areas[0];
  // Shown lists the normal, selected and disabled sprites in that order. The current area shows
  // selected, area 2 shows normal and the disabled area shows disabled. The newly selected area
  // plays its select sound through the effect voice.
  selecter_->UpdateAreaStates();
  EXPECT_EQ(sprites[0].Shown(), (std::vector<int>{0, 1, 0}));
  EXPECT_EQ(sprites[1].Shown(), (std::vector<int>{1, 0, 0}));
  EXPECT_EQ(sprites[2].Shown(), (std::vector<int>{0, 0, 1}));
  EXPECT_EQ(areas[0]->shownState, kAreaShownSelected);
  EXPECT_EQ(areas[1]->shownState, kAreaShownNormal);
  EXPECT_EQ(areas[2]->shownState, kAreaShownDisabled);
  EXPECT_EQ(sounds_.Take(), (std::vector<PlayedSound>{{true, 30}}));
  // Updating again with the same selection plays nothing.
  selecter_->UpdateAreaStates();
  EXPECT_TRUE(sounds_.Take().empty());

  selecter_->current = areas[1];
  // While preparing with silentPrepare set, a new selection still changes sprites but plays no
  // sound.
  selecter_->preparing = 1;
  selecter_->silentPrepare = 1;
  selecter_->UpdateAreaStates();
  EXPECT_EQ(sprites[1].Shown(), (std::vector<int>{0, 1, 0}));
  EXPECT_TRUE(sounds_.Take().empty());
}

TEST_F(SelecterTest, HoverAreasFollowThePointerOrTheCentreOfTheSelection) {
  SelectArea* hover = selecter_->AddArea(10);
  hover->kind = AreaHover;
  // The hover area covers x 0..20 and y 20..40.
  hover->rect = {0, 20, 20, 40};
  hover->selectSound = 44;
  AreaSprites sprites;
  sprites.Attach(hover);
  SelectArea* linked = Rect(1, 5, 25, 9, 29);  // centre (7, 27) inside the hover area

  // The pointer at (10,30) is inside, so the selected sprite shows. The select sound is played on
  // the voice itself, not through the effect voice.
  selecter_->UpdateHover(10, 30);
  EXPECT_EQ(sprites.Shown(), (std::vector<int>{0, 1, 0}));
  EXPECT_EQ(sounds_.Take(), (std::vector<PlayedSound>{{false, 44}}));
  // Staying inside plays nothing more.
  selecter_->UpdateHover(10, 30);
  EXPECT_TRUE(sounds_.Take().empty());
  // Outside the area, the normal and disabled sprites are both visible.
  selecter_->UpdateHover(50, 5);
  EXPECT_EQ(sprites.Shown(), (std::vector<int>{1, 0, 1}));

  // With the pointer outside, a current area whose centre is inside still lights the hover area,
  // until it sets noHoverLink.
  selecter_->current = linked;
  selecter_->UpdateHover(50, 5);
  EXPECT_EQ(sprites.Shown(), (std::vector<int>{0, 1, 0}));
  linked->noHoverLink = 1;
  selecter_->UpdateHover(50, 5);
  EXPECT_EQ(sprites.Shown(), (std::vector<int>{1, 0, 1}));
}

TEST_F(SelecterTest, PointsComeThroughThePicturesMapping) {
  // On the test window both mappings return the point unchanged: a client point, and the same
  // point converted to screen coordinates, each come back as (12,34).
  const platform::Point client = ClientPointToGame(window_.get(), 12, 34);
  EXPECT_EQ(client.x, 12);
  EXPECT_EQ(client.y, 34);
  platform::Point screen{12, 34};
  ASSERT_TRUE(platform::ClientToScreen(hwnd(), &screen));
  const platform::Point game = ScreenPointToGame(window_.get(), screen);
  EXPECT_EQ(game.x, 12);
  EXPECT_EQ(game.y, 34);
}

}  // namespace
}  // namespace selecter_test
