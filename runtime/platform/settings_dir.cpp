/*
 * Works out the settings and work directories from environment variables, creates directories, and
 * writes and reads files meant for their owner alone. The directory functions only build text; a
 * caller runs EnsureDirectory before writing, since WritePrivateFile does not make the directory.
 * Writing goes to a neighbouring ".new" file that is renamed over the real name as the last step,
 * so a reader meets either the old content or the complete new one. Reading and permission changes
 * check the opened descriptor rather than the path, so the file checked is the file used.
 */
#include "runtime/platform/settings_dir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "runtime/platform/file.h"
#include "runtime/platform/path.h"

namespace zr::platform {
namespace {

std::string WithSeparator(std::string dir) {
  if (dir.empty() || dir.back() != kPathSeparator) dir.push_back(kPathSeparator);
  return dir;
}

// $name when set and not empty, else $HOME/fallback.
std::string XdgBase(const Environment& environment, const std::string& name,
                    std::string_view fallback) {
  const std::string value = environment.Get(name);
  if (!value.empty()) return value;
  return JoinPath(environment.Get("HOME"), fallback);
}

// write may take fewer bytes than offered, so the loop goes on from done until all are written. A
// full disk or used-up quota is reported as kErrWriteFault, other errors through MapErrno.
int WriteAll(int fd, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno == ENOSPC || errno == EDQUOT ? kErrWriteFault : MapErrno(errno);
    }
    done += static_cast<size_t>(n);
  }
  return 0;
}

}  // namespace

std::string SettingsDirectory(const Environment& environment) {
  const std::string chosen = environment.Get("ZRSETTINGS");
  if (!chosen.empty()) return WithSeparator(chosen);
  return WithSeparator(JoinPath(XdgBase(environment, "XDG_CONFIG_HOME", ".config"), "keepsake"));
}

std::string WorkDirectory(const Environment& environment) {
  const std::string chosen = environment.Get("ESPATH");
  if (!chosen.empty()) return WithSeparator(chosen);
  const std::string runtime = environment.Get("XDG_RUNTIME_DIR");
  if (!runtime.empty()) return WithSeparator(JoinPath(runtime, "keepsake"));
  return WithSeparator(
      JoinPath(XdgBase(environment, "XDG_STATE_HOME", ".local/state"), "keepsake"));
}

bool EnsureDirectory(const std::string& dir) {
  if (dir.empty()) return false;
  if (IsDirectory(dir)) return true;
  std::string prefix;
  size_t at = 0;
  // For "/a/b" the prefixes are "", "/a" and "/a/b"; the empty one before the leading separator is
  // skipped. Directories already present keep their mode.
  while (at <= dir.size()) {
    const size_t next = dir.find(kPathSeparator, at);
    const size_t end = next == std::string::npos ? dir.size() : next;
    prefix = dir.substr(0, end);
    if (!prefix.empty() && !IsDirectory(prefix)) {
      // EEXIST is let through because another process may have made the directory since the test.
      // If something else has that name, the final IsDirectory gives false.
      if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    if (next == std::string::npos) break;
    at = next + 1;
  }
  return IsDirectory(dir);
}

int WritePrivateFile(const std::string& path, std::string_view bytes) {
  const std::string fresh = path + ".new";
  // A fresh name left by an earlier run that was cut short (or planted):
  // removed, never opened.
  ::unlink(fresh.c_str());
  int fd;
  do {
    fd = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return MapErrno(errno);
  int rc = WriteAll(fd, bytes);
  // The umask may have taken bits away, never added any; 0600 stands.
  if (rc == 0 && ::fchmod(fd, 0600) != 0) rc = MapErrno(errno);
  // The data must reach the disk before the rename; otherwise a crash could leave the real name on
  // an empty or partial file.
  if (rc == 0 && ::fsync(fd) != 0) rc = kErrWriteFault;
  // close can report a late write error, which counts unless an earlier one is already held in rc.
  if (::close(fd) != 0 && rc == 0) rc = kErrWriteFault;
  if (rc == 0 && ::rename(fresh.c_str(), path.c_str()) != 0) rc = MapErrno(errno);
  if (rc != 0) ::unlink(fresh.c_str());
  return rc;
}

bool MakePrivate(const std::string& path) {
  // O_NONBLOCK keeps the open from hanging when path is a FIFO; the regular-file test then rejects
  // it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st {};
  // Only the owner's bits are kept: 0644 becomes 0600, and 0600 needs no change.
  const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                  ((st.st_mode & 077) == 0 || ::fchmod(fd, st.st_mode & 0700) == 0);
  ::close(fd);
  return ok;
}

bool ReadPrivateFile(const std::string& path, std::string* bytes) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
            (st.st_mode & 077) == 0;
  std::string content;
  char buffer[4096];
  while (ok) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    content.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  // *bytes is set only after a complete read, so the caller's string is untouched on failure.
  if (ok) *bytes = std::move(content);
  return ok;
}

}  // namespace zr::platform
