#pragma once

// A selecter on the test window, with the sounds it plays recorded.

#include "script/selecter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "graphics/sprite.h"
#include "graphics/window_fixture.h"
#include "platform/core/clock.h"
#include "platform/ui/cursor.h"

namespace selecter_test {

using platform::LPARAM;
using platform::UINT;
using platform::WPARAM;

constexpr LPARAM kPressed = 1;
constexpr LPARAM kRepeated = 1 | platform::kKeyWasDown;
constexpr uint32_t kNumpad2 = 98;

struct PlayedSound {
  bool effect;  // through the effect voice, else the voice itself
  int32_t voice;
  bool operator==(const PlayedSound&) const = default;
};

class RecordingSounds : public AreaSounds {
 public:
  void PlayEffect(int32_t voiceId) override { Record({true, voiceId}); }
  void Play(int32_t voiceId) override { Record({false, voiceId}); }

  std::vector<PlayedSound> Take() {
    std::lock_guard lock(mutex_);
    return std::exchange(played_, {});
  }

 private:
  void Record(PlayedSound sound) {
    std::lock_guard lock(mutex_);
    played_.push_back(sound);
  }

  std::mutex mutex_;
  std::vector<PlayedSound> played_;
};

// A selecter on the test window. Messages given straight to OnMessage act as in a wait
// once the selecter is armed; Wait itself runs on a thread of its own, as on the game
// thread, while this thread serves the window.
class SelecterTest : public window_test::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    ClearRequests();
    SetAreaSounds(&sounds_);
    PointerLeaves();
    selecter_ = std::make_unique<classSelecter>(window_.get());
  }
  void TearDown() override {
    selecter_.reset();
    SetAreaSounds(nullptr);
    ClearRequests();
    WindowTest::TearDown();
  }

  static void ClearRequests() {
    theSystemData.LoadRequested = 0;
    theSystemData.TitleRequested = 0;
    theSystemData.AppClosing = 0;
    theSystemData.QuitRequested = 0;
  }

  SelectArea* Rect(int32_t id, int32_t l, int32_t t, int32_t r, int32_t b) {
    SelectArea* area = selecter_->AddArea(id);
    area->SetRect(l, t, r, b);
    return area;
  }

  // Areas 1..count side by side, 10 pixels wide, 10 apart.
  std::vector<SelectArea*> Row(int count) {
    std::vector<SelectArea*> areas;
    for (int i = 0; i < count; ++i) areas.push_back(Rect(i + 1, i * 10, 0, i * 10 + 9, 9));
    return areas;
  }

  void Arm() { selecter_->event = std::make_unique<platform::Event>(true, false); }
  void Send(UINT message, WPARAM wParam, LPARAM lParam) {
    selecter_->OnMessage(hwnd(), message, wParam, lParam);
  }
  void Key(uint32_t key, LPARAM lParam = kPressed) { Send(platform::WM_KEYDOWN, key, lParam); }
  void Click(int x, int y) { Send(platform::WM_LBUTTONDOWN, platform::MK_LBUTTON, platform::PointToLParam(x, y)); }
  void Move(int x, int y) { Send(platform::WM_MOUSEMOVE, 0, platform::PointToLParam(x, y)); }
  bool Decided() { return selecter_->event->IsSet(); }
  int32_t CurrentId() const { return selecter_->current ? selecter_->current->id : INT32_MIN; }
  int32_t ChosenId() const { return selecter_->chosen ? selecter_->chosen->id : INT32_MIN; }

  void PushPointer(int x, int y) { platform::PushMotionEvent(hwnd(), x, y); }
  void PointerAt(int x, int y) {
    PushPointer(x, y);
    platform::DispatchAll();
  }
  void PointerLeaves() {
    PushWindowEvent(SDL_WINDOWEVENT_LEAVE);
    platform::DispatchAll();
  }

  std::future<int32_t> StartWait(uint32_t timeoutMs) {
    return std::async(std::launch::async, [this, timeoutMs] { return selecter_->Wait(timeoutMs); });
  }
  bool Hooked() const {
    for (const auto& slot : window_->hooks) {
      if (slot.load() == selecter_.get()) return true;
    }
    return false;
  }
  // Real time only bounds how long a broken wait may take to fail the test.
  static constexpr auto kPatience = std::chrono::seconds(10);
  void AwaitHooked(std::future<int32_t>& wait) {
    const auto limit = std::chrono::steady_clock::now() + kPatience;
    while (!Hooked() && wait.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
      ASSERT_LT(std::chrono::steady_clock::now(), limit) << "the wait never hooked";
    }
  }
  // Serves the window until the wait returns; without dispatching, nothing may end it
  // but the selecter itself.
  int32_t Finish(std::future<int32_t>& wait, bool dispatch = true) {
    const auto limit = std::chrono::steady_clock::now() + kPatience;
    while (wait.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
      if (std::chrono::steady_clock::now() > limit) {
        ADD_FAILURE() << "the wait never ended";
        selecter_->OnMessage(hwnd(), platform::WM_DESTROY, 0, 0);
      }
      if (dispatch) platform::DispatchAll();
    }
    return wait.get();
  }

  RecordingSounds sounds_;
  std::unique_ptr<classSelecter> selecter_;
};

inline std::vector<int32_t> Ids(const classSelecter& selecter) {
  std::vector<int32_t> ids;
  for (const SelectArea* area = selecter.first; area; area = area->next) ids.push_back(area->id);
  return ids;
}

struct AreaSprites {
  classSprite normal;
  classSprite selected;
  classSprite disabled;

  void Attach(SelectArea* area) {
    area->normalSprite = &normal;
    area->selectedSprite = &selected;
    area->disabledSprite = &disabled;
  }
  std::vector<int> Shown() const { return {normal.Visible, selected.Visible, disabled.Visible}; }
};

}  // namespace selecter_test
