#include "sim/PathIntegrator.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

// How the loop stays exact and still runs as bare additions.
//
// A step is checked when it is made by the rule itself: lookahead, band test and stored sum in
// extended precision. Most steps need no check. Between the bands a component cannot reverse,
// and from the position and the speed it is known in advance how many steps its lookahead
// stays short of the band it heads for; those steps glide, each one a bare sum.
//
// Glide length. Take v > 0 (v < 0 is the mirror image) and a start p with |p| < 8; a glide is
// at most kGlideEdge - p over |v| steps, that quotient rounded (which lets p + k v overshoot
// kGlideEdge by less than 2^-47), and never more than 2^20. While every sum stays within
// (-8, 8) the stored point differs from the exact p + v by less than 2^-50 (half an ulp of a
// double plus half an ulp of extended there), so after j steps the position is within
// j 2^-50 <= 2^-30 of p + j v. Each lookahead then lies below kGlideEdge + 2^-29 < 8 - 0.01,
// short of the band ahead and inside (-8, 8) again; a lookahead in the band behind points away
// from that wall and reverses nothing. So every step of a glide is a bare sum, with v
// unchanged.
//
// Bare sums in double. The stored point is the extended sum rounded to double. Whenever that
// extended sum needed no rounding, rounding it to double is rounding the exact sum once, which
// is what the double addition p + v does. Suppose the start and the speed are multiples of
// 2^-61. Then so is every sum, and every rounding of a multiple of 2^-61 is one again (a grid
// coarser than 2^-61 holds only multiples of it; on a finer one the value is exact already),
// so every position of the path is a multiple of 2^-61, whatever took it there. A multiple of
// 2^-61 below 8 in magnitude has at most 64 significant bits, so every sum of a glide is exact
// in extended precision and its double sum is the stored point. This is decided once per run
// and per axis. Random starts always pass it, and so do random speeds of 2^-8 and up; about
// one random speed in eight fails it, and its axis glides binade by binade instead
// (BinadeStride), still on bare double sums.

