#pragma once

// A run of whole numbers First..Last, both included: the points a picture shows, the rows of an
// image that changed. None when First > Last, which is what a default one holds.

template <typename T>
struct TInclusiveRange {
  T First = 0;
  T Last = -1;

  bool Empty() const { return First > Last; }
  friend bool operator==(const TInclusiveRange&, const TInclusiveRange&) = default;
};
