// On a dense screen (device pixel ratio 2, set for this program by its test registration)
// the scene's marks keep their logical sizes and the buttons paint at device resolution.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <algorithm>
#include <vector>

#include "app/workspace/SceneLayout.h"
#include "app/window/mainWin.h"
#include "app/window/mainWinSeam.h"
#include "controls/GlimmButton2.h"
#include "render/SceneView.h"
#include "tests/app/FakeServices.h"

namespace {

bool IsWhite(QRgb p) {
  return (p & 0xFFFFFFu) == 0xFFFFFFu;
}

TEST(HiDpi, RunsAtRatioTwo) {
  ASSERT_EQ(qApp->devicePixelRatio(), 2.0) << "registered with QT_SCALE_FACTOR=2";
}

// A point is 2 logical pixels wide (4 x 4 device pixels) and the outline 1 logical pixel
// (2 device pixels), in the picture and on the screen alike.
TEST(HiDpi, SceneMarksKeepTheirLogicalSize) {
  // 400 x 420 logical: 20 pixels per world unit across, 20 up above the 20-pixel margin.
  const std::vector<TVector2> path = {{0.5, 0.5}};
  TSceneView scene;
  scene.Window().resize(400, 420);
  scene.SetView(400, 420);
  scene.SetPath(path.data(), 1);
  scene.SetShown(0, 0);
  scene.Window().show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&scene.Window()));
  scene.RenderNow();
  const QImage image = scene.Picture();
  ASSERT_EQ(image.size(), QSize(800, 840));
  EXPECT_EQ(image.devicePixelRatio(), 2.0);
  // The server shows a frame a moment after the swap: wait for it, a few seconds at most.
  QImage screen;
  static_cast<void>(QTest::qWaitFor(
      [&] {
        screen = scene.Window()
                     .screen()
                     ->grabWindow(scene.Window().winId())
                     .toImage()
                     .convertToFormat(QImage::Format_RGB32);
        return screen == image;
      },
      10000));
  ASSERT_EQ(screen.size(), image.size());
  EXPECT_TRUE(screen == image) << "the screen shows the picture";

  // The point's square, well inside the table.
  int pointPixels = 0;
  for (int y = 300; y < 540; ++y)
    for (int x = 300; x < 500; ++x) pointPixels += IsWhite(image.pixel(x, y)) ? 1 : 0;
  EXPECT_EQ(pointPixels, 16);

  // A row through the middle crosses the left and right walls, each 2 device pixels wide.
  int wallPixels = 0;
  const int row = 420;
  for (int x = 0; x < 300; ++x) wallPixels += IsWhite(image.pixel(x, row)) ? 1 : 0;
  EXPECT_EQ(wallPixels, 2);
}

// The square view on a dense screen: at several window sizes the outline's corners lie on a
// square of device pixels, whole between the readout and the panel, and the screen shows it.
TEST(HiDpi, SquareTableIsASquareOfDevicePixels) {
  TmainFrm frm(std::make_unique<TFakeServices>());
  frm.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&frm));
  frm.actSquareTable->trigger();
  for (const QSize size : {QSize(784, 564), QSize(450, 300), QSize(600, 420), QSize(500, 700)}) {
    SCOPED_TRACE(size.width());
    frm.resize(size);
    QApplication::processEvents();
    const QImage picture = Seam(frm).ScenePicture();
    ASSERT_EQ(picture.size(), QSize(size.width(), size.height() - TmainFrm::KPanelHeight) * 2);
    int left = picture.width(), right = -1, top = picture.height(), bottom = -1;
    for (int y = 0; y < picture.height(); ++y) {
      for (int x = 0; x < picture.width(); ++x) {
        if (!IsWhite(picture.pixel(x, y))) continue;
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
    }
    EXPECT_EQ(right - left, bottom - top);
    // Where the layout says the table lies, walls' centres, within the walls' width.
    const QRectF table =
        SceneLayout::TableRect(frm.Scene->Canvas().View, frm.Scene->Canvas().Height)
            .translated(0, frm.SceneBox->geometry().top() * 2);
    for (const auto& [wall, drawn] : {std::pair{table.left(), left},
                                      {table.right(), right},
                                      {table.top(), top},
                                      {table.bottom(), bottom}}) {
      EXPECT_NEAR(wall, drawn + 0.5, 1.5);
    }
    for (const QPoint corner :
         {QPoint(left, top), QPoint(right, top), QPoint(left, bottom), QPoint(right, bottom)}) {
      EXPECT_TRUE(IsWhite(picture.pixel(corner))) << corner.x() << "," << corner.y();
    }
    EXPECT_GT(top, (frm.lblReadout->geometry().bottom() + 1) * 2 - 1) << "below the readout";
    EXPECT_LT(bottom, picture.height() - 1) << "above the panel";
  }
}

TEST(HiDpi, ButtonsPaintTheirFaceAtDeviceResolution) {
  TmainFrm frm(std::make_unique<TFakeServices>());
  frm.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&frm));
  for (TGlimmButton2* button : {frm.btnRun, frm.btnShowTrace, frm.btnSetSpeed}) {
    EXPECT_EQ(button->Buffer().size(), button->size() * 2);
    EXPECT_EQ(button->Buffer().devicePixelRatio(), 2.0);
  }
  const QImage picture = Seam(frm).ScenePicture();
  EXPECT_EQ(picture.size(), QSize(784, 564 - TmainFrm::KPanelHeight) * 2);
}

}  // namespace
