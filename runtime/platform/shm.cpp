/*
 * Creates, opens and removes named shared memory objects and maps them into the process. One
 * program calls Create and passes the token on; another calls Open with that token, from which
 * both derive the same name. The descriptor is needed only until the mapping exists and is closed
 * on every way out, while the mapping lasts as long as the SharedBlock. Removing the name is a
 * separate step, and mappings already made stay valid after it.
 */
#include "runtime/platform/shm.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "runtime/platform/process.h"

namespace zr::platform {
namespace {

// Closes a descriptor when it goes out of scope.
class FdGuard {
 public:
  explicit FdGuard(int fd) : fd_(fd) {}
  FdGuard(const FdGuard&) = delete;
  FdGuard& operator=(const FdGuard&) = delete;
  ~FdGuard() {
    if (fd_ >= 0) close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

std::string ErrnoText(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

uint8_t* MapShared(int fd, size_t size) {
  // Null stands for failure here, as mmap itself reports it with MAP_FAILED, which is not a null
  // pointer.
  void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  return p == MAP_FAILED ? nullptr : static_cast<uint8_t*>(p);
}

}  // namespace

std::string SharedBlockName(uint32_t token) {
  char name[32];
  // Leading zeros are kept: token 0x1a gives "/zrgv-0000001a".
  std::snprintf(name, sizeof(name), "/zrgv-%08x", static_cast<unsigned>(token));
  return name;
}

SharedBlock::~SharedBlock() {
  if (data_ != nullptr) munmap(data_, size_);
}

std::unique_ptr<SharedBlock> SharedBlock::Create(size_t size, std::string* error,
                                                 const uint32_t* token_given) {
  if (size == 0) {
    *error = "a shared block cannot be empty";
    return nullptr;
  }
  // Only a random token that is already taken leads to another try, at most 16 in all. A given
  // token is tried once, since the caller needs that very name.
  for (int attempt = 0; attempt < 16; ++attempt) {
    const uint32_t token = token_given != nullptr ? *token_given : RandomToken();
    const std::string name = SharedBlockName(token);
    FdGuard fd(shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600));
    if (fd.get() < 0) {
      if (errno == EEXIST && token_given == nullptr) continue;
      *error = ErrnoText(name.c_str());
      return nullptr;
    }
    // The umask can only take bits away; make the mode exactly 0600.
    if (fchmod(fd.get(), 0600) != 0 || ftruncate(fd.get(), static_cast<off_t>(size)) != 0) {
      *error = ErrnoText(name.c_str());
      // The error text is made before this call, which could change errno. The name is removed so
      // that a failed Create leaves no object behind.
      shm_unlink(name.c_str());
      return nullptr;
    }
    uint8_t* data = MapShared(fd.get(), size);
    if (data == nullptr) {
      *error = ErrnoText(name.c_str());
      shm_unlink(name.c_str());
      return nullptr;
    }
    return std::unique_ptr<SharedBlock>(new SharedBlock(data, size, token));
  }
  *error = "no free name for a shared block";
  return nullptr;
}

std::unique_ptr<SharedBlock> SharedBlock::Open(uint32_t token, size_t size, std::string* reason) {
  const std::string name = SharedBlockName(token);
  FdGuard fd(shm_open(name.c_str(), O_RDWR, 0));
  if (fd.get() < 0) {
    *reason = ErrnoText(name.c_str());
    return nullptr;
  }
  struct stat st {};
  if (fstat(fd.get(), &st) != 0) {
    *reason = ErrnoText(name.c_str());
    return nullptr;
  }
  // These checks use the open descriptor, so they hold for the object that is mapped even if the
  // name is given to another one meanwhile.
  if (!S_ISREG(st.st_mode)) {
    *reason = name + ": not a shared memory object";
    return nullptr;
  }
  if (st.st_uid != geteuid()) {
    *reason = name + ": owned by another user (uid " + std::to_string(st.st_uid) + ")";
    return nullptr;
  }
  // Only write permission counts: mode 0640 passes, 0620 is refused.
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    char mode[8];
    std::snprintf(mode, sizeof(mode), "%04o", static_cast<unsigned>(st.st_mode & 07777));
    *reason = name + ": writable by group or others (mode " + mode + ")";
    return nullptr;
  }
  // The sign is tested first, because a negative size cast to size_t would look huge and pass.
  if (st.st_size < 0 || static_cast<size_t>(st.st_size) < size) {
    *reason = name + ": too small (" + std::to_string(st.st_size) + " bytes)";
    return nullptr;
  }
  uint8_t* data = MapShared(fd.get(), size);
  if (data == nullptr) {
    *reason = ErrnoText(name.c_str());
    return nullptr;
  }
  // The block records the size asked for, not the object's, so the destructor unmaps just what was
  // mapped.
  return std::unique_ptr<SharedBlock>(new SharedBlock(data, size, token));
}

bool SharedBlock::Remove(uint32_t token, std::string* error) {
  const std::string name = SharedBlockName(token);
  if (shm_unlink(name.c_str()) != 0) {
    *error = ErrnoText(name.c_str());
    return false;
  }
  return true;
}

}  // namespace zr::platform
