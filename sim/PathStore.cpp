#include "sim/PathStore.h"

#include <new>
#include <utility>

#include <sys/mman.h>

namespace {

// Long paths are aligned to huge pages and asked to live on them where the system offers them
// on request: a run of 10^8 points would otherwise spend most of its making in 400 000 page
// faults, one for every 4 KiB first written.
constexpr std::size_t KHugePage = std::size_t{1} << 21;
constexpr std::align_val_t KAlignment{KHugePage};

}  // namespace

TPathStore::TPathStore(std::size_t capacity) : FCapacity(capacity) {
  if (capacity == 0) return;
  if (capacity > SIZE_MAX / sizeof(TVector2)) throw std::bad_alloc();
  const std::size_t bytes = capacity * sizeof(TVector2);
  // The points are created by the allocation itself (a plain pair of doubles needs no
  // constructor) and left unwritten until made.
  FPoints = static_cast<TVector2*>(::operator new(bytes, KAlignment));
  // Advice only: where it is not taken the path lives on ordinary pages.
  if (bytes >= KHugePage) madvise(FPoints, bytes & ~(KHugePage - 1), MADV_HUGEPAGE);
}

TPathStore::~TPathStore() {
  StopMaker();
  if (FPoints != nullptr) ::operator delete(FPoints, KAlignment);
}

void TPathStore::Resize(std::size_t size) {
  FSize = size;
  FMade.store(0, std::memory_order_relaxed);
}

void TPathStore::StartMaker(std::function<void(std::stop_token)> work) {
  StopMaker();
  FMaker = std::jthread(std::move(work));
}

void TPathStore::StopMaker() {
  if (!FMaker.joinable()) return;
  FMaker.request_stop();
  FMaker.join();
}

void TPathStore::WaitForMaker() {
  if (FMaker.joinable()) FMaker.join();
}
