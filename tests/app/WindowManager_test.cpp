// The window under a real window manager (openbox, started by the test's registration):
// the view and the minimum size follow the outer size, frame included, from the start, and so
// do the videos the window writes and the pictures of the command line Copy Run gives.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <cmath>
#include <cstdint>

#include "app/window/mainWin.h"
#include "app/window/mainWinSeam.h"
#include "common/TableGeometry.h"
#include "common/TessaryCommon.h"
#include "tests/app/FakeServices.h"
#include "tests/support/ImageCompare.h"

namespace {

class UnderWindowManager : public ::testing::Test {
 protected:
  void SetUp() override {
    auto services = std::make_unique<TFakeServices>();
    fake = services.get();
    frm = std::make_unique<TmainFrm>(std::move(services));
    frm->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frm.get()));
    // The window manager frames the window shortly after it appears.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return frm->frameGeometry().height() > frm->height(); }, 10'000))
        << "no window manager frame; is openbox running?";
    // The window takes the frame in with the events that brought it.
    QApplication::processEvents();
  }

  // The row, from the client's top, where the table's top wall lies for the current outer
  // size: 20 + 0.9 * (H - 20) pixels up from the client's bottom edge.
  int TopWallRow() const {
    const TableGeometry::TViewport view =
        TableGeometry::ViewportOf(frm->frameGeometry().width(), frm->frameGeometry().height());
    const double fromBottom = TableGeometry::WindowPointOf(view, {0, TableGeometry::HalfSize}).Y;
    return frm->height() - 1 - static_cast<int>(std::floor(fromBottom));
  }

  // The first row from the top of the client with a white pixel in the table's middle column.
  int FirstWhiteRow() {
    const QImage picture = Seam(*frm).ScenePicture();
    const int x = picture.width() / 2;
    for (int y = 0; y < picture.height(); ++y) {
      if ((picture.pixel(x, y) & 0xFFFFFFu) == 0xFFFFFFu) return y;
    }
    return -1;
  }

  // A new run drawn from seed, replayed by hand to its end in a few ticks.
  void RunToItsEnd(std::uint32_t seed) {
    using namespace std::chrono_literals;
    frm->GLTimer->setInterval(24h);  // ticks are driven by hand
    frm->SetSpeed(200'000);
    SetUniformRandomState(seed);
    frm->actNewSimulation->trigger();
    for (int tick = 0; tick < 10 && Seam(*frm).Replay().State() != TReplayState::Complete; ++tick)
      frm->GLTimerTimer(frm->GLTimer);
    ASSERT_EQ(Seam(*frm).Replay().State(), TReplayState::Complete);
  }

  TFakeServices* fake = nullptr;
  std::unique_ptr<TmainFrm> frm;
};

TEST_F(UnderWindowManager, OpeningViewUsesTheOuterSize) {
  const QSize frame = frm->frameGeometry().size() - frm->size();
  ASSERT_GT(frame.height(), 0);
  // No resize has happened since the window opened: the view must still use the frame.
  QApplication::processEvents();
  EXPECT_EQ(Seam(*frm).OuterSize(), frm->frameGeometry().size());
  EXPECT_NEAR(FirstWhiteRow(), TopWallRow(), 1)
      << "frame " << frame.width() << " x " << frame.height();
}

TEST_F(UnderWindowManager, SmallestOuterSizeIsExactlyTheMinimum) {
  frm->resize(300, 100);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return frm->frameGeometry().size() ==
               QSize(TmainFrm::KMinOuterWidth, TmainFrm::KMinOuterHeight);
      },
      5'000))
      << "outer size " << frm->frameGeometry().width() << " x " << frm->frameGeometry().height();
  EXPECT_EQ(Seam(*frm).OuterSize(), QSize(TmainFrm::KMinOuterWidth, TmainFrm::KMinOuterHeight));
}

// A video written from a framed window shows what the screen shows: its table stretched with
// the outer size, frame included, not with the client's.
TEST_F(UnderWindowManager, ExportedVideoIsTheScreen) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  ASSERT_NO_FATAL_FAILURE(RunToItsEnd(0x2026));
  const QImage screen = Seam(*frm).ScenePicture();

  fake->SaveAs = dir.filePath(QStringLiteral("run.gif"));
  frm->actExportVideo->trigger();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !Seam(*frm).ExportingVideo(); }, 120'000));
  ASSERT_TRUE(fake->Errors.isEmpty()) << fake->Errors.join('\n').toStdString();
  QImageReader reader(fake->SaveAs);
  QImage last;
  for (QImage frame; reader.read(&frame);) last = frame;
  ASSERT_FALSE(last.isNull()) << reader.errorString().toStdString();
  EXPECT_TRUE(SamePixels(last.convertToFormat(QImage::Format_RGB32), screen))
      << "frame " << (frm->frameGeometry().size() - frm->size()).height() << " rows";
}

// Copy Run's line from a framed window, with --picture added, writes the window's picture: the
// line carries the frame, which the stretched view follows.
TEST_F(UnderWindowManager, CopyRunsPictureIsTheScreen) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  ASSERT_NO_FATAL_FAILURE(RunToItsEnd(0x2027));

  frm->actCopyRun->trigger();
  const QString line = QGuiApplication::clipboard()->text();
  const QSize frame = frm->frameGeometry().size() - frm->size();
  EXPECT_TRUE(
      line.contains(QStringLiteral(" --window-frame %1x%2").arg(frame.width()).arg(frame.height())))
      << line.toStdString();
  QStringList arguments = line.split(u' ');
  ASSERT_EQ(arguments.takeFirst(), "caromel") << line.toStdString();
  const QString file = dir.filePath(QStringLiteral("copied.png"));
  QProcess program;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove(QStringLiteral("DISPLAY"));
  program.setProcessEnvironment(env);
  program.start(QStringLiteral(CAROMEL_EXE), arguments + QStringList{"--picture", file});
  ASSERT_TRUE(program.waitForFinished(120'000));
  ASSERT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
  EXPECT_TRUE(SamePixels(QImage(file), Seam(*frm).ScenePicture())) << line.toStdString();
}

}  // namespace
