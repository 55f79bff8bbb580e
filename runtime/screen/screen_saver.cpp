/*
 * Measures idle time from the keyboard's idle hook and, once the delay is exceeded, blanks the
 * screen, runs a replaceable procedure and puts cells and cursor back. Start must come first: it
 * installs the hook and the default procedure, WanderingWindow. ScreenSaveCheck does the timing,
 * saving and restoring, while the procedure only draws. WanderingWindow leaves the key that ends
 * it waiting, and ScreenSaveCheck reads it away.
 */
#include "runtime/screen/screen_saver.h"

#include <algorithm>
#include <random>
#include <vector>

#include "runtime/screen/attributes.h"
#include "runtime/screen/number_text.h"
#include "runtime/screen/strings.h"

namespace zr::screen {
namespace {

constexpr double kSecondsPerDay = 24 * 3600.0;
constexpr int kHorizontalStepMs = 5;
constexpr int kVerticalStepMs = 20;
// 50 updates 100 ms apart keep the window about 5 seconds at each place.
constexpr int kTimeUpdates = 50;
constexpr int kTimeUpdateMs = 100;
constexpr uint16_t kClearCell = MakeCell(' ', 0x07);

// Moves the window one cell at a time until its column (or row) is target;
// stops early when the window cannot move further that way.
void StepTo(Screen& screen, Window* window, int target, bool horizontal, int wait_ms) {
  for (;;) {
    const int now = horizontal ? window->column : window->row;
    if (now == target) return;
    const StepDirection direction =
        horizontal ? (target > now ? StepDirection::kRight : StepDirection::kLeft)
                   : (target > now ? StepDirection::kDown : StepDirection::kUp);
    screen.WinStep(direction, window);
    // An unchanged position means the window could not step; without this return the loop would
    // never end.
    if ((horizontal ? window->column : window->row) == now) return;
    screen.clock().SleepMs(wait_ms);
  }
}

}  // namespace

bool ValidScreenSaveDelay(std::string_view answer) {
  // Inner blanks go too, so "6 0" counts as 60. Only one to three digits reach StrToInt, so "-5"
  // and "1000" fail before it.
  const std::string digits = StrNoSpaces(answer);
  if (digits.empty() || digits.size() > 3 ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return false;
  }
  const int32_t n = StrToInt(digits);
  return n == 0 || (n >= 5 && n <= 600);
}

ScreenSaver::ScreenSaver(Screen& screen, Keyboard& keyboard)
    : screen_(screen), keyboard_(keyboard) {}

ScreenSaver::~ScreenSaver() {
  // The hook captures this object, so it must be removed before the object goes. A saver that was
  // never started leaves the keyboard's hook alone.
  if (started_) keyboard_.SetIdleHook({});
}

void ScreenSaver::Start(std::function<std::string()> time_text) {
  delay_ = kDefaultScreenSaveDelay;
  started_ = true;
  time_text_ = time_text ? std::move(time_text) : [] { return std::string(); };
  // Makes the first check stamp last_activity_. Its initial 0 would read as midnight, and at 9:00
  // the 32400 seconds since then would start the saver at once.
  keyboard_.SetActivity();
  procedure_ = [this] { WanderingWindow(); };
  keyboard_.SetIdleHook([this] { ScreenSaveCheck(); });
}

double ScreenSaver::SecondsNow() const {
  const platform::LocalTime t = screen_.clock().Now();
  return t.hour * 3600.0 + t.minute * 60.0 + t.second + t.hundredths / 100.0;
}

void ScreenSaver::ScreenSaveCheck() {
  if (!procedure_ || delay_ < 1) return;
  if (keyboard_.activity()) {
    keyboard_.ClearActivity();
    last_activity_ = SecondsNow();
    return;
  }
  double elapsed = SecondsNow() - last_activity_;
  // From 23:59:58 (86398) to 00:00:04 (4) the difference is -86394; adding 86400 gives the 6
  // seconds that really passed.
  if (elapsed < 0) elapsed += kSecondsPerDay;
  if (!(elapsed > delay_)) return;

  platform::Console& console = screen_.console();
  int cursor_column = 1, cursor_row = 1;
  console.GetCursor(&cursor_column, &cursor_row);
  const platform::CursorShape cursor_shape = console.GetCursorShape();
  const size_t cells = static_cast<size_t>(screen_.columns()) * static_cast<size_t>(screen_.rows());
  uint16_t* screen_memory = console.Cells();
  const std::vector<uint16_t> saved(screen_memory, screen_memory + cells);
  std::fill_n(screen_memory, cells, kClearCell);

  procedure_();

  // last_activity_ still dates from before the idle wait, so the flag is set to make a later check
  // take a new stamp.
  keyboard_.SetActivity();
  keyboard_.KbdRead();

  std::fill_n(screen_memory, cells, kClearCell);
  std::copy(saved.begin(), saved.end(), screen_memory);
  console.SetCursor(cursor_column, cursor_row);
  console.SetCursorShape(cursor_shape);
}

void ScreenSaver::WanderingWindow() {
  Window* window = screen_.WinCreate({.column = 2,
                                      .row = 2,
                                      .width = kSaverWidth,
                                      .height = kSaverHeight,
                                      .fill_attribute = kStandardWindowColour,
                                      .border_attribute = kStandardWindowBorder,
                                      .border = kSingleFrame,
                                      .title_position = 1});
  // Nothing has been changed yet, so there is nothing to undo; the caller goes on to its key read
  // over the cleared screen.
  if (window == nullptr) return;
  screen_.set_restore_on_close(false);
  screen_.WinWrite(StrCentre(kSaverTitleText, kSaverWidth), 0, 1, 2, window);
  screen_.WinWrite(StrCentre(kSaverPressKeyText, kSaverWidth), 0, 1, 3, window);
  screen_.WinSetOpen(window, true);

  std::mt19937 random(static_cast<uint32_t>(screen_.clock().MonotonicMs()) ^
                      static_cast<uint32_t>(SecondsNow() * 100));
  auto pick = [&random](int n) {
    return n <= 1 ? 0 : std::uniform_int_distribution<int>(0, n - 1)(random);
  };
  do {
    // With 80 columns pick gets 50 and gives 0 to 49, so the target column is 2 to 51.
    const int column = pick(screen_.columns() - kSaverWidth - 3) + 2;
    const int row = pick(screen_.rows() - kSaverHeight - 3) + 2;
    StepTo(screen_, window, column, true, kHorizontalStepMs);
    StepTo(screen_, window, row, false, kVerticalStepMs);
    for (int i = 0; i < kTimeUpdates; ++i) {
      // The key is only looked at, not taken. Once one waits, the remaining rounds run through
      // without sleeping and the outer loop ends.
      if (keyboard_.KbdPoll()) continue;
      screen_.WinWrite(StrCentre(time_text_(), kSaverWidth), 0, 1, 1, window);
      screen_.clock().SleepMs(kTimeUpdateMs);
    }
  } while (!keyboard_.KbdPoll());

  screen_.set_restore_on_close(true);
  screen_.WinDispose(window);
}

void ScreenSaver::AskScreenSaveDelay(const DelayPrompt& prompt) {
  if (!prompt) return;
  std::string answer;
  if (!prompt(kScreenSaveDelayQuestion, 78, IntToStr(delay_, 3), "3#", ValidScreenSaveDelay,
              &answer)) {
    return;
  }
  // Checked again here, so the delay stays in range even if the prompt did not apply the
  // validator.
  if (ValidScreenSaveDelay(answer)) delay_ = static_cast<int16_t>(StrToInt(StrNoSpaces(answer)));
}

}  // namespace zr::screen
