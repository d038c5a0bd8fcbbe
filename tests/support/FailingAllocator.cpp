/*
 * Routes global new through one malloc-based function that counts calls while armed and throws at
 * the chosen one. FailNth starts a count and Disarm ends it; Failed stays readable afterwards. The
 * deletes match with free.
 */
#include "tests/support/FailingAllocator.h"

#include <cstdlib>
#include <new>

namespace {

thread_local bool GArmed = false;
thread_local int GCount = 0;
thread_local int GFailAt = 0;
thread_local bool GFailed = false;

void* Allocate(std::size_t size) {
  // With GFailAt 2, the first armed call succeeds, the second throws and the third succeeds.
  if (GArmed && ++GCount == GFailAt) {
    GFailed = true;
    throw std::bad_alloc();
  }
  // malloc(0) may return null, which would pass for exhaustion.
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

}  // namespace

void FailingAllocator::FailNth(int n) {
  GCount = 0;
  GFailAt = n;
  GFailed = false;
  GArmed = true;
}

int FailingAllocator::Disarm() {
  GArmed = false;
  return GCount;
}

bool FailingAllocator::Failed() {
  return GFailed;
}

void* operator new(std::size_t size) {
  return Allocate(size);
}
void* operator new[](std::size_t size) {
  return Allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  // An exception escaping a noexcept function would end the program.
  try {
    return Allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}
