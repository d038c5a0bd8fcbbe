// The texts the window and the command line show for the video formats, made from the table.

#include "export/VideoFormat.h"

#include <gtest/gtest.h>

namespace {

TEST(VideoFormatTest, TextsNameEveryFormatInOrder) {
  EXPECT_EQ(VideoExtensionsText(), QStringLiteral(".mp4, .webm or .gif"));
  EXPECT_EQ(VideoDialogFilter(),
            QStringLiteral("MP4 videos (*.mp4);;WebM videos (*.webm);;GIF animations (*.gif)"));
}

TEST(VideoFormatTest, EachRowsExtensionAsksForItsFormat) {
  for (const TVideoFormatRow& row : VideoFormats()) {
    EXPECT_EQ(&VideoFormatRow(row.Format), &row) << row.Extension;
    EXPECT_EQ(VideoFormatOfFileName(QStringLiteral("run.") + QLatin1String(row.Extension)),
              row.Format)
        << row.Extension;
  }
}

}  // namespace