namespace {

constexpr long double kBandHalfWidth = 0.01L;  // WallTolerance rounded to extended precision

// A glide keeps every lookahead below this, well short of the band at 8 - 0.01.
constexpr double kGlideEdge = 7.99 - 0x1p-20;
constexpr double kMaxGlide = 0x1p20;

// Every position of an axis whose start and speed are multiples of this is one too.
constexpr double kGrain = 0x1p-61;

bool IsMultipleOfGrain(double d) {
  const double scaled = d / kGrain;  // exact: a power of two
  return scaled == std::trunc(scaled);
}

// Whether every glide of this axis may add in double (see the top of this file).
bool DoubleSumsAreExact(double start, double v) {
  return IsMultipleOfGrain(start) && IsMultipleOfGrain(v);
}

// The wall in question is the one on the lookahead's side of the centre.
bool Reverses(long double ahead, double v) {
  const bool inBand = std::fabs(std::fabs(ahead) - 8.0L) <= kBandHalfWidth;
  return inBand && (v > 0 ? ahead > 0 : v < 0 && ahead < 0);
}

// One axis of one step by the rule itself.
double CheckedStep(double p, double& v) {
  long double ahead = static_cast<long double>(p) + v;
  if (Reverses(ahead, v)) {
    v = -v;
    ahead = static_cast<long double>(p) + v;
  }
  return static_cast<double>(ahead);
}

// Steps from p whose lookaheads all stay short of the band v heads for. An axis that does not
// move never reaches one; one outside the table is left to checked steps.
double StepsShortOfBand(double p, double v) {
  if (v == 0) return kMaxGlide;
  if (!(std::fabs(p) < TableHalfSize)) return 0;
  const double towardsWall = v > 0 ? p : -p;
  return (kGlideEdge - towardsWall) / std::fabs(v);
}

std::size_t GlideLength(double x, double vx, double y, double vy, std::size_t limit) {
  const double steps = std::min(
      {StepsShortOfBand(x, vx), StepsShortOfBand(y, vy), kMaxGlide, static_cast<double>(limit)});
  return steps >= 1 ? static_cast<std::size_t>(steps) : 0;  // also 0 for a NaN
}

inline double ExtendedSum(double p, double v) {
  return static_cast<double>(static_cast<long double>(p) + v);
}

// An increment that a number of steps of one axis add exactly, each step's stored point being
// the previous one plus `step`.
struct Stride {
  double step;
  std::size_t count;
};

// For an axis whose double sums may differ from the stored points. Let p lie in the binade
// [2^(e-1), 2^e) (or its negative), where doubles are the multiples of u = 2^(e-53) and
// extended numbers those of u 2^-11. While p and the exact p + v stay in that binade, p is a
// multiple of u, an even number of extended units, so rounding p + v to extended is p plus v
// rounded to that grid, ties included, and rounding that to double is p plus a fixed multiple
// of u - unless it lies exactly halfway between two doubles, where the outcome depends on p.
// So, ties apart, every step inside the binade adds the same increment, exactly. Steps that
// leave the binade, and all steps of a binade with a tie, are left to the caller one by one.
Stride BinadeStride(double p, double v, std::size_t limit) {
  if (v == 0) return {0.0, limit};
  if (!std::isnormal(p)) return {0.0, 0};  // 0 and subnormals have no binade of their own
  const long double ahead = static_cast<long double>(p) + v;
  const double next = static_cast<double>(ahead);
  const double step = next - p;  // exact when count > 0: two multiples of u in one binade
  int e = 0;
  const double magnitude = std::fabs(p);
  std::frexp(magnitude, &e);
  const double upper = std::ldexp(1.0, e);
  const double halfUlp = std::ldexp(1.0, e - 54);
  if (std::fabs(static_cast<double>(ahead - next)) == halfUlp) return {step, 0};
  // Steps 0 .. count-1 must all keep p + v inside the binade. Two steps of slack cover the
  // rounding of the division.
  const bool outward = (p > 0) == (v > 0);
  const double room = outward ? upper - magnitude : magnitude - upper / 2;
  const double steps = (room - std::fabs(v)) / std::fabs(step) - 1;
  return {step,
          steps >= 1 ? static_cast<std::size_t>(std::min(steps, static_cast<double>(limit))) : 0};
}

// Stores `count` points from out on, adding the two steps.
void AddStrides(TVector2* out, std::size_t count, double& x, double& y, double dx, double dy) {
  double gx = x;
  double gy = y;
  for (std::size_t j = 0; j < count; ++j) {
    gx += dx;
    gy += dy;
    out[j] = {gx, gy};
  }
  x = gx;
  y = gy;
}

// Stores `steps` points from out on, each the previous one plus the velocity. An axis whose
// double sums are exact adds v all the way; the other adds its binade's increment, and its
// steps from one binade into the next are made one at a time.
template <bool kDoubleX, bool kDoubleY>
void Glide(TVector2* out, std::size_t steps, double& x, double& y, double vx, double vy) {
  while (steps > 0) {
    const Stride sx = kDoubleX ? Stride{vx, steps} : BinadeStride(x, vx, steps);
    const Stride sy = kDoubleY ? Stride{vy, steps} : BinadeStride(y, vy, steps);
    const std::size_t count = std::min(sx.count, sy.count);
    if (count > 0) {
      AddStrides(out, count, x, y, sx.step, sy.step);
    } else {
      x = kDoubleX ? x + vx : ExtendedSum(x, vx);
      y = kDoubleY ? y + vy : ExtendedSum(y, vy);
      *out = {x, y};
    }
    const std::size_t done = std::max<std::size_t>(count, 1);
    out += done;
    steps -= done;
  }
}

using GlideFunction = void (*)(TVector2*, std::size_t, double&, double&, double, double);

GlideFunction PickGlide(bool doubleX, bool doubleY) {
  if (doubleX) return doubleY ? Glide<true, true> : Glide<true, false>;
  return doubleY ? Glide<false, true> : Glide<false, false>;
}

}  // namespace

void IntegrateFrom(std::vector<TVector2>& path, TVector2& velocity) {
  IntegrateFrom(path.data(), path.size(), velocity);
}

void IntegrateFrom(TVector2* out, std::size_t n, TVector2& velocity) {
  if (n == 0) return;
  double x = out[0].X;
  double y = out[0].Y;
  double vx = velocity.X;
  double vy = velocity.Y;
  const GlideFunction glide = PickGlide(DoubleSumsAreExact(x, vx), DoubleSumsAreExact(y, vy));
  std::size_t i = 1;
  while (i < n) {
    const std::size_t steps = GlideLength(x, vx, y, vy, n - i);
    if (steps > 0) {
      glide(out + i, steps, x, y, vx, vy);
      i += steps;
    } else {
      x = CheckedStep(x, vx);
      y = CheckedStep(y, vy);
      out[i++] = {x, y};
    }
  }
  velocity = {vx, vy};
}

TRunStart DrawRunStart(const TRandomSource& random, const TRunChoice& choice) {
  TRunStart start;
  start.Point.X = random() * 16.0 - 8.0;
  start.Point.Y = random() * 16.0 - 8.0;
  start.Velocity.X = random() * 0.01;
  start.Velocity.Y = random() * 0.01;
  if (choice.Start) start.Point = *choice.Start;
  if (choice.Velocity) start.Velocity = *choice.Velocity;
  return start;
}

void IntegratePath(std::vector<TVector2>& path, TVector2& velocity, const TRandomSource& random,
                   const TRunChoice& choice, std::int32_t length) {
  path.resize(static_cast<std::size_t>(
      length));  // reuses storage of the right length; strong guarantee on throw
  const TRunStart start = DrawRunStart(random, choice);
  path[0] = start.Point;
  velocity = start.Velocity;
  IntegrateFrom(path, velocity);
}
