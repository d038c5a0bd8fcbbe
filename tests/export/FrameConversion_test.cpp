#include "export/FrameConversion.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct TPlanes {
  TPlanes(int width, int height)
      : Y(static_cast<std::size_t>(width * height), 0),
        U(static_cast<std::size_t>(width * height / 4), 0),
        V(U) {
    Planes = {Y.data(), U.data(), V.data(), width, width / 2, width / 2, width, height};
  }
  std::vector<std::uint8_t> Y, U, V;
  TYuv420Planes Planes;
};

// Limited-range levels of the picture's colours, and black padding for odd sizes.
TEST(FrameConversionTest, LevelsAndPadding) {
  const struct {
    const char* Name;
    QRgb Colour;
    int Y, U, V;
  } cases[] = {
      {"black", 0xFF000000u, 16, 128, 128},         {"white", 0xFFFFFFFFu, 235, 128, 128},
      {"readout grey", 0xFF8C8C8Cu, 136, 128, 128}, {"red", 0xFFFF0000u, 81, 90, 240},
      {"blue", 0xFF0000FFu, 41, 240, 110},
  };
  for (const auto& c : cases) {
    QImage image(3, 3, QImage::Format_RGB32);
    image.fill(c.Colour);
    TPlanes out(4, 4);
    ConvertToYuv420(image, out.Planes);
    EXPECT_EQ(out.Y[0], c.Y) << c.Name;
    EXPECT_EQ(out.U[0], c.U) << c.Name;
    EXPECT_EQ(out.V[0], c.V) << c.Name;
    // The fourth column and row are black; the chroma of a block half padded is the mean.
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(out.Y[static_cast<std::size_t>(3 + 4 * i)], 16) << c.Name << " column";
      EXPECT_EQ(out.Y[static_cast<std::size_t>(12 + i)], 16) << c.Name << " row";
    }
    EXPECT_NEAR(out.U[3], (c.U + 3 * 128) / 4, 1) << c.Name;
  }
}

}  // namespace
