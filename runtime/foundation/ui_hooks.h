// The two dialog services the start-up needs before the screen and the
// field editors exist: the error tone and the message box.
//
// The start-up calls them through this interface; the keyboard layer (Beep)
// and the field-editing layer (MessageBox) fill it in when they start. Until
// then StderrUiHooks writes the texts to the standard error stream.
#pragma once

#include <ostream>
#include <string_view>

namespace zr::foundation {

class UiHooks {
 public:
  virtual ~UiHooks() = default;
  // The tone of the given kind (1: the error tone).
  virtual void Beep(int kind) = 0;
  // A box with a title and a text that stays until a key or until the
  // seconds have passed.
  virtual void MessageBox(std::string_view title, std::string_view text, int seconds) = 0;
};

// The fallback: no tone; the box as the line "title: text".
class StderrUiHooks final : public UiHooks {
 public:
  explicit StderrUiHooks(std::ostream& out) : out_(out) {}
  void Beep(int) override {}
  void MessageBox(std::string_view title, std::string_view text, int) override;

 private:
  std::ostream& out_;
};

}  // namespace zr::foundation
