// "Export Video..." in the window: the run from its start as the window shows it, written on a
// worker thread while the window goes on answering; Cancel, closing the window and failures
// leave no file. Workers are held at their start where a test needs the export to be under
// way, so nothing here depends on how fast the worker is.

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QTimer>
#include <QFile>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>
#include <functional>

#include "app/runs/RunRecord.h"
#include "app/window/mainWin.h"
#include "app/window/mainWinSeam.h"
#include "common/TessaryCommon.h"
#include "tests/app/ActiveWindowTest.h"
#include "tests/export/VideoDecoder.h"
#include "tests/support/ImageCompare.h"

namespace {

constexpr std::uint32_t KSeed = 0x2026;
// 100 000 points a tick: the start point and ten ticks, eleven frames.
constexpr std::int32_t KSpeed = 100'000;
constexpr std::size_t KFrames = 11;

class WindowVideo : public ActiveWindowTest {
 protected:
  void SetUp() override {
    ActiveWindowTest::SetUp();
    ASSERT_TRUE(dir.isValid());
  }

  void NewRun(std::int32_t speed = KSpeed) {
    frm->SetSpeed(speed);
    SetUniformRandomState(KSeed);
    frm->actNewSimulation->trigger();
  }
  // Asks for a video named name in the test's folder.
  void Export(const QString& name) {
    fake->SaveAs = name.isEmpty() ? QString() : dir.filePath(name);
    frm->actExportVideo->trigger();
  }
  // Waits for the worker to end and the window to hear of it.
  bool Finished() {
    return QTest::qWaitFor([this] { return !Seam(*frm).ExportingVideo(); }, 120'000);
  }
  void HoldWorkers() { fake->WorkerGate = std::make_shared<TWorkerGate>(); }
  void ReleaseWorkers() {
    fake->WorkerGate->Open();
    fake->WorkerGate.reset();
  }
  QByteArray Read(const QString& name) {
    QFile file(dir.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return file.readAll();
  }
  TDecodedVideo Decode(const QString& name) {
    const QByteArray data = Read(name);
    return DecodeVideo({data.begin(), data.end()});
  }
  // Everything in the folder, hidden files too.
  QStringList Files() const {
    return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
  }

  QTemporaryDir dir;
};

TEST_F(WindowVideo, WritesTheRunFromItsStartAsTheWindowShowsIt) {
  NewRun();
  Tick(3);
  frm->actPause->trigger();  // wherever the replay stands, the video starts at the start
  for (const char* name : {"run.gif", "run.mp4", "run.webm"}) {
    SCOPED_TRACE(name);
    Export(QString::fromLatin1(name));
    EXPECT_FALSE(frm->actExportVideo->isEnabled()) << "one video at a time";
    EXPECT_TRUE(fake->Progress.Shown);
    EXPECT_EQ(fake->Progress.Title, "Export Video");
    EXPECT_EQ(fake->Progress.Total, static_cast<qint64>(KFrames));
    ASSERT_TRUE(Finished());
    EXPECT_TRUE(fake->Errors.isEmpty()) << fake->Errors.join('\n').toStdString();
    EXPECT_FALSE(fake->Progress.Shown) << "the progress goes at the end";
    EXPECT_EQ(fake->Progress.Done, fake->Progress.Total);
    EXPECT_TRUE(frm->actExportVideo->isEnabled());
    // Done is said in the panel for a few seconds, in the complete label's place.
    const TCommandPanel& panel = Seam(*frm).Panel();
    EXPECT_TRUE(panel.lblNotice->isVisible());
    EXPECT_TRUE(panel.lblNotice->text().startsWith(QStringLiteral("Wrote %1 (%2 frames, ")
                                                       .arg(QString::fromLatin1(name))
                                                       .arg(KFrames)))
        << panel.lblNotice->text().toStdString();
    EXPECT_EQ(panel.lblNotice->accessibleName(), panel.lblNotice->text()) << "a reader is told";
    EXPECT_TRUE(panel.NoticeTimer->isActive());
    EXPECT_EQ(panel.NoticeTimer->interval(), TCommandPanel::NoticeMilliseconds);

    const TDecodedVideo video = Decode(QString::fromLatin1(name));
    ASSERT_TRUE(video.Error.isEmpty()) << video.Error.toStdString();
    EXPECT_EQ(video.Frames.size(), KFrames) << "the start point, then a frame a tick";
    EXPECT_EQ(QSize(video.Width, video.Height), Seam(*frm).ScenePicture().size());
  }
  EXPECT_EQ(Files().size(), 3) << Files().join(' ').toStdString();

  // The GIF keeps the window's pixels: its last frame is the window at the end of the run.
  const TDecodedVideo gif = Decode("run.gif");
  frm->actPause->trigger();
  Tick(7);
  ASSERT_EQ(Seam(*frm).Replay().State(), TReplayState::Complete);
  EXPECT_TRUE(SamePixels(gif.Frames.back(), Seam(*frm).ScenePicture()));
}

// While the worker waits, the window ticks, starts a new run over the path the worker reads,
// changes speed and view and refuses a second video; the video is the one written alone.
TEST_F(WindowVideo, TheWindowGoesOnWhileAVideoIsWrittenAndDoesNotDisturbIt) {
  NewRun();
  Export("alone.gif");
  ASSERT_TRUE(Finished());
  const QByteArray alone = Read("alone.gif");
  ASSERT_FALSE(alone.isEmpty());
  const std::vector<TVector2> path = Seam(*frm).Points();

  HoldWorkers();
  Export("busy.gif");
  ASSERT_TRUE(Seam(*frm).ExportingVideo());
  Tick();
  EXPECT_EQ(Seam(*frm).Replay().Newest(), KSpeed) << "the replay moves on";
  frm->actPause->trigger();
  EXPECT_TRUE(Seam(*frm).Paused());
  EXPECT_EQ(Seam(*frm).ReadoutShown(), Seam(*frm).ReadoutText()) << "the readout follows a command at once";
  frm->actNewSimulation->trigger();
  EXPECT_NE(Seam(*frm).Points(), path) << "a new run";
  frm->SetSpeed(7);
  frm->actShowTrace->trigger();
  Tick(2);
  EXPECT_EQ(Seam(*frm).Replay().Newest(), 14);
  Export("second.gif");
  EXPECT_EQ(fake->ProgressShown, 2) << "no second video while one is written";

  ReleaseWorkers();
  ASSERT_TRUE(Finished());
  EXPECT_TRUE(fake->Errors.isEmpty()) << fake->Errors.join('\n').toStdString();
  EXPECT_TRUE(Read("busy.gif") == alone) << "the video is the run it started with";
  EXPECT_FALSE(QFile::exists(dir.filePath("second.gif")));
}

// Cancel, or closing the window, stops the worker: no file, no temporary one, no message.
TEST_F(WindowVideo, CancelOrClosingTheWindowLeavesNoFile) {
  NewRun();
  HoldWorkers();
  Export("cancelled.mp4");
  fake->Progress.Cancel();
  EXPECT_FALSE(fake->Progress.Shown) << "the progress goes at once";
  EXPECT_FALSE(frm->actExportVideo->isEnabled()) << "until the worker has stopped";
  ReleaseWorkers();
  ASSERT_TRUE(Finished());
  EXPECT_TRUE(frm->actExportVideo->isEnabled());
  EXPECT_TRUE(fake->Errors.isEmpty()) << fake->Errors.join('\n').toStdString();
  EXPECT_TRUE(Files().isEmpty()) << Files().join(' ').toStdString();

  HoldWorkers();
  Export("closed.mp4");
  frm->close();
  ReleaseWorkers();
  ASSERT_TRUE(Finished());
  EXPECT_TRUE(fake->Errors.isEmpty()) << fake->Errors.join('\n').toStdString();
  EXPECT_TRUE(Files().isEmpty()) << Files().join(' ').toStdString();

  HoldWorkers();
  Export("destroyed.mp4");
  fake = nullptr;
  frm.reset();  // the worker goes on only to hear that it is to stop
  EXPECT_TRUE(Files().isEmpty()) << Files().join(' ').toStdString();
}

// Whatever keeps a video from being written is said once, and leaves no file.
TEST_F(WindowVideo, AVideoThatCannotBeWrittenSaysWhyOnce) {
  struct Case {
    const char* name;
    std::function<void()> prepare;
    const char* file;
    const char* says;
  } const cases[] = {
      {"no run yet", [] {}, "run.mp4", "New Simulation"},
      {"speed 0", [this] { NewRun(0); }, "run.mp4", "speed 0"},
      {"unknown extension", [this] { NewRun(); }, "run.avi", ".mp4, .webm or .gif"},
      {"no extension", [this] { NewRun(); }, "run", ".mp4, .webm or .gif"},
      {"missing folder", [this] { NewRun(); }, "missing/run.gif", "No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake->Errors.clear();
    c.prepare();
    Export(QString::fromLatin1(c.file));
    ASSERT_TRUE(Finished());
    ASSERT_EQ(fake->Errors.size(), 1);
    EXPECT_TRUE(fake->Errors[0].contains(QString::fromLatin1(c.says)))
        << fake->Errors[0].toStdString();
    EXPECT_TRUE(Files().isEmpty()) << Files().join(' ').toStdString();
    EXPECT_TRUE(frm->actExportVideo->isEnabled());
  }
  EXPECT_EQ(fake->ProgressShown, 1) << "only the video that got as far as its worker";

  fake->Errors.clear();
  Export(QString());  // the file dialog cancelled
  EXPECT_FALSE(Seam(*frm).ExportingVideo());
  EXPECT_TRUE(fake->Errors.isEmpty());
}

// In the compare view the video is the pair as the window shows it, from the start of both and
// as long as the longer run: the previous run, on the left, is the longer here, and the current
// one stays at its last point meanwhile.
TEST_F(WindowVideo, InTheCompareViewThePairLastsAsLongAsTheLongerRun) {
  TRunRecord longer;
  longer.Start = {1.25, -3.5};
  longer.Velocity = {0.0071, 0.0043};
  longer.Steps = 50'000;
  longer.Speed = 1000;
  TRunRecord shorter = longer;
  shorter.Start = {-6.0, 2.75};
  shorter.Steps = 20'000;
  frm->OpenRun(longer);
  frm->OpenRun(shorter);
  frm->SetSpeed(1000);
  Key(Qt::Key_K, Qt::ShiftModifier);
  ASSERT_EQ(Seam(*frm).CompareMode(), TmainFrm::TCompareMode::PreviousRun);
  Tick(3);
  // 1 + 49 999 / 1000 rounded up; the current run alone would give 21.
  constexpr std::int64_t KPairFrames = 51;
  Export("pair.gif");
  ASSERT_TRUE(fake->VideoPlanShown);
  EXPECT_EQ(fake->VideoPlanShown->Frames, KPairFrames) << "the length dialog counts the longer run";
  EXPECT_EQ(fake->Progress.Total, KPairFrames);
  ASSERT_TRUE(Finished());
  EXPECT_TRUE(fake->Errors.isEmpty()) << fake->Errors.join('\n').toStdString();

  const TDecodedVideo video = Decode("pair.gif");
  ASSERT_TRUE(video.Error.isEmpty()) << video.Error.toStdString();
  ASSERT_EQ(static_cast<std::int64_t>(video.Frames.size()), KPairFrames);
  for (int tick = 0; tick < 100 && Seam(*frm).LeftReplay().State() != TReplayState::Complete;
       ++tick) {
    Tick();
  }
  ASSERT_EQ(Seam(*frm).LeftReplay().State(), TReplayState::Complete);
  ASSERT_EQ(Seam(*frm).Replay().State(), TReplayState::Complete);
  EXPECT_TRUE(SamePixels(video.Frames.back(), Seam(*frm).ScenePicture()));
}

// The desktop's progress dialog leaves the window usable and cancels through its button.
TEST(DesktopProgress, IsANonModalDialogWhoseCancelCallsBack) {
  QWidget parent;
  parent.show();
  TDesktopServices services;
  int cancelled = 0;
  std::unique_ptr<TProgressView> view =
      services.ShowProgress(&parent, "Export Video", "Writing run.mp4", 11, [&] {
        ++cancelled;
        view.reset();  // the window drops the view from within
      });
  auto* dialog = parent.findChild<QProgressDialog*>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(dialog->windowModality(), Qt::NonModal);
  EXPECT_EQ(dialog->maximum(), 11);
  view->SetDone(4);
  EXPECT_EQ(dialog->value(), 4);
  auto* cancel = dialog->findChild<QPushButton*>();
  ASSERT_NE(cancel, nullptr);
  QTest::mouseClick(cancel, Qt::LeftButton);
  EXPECT_EQ(cancelled, 1);
  EXPECT_EQ(view, nullptr);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(parent.findChild<QProgressDialog*>(), nullptr) << "the dialog goes with the view";
}

}  // namespace
