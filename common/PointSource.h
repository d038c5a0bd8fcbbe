#pragma once

// A run's points, read by index: either stored (an array in memory that its owner keeps alive
// and unchanged while the source is read) or computed (a closed form that gives point k from
// the run's start and velocity, storing nothing). A small value, cheap to copy and safe to
// hand to another thread: a computed source holds everything it needs; a stored one only points.
//
// Readers that walk many points in order ask for blocks (ForEachBlock): a stored source hands
// out its own array in one piece, a computed one fills a small buffer on the stack a block at a
// time, so that the cost is one call per block, not one per point.
//
// Point 0 of a computed source is the start exactly as given; points 1.. are the closed form's.

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <vector>

#include "common/TVector2.h"

class TPointSource {
 public:
  // Writes points firstK .. firstK + count - 1 of the run from start with velocity into out.
  using TClosedForm = void (*)(TVector2 start, TVector2 velocity, std::int64_t firstK,
                               TVector2* out, std::size_t count);
  // Points a computed source makes per block.
  static constexpr std::size_t KBlock = 4096;

  // No points.
  TPointSource() = default;
  // The count points stored at points (null only when count is 0).
  TPointSource(const TVector2* points, std::size_t count)
      : FStored(count == 0 ? nullptr : points), FSize(points == nullptr ? 0 : count) {}
  TPointSource(std::span<const TVector2> points) : TPointSource(points.data(), points.size()) {}
  TPointSource(const std::vector<TVector2>& points) : TPointSource(points.data(), points.size()) {}
  // count points of closedForm from start and velocity, none stored.
  static TPointSource Computed(TClosedForm closedForm, TVector2 start, TVector2 velocity,
                               std::size_t count) {
    TPointSource source;
    source.FClosedForm = count == 0 ? nullptr : closedForm;
    source.FSize = source.FClosedForm == nullptr ? 0 : count;
    source.FStart = start;
    source.FVelocity = velocity;
    return source;
  }

  std::size_t size() const { return FSize; }
  bool empty() const { return FSize == 0; }
  bool IsComputed() const { return FClosedForm != nullptr; }
  // The stored points, or null when they are computed (or there are none).
  const TVector2* Stored() const { return FStored; }

  // Point k, k < size(). For one point here and there; walks go by blocks.
  TVector2 operator[](std::size_t k) const {
    assert(k < FSize);
    if (FStored != nullptr) return FStored[k];
    if (k == 0) return FStart;
    TVector2 point;
    FClosedForm(FStart, FVelocity, static_cast<std::int64_t>(k), &point, 1);
    return point;
  }
  TVector2 front() const { return (*this)[0]; }
  TVector2 back() const { return (*this)[FSize - 1]; }

  // Copies points first .. first + count - 1 (within size()) into out.
  void Read(std::size_t first, std::size_t count, TVector2* out) const {
    assert(first <= FSize && count <= FSize - first);
    if (count == 0) return;
    if (FStored != nullptr) {
      std::copy_n(FStored + first, count, out);
      return;
    }
    FClosedForm(FStart, FVelocity, static_cast<std::int64_t>(first), out, count);
    if (first == 0) out[0] = FStart;
  }

  // Calls visit(points, firstIndex, count) for consecutive blocks that together hold points
  // first..last (clamped to size(); none when first > last), in order: points[j] is point
  // firstIndex + j. A stored source makes one call with its own array.
  template <typename TVisit>
  void ForEachBlock(std::int64_t first, std::int64_t last, TVisit&& visit) const {
    first = std::max<std::int64_t>(first, 0);
    last = std::min<std::int64_t>(last, static_cast<std::int64_t>(FSize) - 1);
    if (first > last) return;
    if (FStored != nullptr) {
      visit(static_cast<const TVector2*>(FStored + first), first, last - first + 1);
      return;
    }
    TVector2 block[KBlock];
    for (std::int64_t at = first; at <= last; at += static_cast<std::int64_t>(KBlock)) {
      const std::int64_t count = std::min<std::int64_t>(KBlock, last - at + 1);
      Read(static_cast<std::size_t>(at), static_cast<std::size_t>(count), block);
      visit(static_cast<const TVector2*>(block), at, count);
    }
  }

  // Reading every point in order, one at a time (copies; for tests and small tables).
  class TIterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = TVector2;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = TVector2;
    TIterator() = default;
    TIterator(const TPointSource* source, std::size_t k) : FSource(source), FK(k) {}
    TVector2 operator*() const { return (*FSource)[FK]; }
    TIterator& operator++() {
      ++FK;
      return *this;
    }
    TIterator operator++(int) {
      TIterator before = *this;
      ++FK;
      return before;
    }
    friend bool operator==(const TIterator& a, const TIterator& b) { return a.FK == b.FK; }

   private:
    const TPointSource* FSource = nullptr;
    std::size_t FK = 0;
  };
  TIterator begin() const { return {this, 0}; }
  TIterator end() const { return {this, FSize}; }

 private:
  const TVector2* FStored = nullptr;
  std::size_t FSize = 0;
  TClosedForm FClosedForm = nullptr;
  TVector2 FStart;
  TVector2 FVelocity;
};
