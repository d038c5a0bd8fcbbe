// A storm on the real window: random keys, clicks, resizes, dialogs, menus and ticks, from a
// fixed seed so that a failure repeats. It must end with the window answering and its picture
// equal to a full redraw of the same state.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <random>

#include "app/window/mainWin.h"
#include "app/window/mainWinSeam.h"
#include "controls/GlimmButton2.h"
#include "render/SceneView.h"
#include "tests/app/FakeServices.h"

namespace {

constexpr std::uint32_t KStormSeed = 0x5eed2026;
constexpr int KStormSteps = 4000;

TEST(Storm, TheWindowAnswersAndItsPictureIsAFullRedraw) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  auto services = std::make_unique<TFakeServices>();
  TFakeServices* fake = services.get();
  auto frm = std::make_unique<TmainFrm>(std::move(services));
  frm->GLTimer->setInterval(24 * 3600 * 1000);  // ticks are driven by the storm
  frm->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(frm.get()));
  frm->activateWindow();

  std::mt19937 random(KStormSeed);
  const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const QList<QAction*> actions = frm->actions();
  TGlimmButton2* const buttons[] = {frm->btnRun, frm->btnShowTrace, frm->btnSetSpeed};
  const char* const speeds[] = {"0",  "1", "100", "7919", "1000000",
                                "-5", "x", "",    " 12 ", "99999999999"};
  int exports = 0;
  // Only saving and exporting report failures, once per attempt.
  int writes = 0;
  for (QAction* write : {frm->actSavePicture, frm->actExportPath, frm->actExportVideo})
    QObject::connect(write, &QAction::triggered, [&writes] { ++writes; });

  for (int step = 0; step < KStormSteps; ++step) {
    SCOPED_TRACE(step);
    switch (pick(9)) {
      case 0:  // a key of some command, or a key nobody listens to
        if (pick(4) == 0) {
          QTest::keyClick(frm.get(), static_cast<Qt::Key>(Qt::Key_A + pick(26)));
        } else {
          const QAction* action = actions[pick(static_cast<int>(actions.size()))];
          if (action == frm->actExportPath && exports >= 2) break;  // each export is 40 MB
          if (action == frm->actExportPath) ++exports;
          const QKeySequence key = action->shortcut();
          if (!key.isEmpty()) QTest::keyClick(frm.get(), key[0].key(), key[0].keyboardModifiers());
        }
        break;
      case 1:
        QTest::mouseClick(buttons[pick(3)], Qt::LeftButton);
        break;
      case 2:  // any size, down to the smallest and far beyond the screen
        frm->resize(1 + pick(pick(2) ? 2400 : 500), 1 + pick(pick(2) ? 1800 : 300));
        break;
      case 3:
      case 4:
      case 5:
        for (int i = pick(20); i >= 0; --i) frm->GLTimerTimer(frm->GLTimer);
        break;
      case 6:  // the dialogs, answered as a user might
        fake->SpeedAnswer = speeds[pick(std::size(speeds))];
        if (pick(5) == 0) fake->SpeedAnswer.reset();
        fake->SaveAs = dir.filePath(pick(2) ? QStringLiteral("storm.png")
                                            : QStringLiteral("no/such/folder.png"));
        if (pick(2)) {
          frm->actSetSpeed->trigger();
        } else {
          frm->actSavePicture->trigger();
        }
        break;
      case 7: {  // the context menu, opened and left
        const QPoint at(pick(std::max(1, frm->width())), pick(std::max(1, frm->height())));
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, frm->mapToGlobal(at));
        QCoreApplication::sendEvent(frm.get(), &event);
        Seam(*frm).ContextMenu()->close();
        break;
      }
      default:
        QCoreApplication::processEvents();
        break;
    }
  }

  // Still answering: the window follows a command at once and shows what a full redraw shows.
  frm->resize(TmainFrm::KClientWidth, TmainFrm::KClientHeight);
  QCoreApplication::processEvents();
  const TReplayState before = Seam(*frm).Replay().State();
  frm->actPause->trigger();
  if (before == TReplayState::Running) {
    EXPECT_EQ(Seam(*frm).Replay().State(), TReplayState::Paused);
  }
  frm->Scene->RenderNow();
  const QImage kept = Seam(*frm).ScenePicture();
  frm->Scene->SetDrawMode(TSceneView::TDrawMode::Immediate);
  const QImage full = Seam(*frm).ScenePicture();
  frm->Scene->SetDrawMode(TSceneView::TDrawMode::Kept);
  EXPECT_EQ(kept, full);
  EXPECT_LE(fake->Errors.size(), writes) << "no message repeats on its own";
  const QDir folder(dir.path());
  EXPECT_EQ(folder.entryList(QDir::Files | QDir::Hidden), folder.entryList(QDir::Files))
      << "no temporary file left behind";
}

}  // namespace
