#pragma once

// A fixture for tests of the real main window that use its keys: the window shown and active,
// its services one fake, its ticks driven by hand.

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QTest>
#include <QTimer>
#include <memory>

#include "app/window/mainWin.h"
#include "app/window/mainWinSeam.h"
#include "render/SceneView.h"
#include "tests/app/FakeServices.h"

class ActiveWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto services = std::make_unique<TFakeServices>();
    fake = services.get();
    frm = std::make_unique<TmainFrm>(std::move(services));
    frm->GLTimer->setInterval(24 * 3600 * 1000);  // ticks are driven by hand
    frm->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frm.get()));
    frm->activateWindow();
    if (QGuiApplication::platformName() == QLatin1String("wayland")) {
      // A headless Wayland compositor has no keyboard, so it gives no window the focus, and a
      // Wayland client cannot take it: the test makes the window the active one itself.
      QApplication::setActiveWindow(frm.get());
      ASSERT_TRUE(frm->isActiveWindow());
    } else {
      ASSERT_TRUE(QTest::qWaitForWindowActive(frm.get()));
    }
  }

  void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::keyClick(frm.get(), static_cast<Qt::Key>(key), mods);
  }
  void Tick(int n = 1) {
    for (int i = 0; i < n; ++i) frm->GLTimerTimer(frm->GLTimer);
  }
  // The same state drawn from scratch.
  QImage FullRedraw() {
    frm->Scene->SetDrawMode(TSceneView::TDrawMode::Immediate);
    QImage img = Seam(*frm).ScenePicture();
    frm->Scene->SetDrawMode(TSceneView::TDrawMode::Kept);
    return img;
  }

  TFakeServices* fake = nullptr;  // owned by frm
  std::unique_ptr<TmainFrm> frm;
};
