// One background job for every export of the window: how each way a work can end is told, in
// the same words and with the file's shown name, whatever the job writes.

#include "app/window/ExportJob.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <new>
#include <stdexcept>

#include "app/outputs/FileNames.h"
#include "tests/app/FakeServices.h"

namespace {

// A file name holding a byte that is not text: messages show it as '?'.
const QString KFile =
    DecodeFileName(QByteArray("out/r\xff"
                              "n.csv"));

TExportResult RunJob(TExportWork work, bool cancel = false) {
  TFakeServices services;
  services.WorkerGate = std::make_shared<TWorkerGate>();
  TExportJob job(services, KFile, 10, std::move(work));
  QSignalSpy finished(&job, &TExportJob::Finished);
  if (cancel) job.Cancel();
  services.WorkerGate->Open();
  EXPECT_TRUE(finished.wait(10'000));
  return finished.value(0).value(0).value<TExportResult>();
}

TEST(ExportJob, TellsHowTheWorkEnded) {
  using TProgress = std::function<void(std::int64_t)>;
  struct Case {
    const char* name;
    TExportWork work;
    bool cancel;
    TExportResult expected;
  } const cases[] = {
      {"written", [](const TProgress&, std::stop_token) { return TExportResult{}; }, false, {}},
      {"failed",
       [](const TProgress&, std::stop_token) {
         return TExportResult{false, "disk full"};
       },
       false,
       {false, "disk full"}},
      {"thrown",
       [](const TProgress&, std::stop_token) -> TExportResult {
         throw std::runtime_error("device gone");
       },
       false,
       {false, "Writing out/r?n.csv failed: device gone"}},
      {"out of memory",
       [](const TProgress&, std::stop_token) -> TExportResult { throw std::bad_alloc(); },
       false,
       {false, "Writing out/r?n.csv failed: not enough memory"}},
      // A write that a stop broke off is a cancel, not a failure.
      {"stopped",
       [](const TProgress&, std::stop_token stop) {
         return TExportResult{false, stop.stop_requested() ? "interrupted" : ""};
       },
       true,
       {true, {}}},
      {"said cancelled",
       [](const TProgress&, std::stop_token) {
         return TExportResult{true, {}};
       },
       false,
       {true, {}}},
      // A stop that came after the file was in place leaves it written.
      {"stopped too late",
       [](const TProgress&, std::stop_token) { return TExportResult{}; },
       true,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TExportResult result = RunJob(c.work, c.cancel);
    EXPECT_EQ(result.Cancelled, c.expected.Cancelled);
    EXPECT_EQ(result.Problem, c.expected.Problem);
  }
}

// The progress reaches the owner's thread, and the last count told is the one it reads.
TEST(ExportJob, TellsTheLatestProgress) {
  TFakeServices services;
  services.WorkerGate = std::make_shared<TWorkerGate>();
  TExportJob job(services, KFile, 1000, [](const auto& progress, std::stop_token) {
    for (std::int64_t done = 1; done <= 1000; ++done) progress(done);
    return TExportResult{};
  });
  EXPECT_EQ(job.Total(), 1000);
  EXPECT_EQ(job.ShownName(), QStringLiteral("out/r?n.csv"));
  QSignalSpy progress(&job, &TExportJob::Progress);
  QSignalSpy finished(&job, &TExportJob::Finished);
  services.WorkerGate->Open();
  ASSERT_TRUE(finished.wait(10'000));
  QCoreApplication::processEvents();
  ASSERT_FALSE(progress.isEmpty());
  EXPECT_EQ(progress.last().value(0).toLongLong(), 1000);
}

}  // namespace
