#pragma once

// A point on the table or a displacement per step, in world units.
// Plain 16-byte record (X then Y) so a path can be handed to OpenGL as an array.
struct TVector2 {
  double X = 0.0;
  double Y = 0.0;

  friend bool operator==(const TVector2&, const TVector2&) = default;
};

static_assert(sizeof(TVector2) == 16, "path points are read as tightly packed pairs of doubles");
