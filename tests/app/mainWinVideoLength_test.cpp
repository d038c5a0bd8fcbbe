// How long the window's video is: the dialog's choice (the current speed, or a length in
// seconds) gives the frames it stated, a video of more than ten minutes is written only once
// confirmed, and the desktop's dialog is usable from the keyboard and named for a screen reader.

#include <gtest/gtest.h>

#include <QAction>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include "app/window/VideoLengthDialog.h"
#include "app/window/mainWin.h"
#include "app/window/mainWinSeam.h"
#include "common/TessaryCommon.h"
#include "tests/app/ActiveWindowTest.h"
#include "tests/export/VideoDecoder.h"

namespace {

constexpr std::uint32_t KSeed = 0x2026;
// The start point and a hundred more, so a video has one frame for the start and then 100 divided
// by the points a tick, rounded up.
constexpr std::int32_t KPoints = 101;

// Export only starts a video; a test must wait for Finished before it reads the file or lists the
// folder, because the writing goes on after the action returns.
class WindowVideoLength : public ActiveWindowTest {
 protected:
  void SetUp() override {
    ActiveWindowTest::SetUp();
    // A fatal failure in SetUp keeps the test body from running, so no test exports into a folder
    // that was not made.
    ASSERT_TRUE(dir.isValid());
  }
  // Length, speed and seed go in before the action, which makes the run from them; setting the
  // seed each time makes the same drawn run again.
  void NewRun(std::int32_t points, std::int32_t speed) {
    frm->SetRunLength(points);
    frm->SetSpeed(speed);
    SetUniformRandomState(KSeed);
    frm->actNewSimulation->trigger();
  }
  // The fake's answers are set before the action fires, since the questions are asked while it
  // runs.
  void Export(const QString& name) {
    fake->SaveAs = dir.filePath(name);
    frm->actExportVideo->trigger();
  }
  // qWaitFor handles events as it waits, which lets the window hear that its worker has ended;
  // false means two minutes went by.
  bool Finished() {
    return QTest::qWaitFor([this] { return !Seam(*frm).ExportingVideo(); }, 120'000);
  }
  // Counts the frames by decoding the file, so the plan is checked against what was really
  // written. The checks are EXPECT because ASSERT cannot be used in a function that returns a
  // value.
  std::size_t FramesIn(const QString& name) {
    QFile file(dir.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const TDecodedVideo video = DecodeVideo({bytes.begin(), bytes.end()});
    EXPECT_TRUE(video.Error.isEmpty()) << video.Error.toStdString();
    return video.Frames.size();
  }
  // Hidden entries count too, so a temporary file left behind would show up.
  QStringList Files() const {
    return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
  }

  QTemporaryDir dir;
};

TEST_F(WindowVideoLength, TheChoiceGivesTheFramesTheDialogStated) {
  struct Case {
    const char* name;
    TVideoLength length;
    // At 30 points a tick, 100 / 30 rounds up to 4, and the start makes 5; at 4 points, 25 and the
    // start make 26. An hour cannot go slower than one point a tick, hence 101.
    std::int64_t frames;
  } const cases[] = {
      {"the current speed", {.AtCurrentSpeed = true, .Seconds = 5}, 5},  // 30 points a tick
      {"a second", {.AtCurrentSpeed = false, .Seconds = 1}, 26},         // 4 points a tick
      {"an hour is more than the run fills", {.AtCurrentSpeed = false, .Seconds = 3600}, 101},
  };
  NewRun(KPoints, 30);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake->VideoLength = c.length;
    Export("run.gif");
    ASSERT_TRUE(fake->VideoPlanShown.has_value());
    EXPECT_EQ(fake->VideoPlanShown->Frames, c.frames);
    // A chosen length is an upper limit the plan may fall short of; at the current speed there is
    // none, and 1e9 stands for that.
    EXPECT_LE(fake->VideoPlanShown->Seconds, c.length.AtCurrentSpeed ? 1e9 : c.length.Seconds);
    EXPECT_EQ(fake->Progress.Total, c.frames);
    ASSERT_TRUE(Finished());
    EXPECT_TRUE(fake->Errors.isEmpty()) << fake->Errors.join('\n').toStdString();
    EXPECT_EQ(FramesIn("run.gif"), static_cast<std::size_t>(c.frames));
  }
  EXPECT_TRUE(fake->Confirmations.isEmpty()) << "no video here is longer than ten minutes";
  EXPECT_EQ(Seam(*frm).Replay().Speed(), 30u) << "the window keeps its own speed";

  fake->VideoLength.reset();  // OK on what the dialog offers: the last choice
  fake->CancelVideoLength = true;
  Export("cancelled.gif");
  // The last choice was the hour, so its 101 frames are offered again; the plan is shown even
  // though the dialog is then cancelled.
  EXPECT_EQ(fake->VideoPlanShown->Frames, 101);
  EXPECT_FALSE(Seam(*frm).ExportingVideo()) << "the dialog cancelled";
  // Each case wrote over the same name, so one file is left.
  EXPECT_EQ(Files(), QStringList{"run.gif"});
}

// More than ten minutes of video is written only once confirmed; No changes nothing.
TEST_F(WindowVideoLength, ALongVideoIsConfirmedFirst) {
  struct Case {
    const char* name;
    std::int32_t speed;
    TVideoLength length;
    // The limit itself does not ask: 600 seconds passes, 601 is confirmed.
    bool asks;
  } const cases[] = {
      {"a million frames at speed 1", 1, {.AtCurrentSpeed = true}, true},
      {"ten minutes", 100, {.AtCurrentSpeed = false, .Seconds = 600}, false},
      {"ten minutes and a second", 100, {.AtCurrentSpeed = false, .Seconds = 601}, true},
  };
  fake->WorkerGate = std::make_shared<TWorkerGate>();  // nothing is written here
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewRun(PathLength, c.speed);
    fake->VideoLength = c.length;
    fake->Confirmations.clear();
    // No is the answer at first in every case, so an export that starts here did so without
    // needing a Yes.
    fake->ConfirmAnswer = false;
    Export("long.mp4");
    EXPECT_EQ(fake->Confirmations.size(), c.asks ? 1 : 0);
    EXPECT_EQ(Seam(*frm).ExportingVideo(), !c.asks) << "No writes nothing";
    if (c.asks) {
      EXPECT_TRUE(fake->Confirmations[0].contains(QString::number(fake->VideoPlanShown->Frames)))
          << fake->Confirmations[0].toStdString();
      fake->ConfirmAnswer = true;
      Export("long.mp4");
      EXPECT_TRUE(Seam(*frm).ExportingVideo()) << "Yes writes it";
    }
    // Both ways lead here with one export under way, held at the gate.
    EXPECT_EQ(fake->Progress.Total, fake->VideoPlanShown->Frames);
    // Cancel comes before the gate opens, so the worker finds itself stopped as it starts and
    // leaves no file.
    fake->Progress.Cancel();
    fake->WorkerGate->Open();
    ASSERT_TRUE(Finished());
    fake->WorkerGate = std::make_shared<TWorkerGate>();
  }
  EXPECT_TRUE(fake->Errors.isEmpty()) << fake->Errors.join('\n').toStdString();
  EXPECT_TRUE(Files().isEmpty()) << Files().join(' ').toStdString();
}

// The desktop's dialog, driven by its keys: what each choice gives follows every change, and OK
// takes only a choice that can be made.
TEST(VideoLengthDialog, FollowsTheChoiceAndTakesOnlyOneThatCanBeMade) {
  QWidget parent;
  parent.show();
  // Speed 0 rules out the current speed but not a length, which sets its own points a tick; one
  // plan thus gives both a refused and an accepted choice.
  const auto plan = [](const TVideoLength& length) {
    return PlanVideo(PathLength, 0, length, TVideoFormat::Mp4, {784, 496});
  };
  TVideoLengthDialog dialog(&parent, {.AtCurrentSpeed = true, .Seconds = 60}, plan);
  dialog.show();
  dialog.activateWindow();
  // Shortcuts such as Alt+L are matched only in the active window.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  QPushButton* ok = dialog.Buttons->button(QDialogButtonBox::Ok);
  EXPECT_TRUE(dialog.AtCurrentSpeed->isChecked()) << "as offered";
  EXPECT_TRUE(dialog.Outcome->text().contains("speed 0")) << dialog.Outcome->text().toStdString();
  EXPECT_FALSE(ok->isEnabled()) << "at speed 0 the video would never end";

  QTest::keyClick(&dialog, Qt::Key_L, Qt::AltModifier);
  // A mnemonic presses its button as a click shown on screen: it is checked once that has shown.
  EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.OfLength->isChecked(); }, 10'000));
  EXPECT_TRUE(ok->isEnabled());
  const TVideoPlan minute = plan({.AtCurrentSpeed = false, .Seconds = 60});
  EXPECT_TRUE(dialog.Outcome->text().startsWith(QString::number(minute.Frames) + " frames"))
      << dialog.Outcome->text().toStdString();
  EXPECT_TRUE(dialog.Outcome->text().contains("an estimate"));

  // Goes back to the other choice first; otherwise the check that typing selects the length would
  // pass without typing doing anything.
  dialog.AtCurrentSpeed->setChecked(true);
  dialog.Seconds->setFocus();
  // The typed digits replace the 60 instead of joining it.
  dialog.Seconds->selectAll();
  QTest::keyClicks(dialog.Seconds, "1200");
  EXPECT_TRUE(dialog.OfLength->isChecked()) << "typing a length chooses it";
  // 1200 seconds is twenty minutes, over the limit, so the dialog gives notice of the question to
  // come but can still be accepted.
  EXPECT_TRUE(dialog.Outcome->text().contains("confirm")) << dialog.Outcome->text().toStdString();
  for (QWidget* named : std::initializer_list<QWidget*>{&dialog, dialog.Seconds, dialog.Outcome})
    EXPECT_FALSE(named->accessibleName().isEmpty()) << named->metaObject()->className();

  QTest::keyClick(dialog.Seconds, Qt::Key_Return);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_FALSE(dialog.Length().AtCurrentSpeed);
  EXPECT_EQ(dialog.Length().Seconds, 1200);
}

}  // namespace
