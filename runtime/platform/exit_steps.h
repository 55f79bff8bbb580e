// The exit-step stack: what every layer must undo when the program ends.
//
// Each layer installs its exit step when it starts; the steps run in the
// reverse order of installation, once, on every way out: a normal end, the
// fatal report, the out-of-memory box and the signals SIGINT, SIGTERM and
// SIGHUP (see signals.h).
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace zr::platform {

class ExitSteps {
 public:
  ExitSteps() = default;
  ExitSteps(const ExitSteps&) = delete;
  ExitSteps& operator=(const ExitSteps&) = delete;
  ~ExitSteps() { RunAll(); }

  // Adds a step; it runs before every step installed earlier.
  void Install(std::string name, std::function<void()> step) {
    steps_.push_back({std::move(name), std::move(step)});
  }
  // Runs the steps installed so far, newest first, each once. Steps installed
  // while this runs run too.
  void RunAll() {
    while (!steps_.empty()) {
      Step s = std::move(steps_.back());
      steps_.pop_back();
      if (s.run) s.run();
    }
  }
  size_t size() const { return steps_.size(); }

 private:
  struct Step {
    std::string name;
    std::function<void()> run;
  };
  std::vector<Step> steps_;
};

}  // namespace zr::platform
