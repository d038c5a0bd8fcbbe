/*
 * Moves one index over a deque of runs: adding cuts off what lies ahead of it, while going back or
 * forward only shifts the index.
 */
#include "app/runs/RunHistory.h"

void TRunHistory::Add(const TRunRecord& run) {
  if (!FRuns.empty()) FRuns.resize(FCurrent + 1);
  FRuns.push_back(run);
  // The 101st run pushes out the oldest.
  if (FRuns.size() > Kept) FRuns.pop_front();
  FCurrent = FRuns.size() - 1;
}

void TRunHistory::Update(const TRunRecord& run) {
  if (!FRuns.empty()) FRuns[FCurrent] = run;
}

const TRunRecord* TRunHistory::GoBack() {
  if (!CanGoBack()) return nullptr;
  return &FRuns[--FCurrent];
}

const TRunRecord* TRunHistory::GoForward() {
  if (!CanGoForward()) return nullptr;
  return &FRuns[++FCurrent];
}

void TRunHistory::Return(bool wentBack) {
  if (wentBack) {
    if (CanGoForward()) ++FCurrent;
  } else if (FCurrent > 0) {
    --FCurrent;
  }
}
