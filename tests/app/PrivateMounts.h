#pragma once

// Mounts made by tests live in a mount namespace of the test's own (which programs the test
// starts inherit), so that nothing stays mounted on the machine even if a test dies half-way.

#include <sched.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <string>

// Empty when mounting is possible, else why not.
inline std::string PrivateMountsUnavailable() {
  static const std::string why = []() -> std::string {
    if (::unshare(CLONE_NEWNS) != 0) return std::string("unshare: ") + std::strerror(errno);
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      return std::string("private mounts: ") + std::strerror(errno);
    }
    return {};
  }();
  return why;
}
