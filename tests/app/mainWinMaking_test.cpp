// The window while a long path is still being made: it answers every command at once, shows
// only points already made, and its picture and readout describe the same point, equal to a
// full redraw, during the making and after.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QString>
#include <vector>

#include "app/window/mainWin.h"
#include "app/window/mainWinSeam.h"
#include "common/TessaryCommon.h"
#include "render/SceneView.h"
#include "tests/app/ActiveWindowTest.h"

namespace {

constexpr std::int32_t KLength = 400'000;

class WindowMaking : public ActiveWindowTest {
 protected:
  // The picture kept is a full redraw of the point the replay shows, and the readout (renewed
  // by every command, and by every tick while paused) names that point.
  void ExpectOnePoint(const char* what, bool readoutRenewed = true) {
    SCOPED_TRACE(what);
    EXPECT_EQ(Seam(*frm).ScenePicture(), FullRedraw());
    if (!readoutRenewed) return;
    const TReplay& replay = Seam(*frm).Replay();
    const QString step = QStringLiteral("step %1 of %2 ").arg(replay.Newest() + 1).arg(KLength);
    EXPECT_TRUE(Seam(*frm).ReadoutShown().startsWith(step))
        << Seam(*frm).ReadoutShown().toStdString() << " / " << step.toStdString();
    EXPECT_EQ(frm->lblMaking->isVisible(), replay.Making());
    EXPECT_EQ(frm->lblMaking->text().toStdString(), replay.MakingText());
  }
  // The run the window made, made at once from the same draws.
  std::vector<TVector2> MadeAtOnce(TPathModel model) {
    TReplay replay;
    replay.SetRunLength(KLength);
    replay.SetModel(model);
    SetUniformRandomState(Seam(*frm).RunSeed());
    replay.NewRun(0, [] { return UniformRandom(); });
    return {replay.Path().begin(), replay.Path().end()};
  }
};

TEST_F(WindowMaking, CommandsWhileThePathIsMadeShowWhatIsMade) {
  frm->SetRunLength(KLength);
  Seam(*frm).SetPathMaking(TPathMaking::OnRequest, 5'000);

  Key(Qt::Key_N, Qt::ControlModifier);
  const TReplay& replay = Seam(*frm).Replay();
  ASSERT_TRUE(replay.Making());
  EXPECT_EQ(frm->lblMaking->text(), "making the stepped path 1.2%");
  EXPECT_FALSE(frm->actExportPath->isEnabled()) << "the exports wait for the whole path";
  EXPECT_FALSE(frm->actExportVideo->isEnabled());
  ExpectOnePoint("a new run");

  Tick(3);
  EXPECT_EQ(replay.Newest(), 300);
  ExpectOnePoint("ticks", false);
  frm->SetSpeed(4'000);
  Tick(2);
  EXPECT_EQ(replay.Newest(), 4'999) << "the replay runs up to the points made and waits";
  ExpectOnePoint("waiting", false);
  Seam(*frm).MakeMore(50'000);
  Tick();
  EXPECT_EQ(replay.Newest(), 8'999);
  ExpectOnePoint("going on", false);

  Key(Qt::Key_P);
  ExpectOnePoint("pause");
  Key(Qt::Key_End);
  EXPECT_EQ(replay.Newest(), 54'999) << "the last point made, until the rest is made";
  ExpectOnePoint("end");
  Key(Qt::Key_V);
  ExpectOnePoint("density");
  Key(Qt::Key_Home);
  ExpectOnePoint("home");
  for (int i = 0; i < 3; ++i) Key(Qt::Key_PageDown);
  EXPECT_EQ(replay.Newest(), 12'000);
  ExpectOnePoint("page down");

  Key(Qt::Key_M);
  EXPECT_EQ(replay.Model(), TPathModel::Exact);
  EXPECT_FALSE(replay.Making()) << "the exact path is computed: nothing to make";
  EXPECT_EQ(replay.Newest(), 12'000) << "the cursor kept is shown at once";
  ExpectOnePoint("switch model");
  Key(Qt::Key_M);
  EXPECT_EQ(replay.Model(), TPathModel::Stepped);
  EXPECT_EQ(replay.Newest(), 4'999) << "the stepped path made afresh shows what of it is made";
  ExpectOnePoint("switch model back");
  Key(Qt::Key_C);
  Key(Qt::Key_T, Qt::ControlModifier);
  ExpectOnePoint("plot and point view");
  Seam(*frm).MakeMore(10'000);
  Tick();
  EXPECT_EQ(replay.Newest(), 12'000) << "the cursor kept is reached";
  ExpectOnePoint("a tick while paused");
  Key(Qt::Key_T, Qt::ControlModifier);
  Key(Qt::Key_V);
  ExpectOnePoint("trace again");

  Key(Qt::Key_N, Qt::ControlModifier);
  ExpectOnePoint("a new run during the making");
  Seam(*frm).MakeMore(KLength);
  Tick();
  EXPECT_FALSE(replay.Making());
  EXPECT_TRUE(frm->actExportPath->isEnabled());
  EXPECT_TRUE(frm->actExportVideo->isEnabled());
  ExpectOnePoint("made");
  EXPECT_EQ(Seam(*frm).Points(), MadeAtOnce(TPathModel::Stepped));
}

// With the worker itself: the window ticks, and answers, until the path is made, and ends with
// the path made at once.
TEST_F(WindowMaking, ThePathMadeOnTheWorkerIsThePathMadeAtOnce) {
  frm->SetRunLength(KLength);
  Seam(*frm).SetPathMaking(TPathMaking::Background, 1'000);
  Key(Qt::Key_N, Qt::ControlModifier);
  Key(Qt::Key_P);
  EXPECT_TRUE(Seam(*frm).Paused()) << "answered at once";
  for (int i = 0; i < 1'000'000 && Seam(*frm).Replay().Making(); ++i) {
    Tick();
    QApplication::processEvents();
  }
  ASSERT_FALSE(Seam(*frm).Replay().Making());
  EXPECT_FALSE(frm->GLTimer->isActive()) << "paused and made: nothing left to tick";
  ExpectOnePoint("made");
  EXPECT_EQ(Seam(*frm).Points(), MadeAtOnce(TPathModel::Stepped));
}

}  // namespace
