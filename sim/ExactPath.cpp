#include "sim/ExactPath.h"

#include <cassert>
#include <cmath>

// Why fixed point in 128 bits.
//
// p0 + k v in double rounds k v, which reaches 1e6 for k = 1e8: its error (~1e-10) then
// swamps every later digit. Here an axis is held as u = x + 8 in units of 2^-123, modulo
// 2^128, i.e. modulo the period 32 = 2^5 of the fold. Start and velocity are quantised once
// (an error below 2^-123 each); from there point k is U + k V exactly, by one 128-bit add per
// step or one multiply for a single k. The wrap-around of unsigned arithmetic is the reduction
// modulo 32, and a negative velocity is its two's complement: no branch, no division.
//
// The fold reads only the high word: u modulo 32, rounded to units of 2^-59 (the start carries
// the half unit that turns truncation into rounding). Taken as a signed number it is u shifted
// into [-16, 16), and the part above 16 that the wall reflects is exactly the negative half, so
// folding is taking the magnitude, in [0, 2^63] as an unsigned word. Shifting back by 8 gives
// an integer within [-2^62, 2^62] whose conversion to double is correctly rounded and lands
// within [-8, 8]. Points that lie on the grid, walls and centre included, come out exact;
// any other is off by at most 2^-60 plus the final rounding.

namespace {

__extension__ typedef unsigned __int128 TFixed;
__extension__ typedef __int128 TSignedFixed;

constexpr double kUnitsPerWorld = 0x1p123;  // fixed-point units in one world unit
constexpr double kWorldPerHighUnit = 0x1p-59;
constexpr std::uint64_t kHalfTableInHighUnits = std::uint64_t{1} << 62;  // 8 in units of 2^-59

// A value of |value| < 16 in fixed-point units, modulo 2^128. Exact from 2^-71 up.
TFixed ToFixed(double value) {
  return static_cast<TFixed>(static_cast<TSignedFixed>(value * kUnitsPerWorld));
}

// u = x + 8 of a coordinate within [-8, 8], plus half a unit of the high word so that the
// high word of every later point is u rounded to the nearest multiple of 2^-59.
TFixed StartToFixed(double coordinate) {
  return ToFixed(coordinate) + (static_cast<TFixed>(1) << 126) + (static_cast<TFixed>(1) << 63);
}

inline double Fold(TFixed u) {
  const auto high = static_cast<std::uint64_t>(u >> 64);
  const auto sign = static_cast<std::uint64_t>(static_cast<std::int64_t>(high) >> 63);
  const std::uint64_t magnitude = (high ^ sign) - sign;  // [0, 2^63]
  const auto offset = static_cast<std::int64_t>(magnitude - kHalfTableInHighUnits);
  return static_cast<double>(offset) * kWorldPerHighUnit;
}

[[maybe_unused]] bool InTable(TVector2 p) {
  return std::fabs(p.X) <= 8.0 && std::fabs(p.Y) <= 8.0;
}

[[maybe_unused]] bool WithinSpeedLimit(TVector2 v) {
  return std::fabs(v.X) <= 0.01 && std::fabs(v.Y) <= 0.01;
}

}  // namespace

const char* ModelName(TPathModel model) {
  return model == TPathModel::Exact ? "exact" : "stepped";
}

TVector2 ExactPointAt(TVector2 start, TVector2 velocity, std::int64_t k) {
  assert(InTable(start) && WithinSpeedLimit(velocity));
  const auto steps = static_cast<TFixed>(static_cast<TSignedFixed>(k));
  return {Fold(StartToFixed(start.X) + steps * ToFixed(velocity.X)),
          Fold(StartToFixed(start.Y) + steps * ToFixed(velocity.Y))};
}

void ExactPathFrom(std::vector<TVector2>& path, TVector2 velocity) {
  if (path.empty()) return;
  assert(InTable(path[0]) && WithinSpeedLimit(velocity));
  const TFixed vx = ToFixed(velocity.X);
  const TFixed vy = ToFixed(velocity.Y);
  TFixed x = StartToFixed(path[0].X);
  TFixed y = StartToFixed(path[0].Y);
  TVector2* out = path.data();
  const std::size_t n = path.size();
  for (std::size_t i = 1; i < n; ++i) {
    x += vx;
    y += vy;
    out[i] = {Fold(x), Fold(y)};
  }
}

void ExactPointsFrom(TVector2 start, TVector2 velocity, std::int64_t firstK, TVector2* out,
                     std::size_t count) {
  assert(InTable(start) && WithinSpeedLimit(velocity));
  const TFixed vx = ToFixed(velocity.X);
  const TFixed vy = ToFixed(velocity.Y);
  const auto steps = static_cast<TFixed>(static_cast<TSignedFixed>(firstK));
  TFixed x = StartToFixed(start.X) + steps * vx;
  TFixed y = StartToFixed(start.Y) + steps * vy;
  for (std::size_t j = 0; j < count; ++j) {
    out[j] = {Fold(x), Fold(y)};
    x += vx;
    y += vy;
  }
}
