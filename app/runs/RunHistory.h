#pragma once

// The runs made in one window, for going back and forward among them as a browser goes among
// pages: each a record (no points), the newest last. Going back and then making a new run drops
// the runs ahead, and the oldest go once more than Kept are held.

#include <cstddef>
#include <deque>

#include "app/runs/RunRecord.h"

class TRunHistory {
 public:
  static constexpr std::size_t Kept = 100;

  // A new run, now the current one: the runs ahead of the current are dropped.
  void Add(const TRunRecord& run);
  // The current run as it stands now (its cursor, view, model), kept before moving away from it.
  void Update(const TRunRecord& run);
  bool CanGoBack() const { return FCurrent > 0 && !FRuns.empty(); }
  bool CanGoForward() const { return FCurrent + 1 < FRuns.size(); }
  // Moves to the run before (or after) the current one and returns it; nullptr when there is
  // none, and nothing moves then.
  const TRunRecord* GoBack();
  const TRunRecord* GoForward();
  // Undoes the last move, for a run that could not be remade after all.
  void Return(bool wentBack);
  // The run before the current one, or null when there is none; nothing moves.
  const TRunRecord* Previous() const { return CanGoBack() ? &FRuns[FCurrent - 1] : nullptr; }
  std::size_t Size() const { return FRuns.size(); }
  // The current run's place, 0 for the oldest held.
  std::size_t Current() const { return FCurrent; }

 private:
  std::deque<TRunRecord> FRuns;
  std::size_t FCurrent = 0;
};
