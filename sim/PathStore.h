#pragma once

// The storage of one run's points, written once from the front and readable while it is being
// written: whoever makes the points publishes how many are made, and readers look at those
// only. Room for a long run is taken without touching it, so that asking for 1.6 GB costs
// nothing until the points are written, and the writing (with its page faults) can happen on
// a worker thread.
//
// Storage follows the runs it serves: a run reuses storage that holds it unless the storage is
// far larger than the run needs (KeepsFor), so that after a long run a short one gives the long
// one's memory back rather than keeping it for good.

#include <atomic>
#include <cstddef>
#include <functional>
#include <span>
#include <stop_token>
#include <thread>

#include "common/TVector2.h"

class TPathStore {
 public:
  // Room for capacity points, none made, the size 0. Throws std::bad_alloc when the memory is
  // not there.
  explicit TPathStore(std::size_t capacity);
  // Stops a maker still running and waits for it first.
  ~TPathStore();
  TPathStore(const TPathStore&) = delete;
  TPathStore& operator=(const TPathStore&) = delete;

  std::size_t Capacity() const { return FCapacity; }
  // Whether storage of capacity points is kept for a run of size points: it holds them, and it
  // is at most twice their number or at most KKeptAnyway points. Otherwise the run gets storage
  // of its own size and the larger storage is given back.
  static bool KeepsFor(std::size_t capacity, std::size_t size) {
    return size <= capacity && (capacity <= KKeptAnyway || capacity / 2 <= size);
  }
  // 2^21 points, 32 MiB: small enough to keep whatever the run.
  static constexpr std::size_t KKeptAnyway = std::size_t{1} << 21;
  // The run's length: points 0..Size()-1 are made, or being made. Set while no maker runs and
  // nobody else reads; within Capacity(). Resetting the size makes no point.
  std::size_t Size() const { return FSize; }
  void Resize(std::size_t size);

  TVector2* Data() { return FPoints; }
  const TVector2* Data() const { return FPoints; }
  // All Size() points, made or not: read only those below Made().
  std::span<const TVector2> Points() const { return {FPoints, FSize}; }

  // How many points from the front are made. The points below it, and EndVelocity once it is
  // Size(), are safe to read on any thread once this has returned that count.
  std::size_t Made() const { return FMade.load(std::memory_order_acquire); }
  // The maker publishes its progress; the points below count must be written first.
  void SetMade(std::size_t count) { FMade.store(count, std::memory_order_release); }
  bool Complete() const { return Made() == FSize; }

  // The velocity the path ends with, written by the maker before the last SetMade.
  TVector2 EndVelocity;

  // Runs work on a worker thread of its own, after stopping any earlier one. work must stop
  // soon after a stop is requested, and publish with SetMade as it goes.
  void StartMaker(std::function<void(std::stop_token)> work);
  // Asks the maker to stop and waits for it; what it made stays made. Does nothing without one.
  void StopMaker();
  // Waits for the maker to finish its work.
  void WaitForMaker();

 private:
  TVector2* FPoints = nullptr;
  std::size_t FCapacity = 0;
  std::size_t FSize = 0;
  std::atomic<std::size_t> FMade{0};
  std::jthread FMaker;
};
