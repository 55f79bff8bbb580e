#include "tools/zrgv/zrgv_cli.h"

#include <charconv>
#include <cstring>

#include "runtime/foundation/global_block.h"
#include "runtime/foundation/global_space.h"
#include "runtime/platform/shm.h"
#include "runtime/platform/standard_options.h"

namespace zr::tools {
namespace {

using foundation::GlobalSpaceView;

constexpr const char* kUsage =
    "usage: zrgv new [--level N] [--operator NAME] [--company TEXT] [--system NAME] [--zero-terminated]\n"
    "       zrgv show ZRGVxxxxxxxx\n"
    "       zrgv free ZRGVxxxxxxxx\n"
    "       zrgv --help\n"
    "\n"
    "new   makes a shared global variable space (mode 0600) and prints the argument\n"
    "      that hands it to a program: ZRGV and 8 characters. Defaults: level 0,\n"
    "      operator \"********\", company \"Fenwick Lane Systems\", system \"ZRGV\".\n"
    "show  finds the block as a receiving program does and prints its fields\n"
    "      (a zero-terminated block is converted in place, as on receipt)\n"
    "free  removes the block\n";

struct NewOptions {
  int level = 0;
  std::string operator_name{foundation::kPrivateOperatorName};
  std::string company{foundation::kPrivateCompanyName};
  std::string system = "ZRGV";
  bool zero_terminated = false;
};

bool ParseLevel(const std::string& text, int* level) {
  int value = -1;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < 0 || value > 9) return false;
  *level = value;
  return true;
}

// Stores text zero-terminated at the field's first byte.
void PutZeroTerminated(uint8_t* block, foundation::TextField field, const std::string& text) {
  std::memcpy(block + field.offset, text.data(), text.size());
  if (text.size() < field.capacity) block[field.offset + text.size()] = 0;
}

int New(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  NewOptions opt;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool has_value = i + 1 < args.size();
    if (a == "--zero-terminated") {
      opt.zero_terminated = true;
    } else if (a == "--level" && has_value) {
      if (!ParseLevel(args[++i], &opt.level)) {
        err << "zrgv: --level takes a security level from 0 to 9, not \"" << args[i] << "\"\n";
        return 2;
      }
    } else if (a == "--operator" && has_value) {
      opt.operator_name = args[++i];
    } else if (a == "--company" && has_value) {
      opt.company = args[++i];
    } else if (a == "--system" && has_value) {
      opt.system = args[++i];
    } else {
      err << "zrgv: unknown or incomplete option \"" << a << "\"\n" << kUsage;
      return 2;
    }
  }
  struct Limit {
    const char* what;
    const std::string& text;
    foundation::TextField field;
  };
  for (const Limit& l : {Limit{"--operator", opt.operator_name, foundation::kOperatorName},
                         Limit{"--company", opt.company, foundation::kCompanyName},
                         Limit{"--system", opt.system, foundation::kSystemName}}) {
    if (l.text.size() > l.field.capacity) {
      err << "zrgv: " << l.what << " holds at most " << l.field.capacity << " characters\n";
      return 2;
    }
  }

  std::string error;
  auto shared = platform::SharedBlock::Create(foundation::kGlobalSpaceSize, &error);
  if (!shared) {
    err << "zrgv: cannot make a shared block: " << error << "\n";
    return 1;
  }
  uint8_t* block = shared->data();
  GlobalSpaceView view(block);
  view.set_block_size(static_cast<uint32_t>(foundation::kGlobalSpaceSize));
  view.set_security_level(static_cast<uint8_t>(opt.level));
  if (opt.zero_terminated) {
    std::memcpy(block, foundation::kGlobalSpaceSignature.data(), foundation::kGlobalSpaceSignature.size());
    block[foundation::kGlobalSpaceSignature.size()] = 0;
    PutZeroTerminated(block, foundation::kOperatorName, opt.operator_name);
    PutZeroTerminated(block, foundation::kSystemName, opt.system);
    PutZeroTerminated(block, foundation::kCompanyName, opt.company);
    PutZeroTerminated(block, foundation::kLaunchProgram, "");
    view.set_string_form(foundation::kStringFormZeroTerminated);
  } else {
    view.WriteHeader(foundation::kGlobalSpaceSignature);
    view.SetText(foundation::kOperatorName, opt.operator_name);
    view.SetText(foundation::kSystemName, opt.system);
    view.SetText(foundation::kCompanyName, opt.company);
    view.SetText(foundation::kLaunchProgram, "");
    view.set_string_form(foundation::kStringFormPrefixed);
  }
  view.SetText(foundation::kLaunchParameters, "");
  view.SetText(foundation::kRestartArguments, "");
  return foundation::PublishBlockArgument(*shared, out) ? 0 : 1;
}

int Show(const std::string& arg, std::ostream& out, std::ostream& err) {
  std::vector<foundation::BlockArgument> looked_at;
  auto block = foundation::FindBlockOnCommandLine({arg}, foundation::kGlobalSpaceSignature, &looked_at);
  if (looked_at.empty()) {
    err << "zrgv: \"" << arg << "\" is not a ZRGV argument (ZRGV and 8 characters)\n";
    return 2;
  }
  if (!block) {
    err << "zrgv: " << arg << " not accepted: " << looked_at.front().reason << "\n";
    return 1;
  }
  const GlobalSpaceView view = block->view();
  out << "block              " << platform::SharedBlockName(block->token()) << "\n"
      << "block size         " << view.block_size() << "\n"
      << "operator name      \"" << view.operator_name() << "\"\n"
      << "system name        \"" << view.system_name() << "\"\n"
      << "security level     " << static_cast<int>(view.security_level()) << "\n"
      << "company name       \"" << view.company_name() << "\"\n"
      << "launch program     \"" << view.launch_program() << "\"\n"
      << "launch parameters  \"" << view.launch_parameters() << "\"\n"
      << "restart arguments  \"" << view.restart_arguments() << "\"\n"
      << "string form        0x" << std::hex << static_cast<int>(view.string_form()) << std::dec << "\n";
  return 0;
}

int Free(const std::string& arg, std::ostream& err) {
  const std::string_view prefix = foundation::kGlobalSpaceArgumentPrefix;
  if (arg.compare(0, prefix.size(), prefix) != 0 || arg.size() < prefix.size() + foundation::kAddressCharacters) {
    err << "zrgv: \"" << arg << "\" is not a ZRGV argument (ZRGV and 8 characters)\n";
    return 2;
  }
  const uint32_t token = foundation::DecodeAddress(std::string_view(arg).substr(prefix.size()));
  std::string error;
  if (!platform::SharedBlock::Remove(token, &error)) {
    err << "zrgv: cannot free " << arg << ": " << error << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

int RunZrgv(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (auto code = platform::AnswerStandardOptions("zrgv", kUsage, args, out)) return *code;
  if (args.empty()) {
    return platform::UsageError("zrgv", "a command is needed: new, show or free", err);
  }
  const std::string& command = args.front();
  if (command == "-h" || command == "help") {
    out << kUsage;
    return 0;
  }
  if (command == "new") return New(args, out, err);
  if ((command == "show" || command == "free") && args.size() == 2) {
    return command == "show" ? Show(args[1], out, err) : Free(args[1], err);
  }
  if (command == "show" || command == "free") {
    return platform::UsageError("zrgv", command + " needs one ZRGV argument", err);
  }
  return platform::UsageError("zrgv", "unknown command " + command, err);
}

}  // namespace zr::tools
