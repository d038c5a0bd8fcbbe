/*
 * Checks that a file name given as raw bytes survives being held as a QString, and that different
 * spellings of one path are recognised as the same file. The first half sends valid and broken
 * UTF-8 through decoding, encoding and the forms used in messages. The second half builds real
 * files and links in a temporary folder, new for each test, and compares pairs of paths inside it.
 */
#include "app/outputs/FileNames.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <string>

#include "app/startup/CommandLine.h"

namespace {

struct NameCase {
  // Becomes the end of the test's name, where GoogleTest takes only letters, digits and
  // underscores.
  const char* name;
  QByteArray bytes;
  QString shown;
};

class FileNameBytes : public ::testing::TestWithParam<NameCase> {};

// Every byte comes back as it was given, and a message shows what is not text as '?'.
TEST_P(FileNameBytes, SurviveTheWayThroughText) {
  const NameCase& c = GetParam();
  const QString decoded = DecodeFileName(c.bytes);
  EXPECT_EQ(EncodeFileName(decoded), c.bytes);
  EXPECT_EQ(ShownFileName(decoded), c.shown);
  EXPECT_EQ(QuotedValue(decoded), QuotedValue(c.shown));
}

INSTANTIATE_TEST_SUITE_P(Table, FileNameBytes,
                         ::testing::Values(NameCase{"ascii", "path.csv", "path.csv"},
                                           NameCase{"utf8", "caf\xC3\xA9.png",
                                                    QStringLiteral("caf\u00E9.png")},
                                           NameCase{"outsideTheBasicPlane", "\xF0\x9F\x8E\xB1.png",
                                                    QStringLiteral("\U0001F3B1.png")},
                                           NameCase{"latin1", "caf\xE9.png", "caf?.png"},
                                           NameCase{"truncatedSequence", "a\xC3", "a?"},
                                           NameCase{"overlongSlash",
                                                    "\xC0\xAF"
                                                    "x",
                                                    "??x"},
                                           NameCase{"encodedSurrogate", "\xED\xB2\x80", "???"},
                                           NameCase{"aboveUnicode", "\xF4\x90\x80\x80", "????"},
                                           NameCase{"everyHighByte",
                                                    [] {
                                                      QByteArray all;
                                                      // The counter is an int because an unsigned char
                                                      // could never pass 0xFF to end the loop. In rising
                                                      // order no lead byte is followed by a continuation
                                                      // byte, so all 128 stay invalid.
                                                      for (int b = 0x80; b <= 0xFF; ++b)
                                                        all += static_cast<char>(b);
                                                      return all;
                                                    }(),
                                                    QString(128, u'?')}),
                         [](const auto& p) { return std::string(p.param.name); });

class SameFileNames : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(QDir(dir.path()).mkpath("sub"));
    QFile file(Path("a.csv"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The relative target is resolved from the link's own folder, not from the working directory.
    ASSERT_TRUE(QFile::link("a.csv", Path("link.csv")));
    // Nothing creates new.csv, so this link's target does not exist.
    ASSERT_TRUE(QFile::link("new.csv", Path("dangling.csv")));
    ASSERT_TRUE(QFile::link(dir.path(), Path("folderLink")));
  }
  QString Path(const QString& name) const { return dir.filePath(name); }

  QTemporaryDir dir;
};

TEST_F(SameFileNames, AreFoundThroughLinksAndDotDot) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  // The last two pairs lie in folders that do not exist, so the file system cannot resolve them.
  const Case cases[] = {
      {"a.csv", "link.csv", true},
      {"a.csv", "sub/../a.csv", true},
      {"a.csv", "folderLink/a.csv", true},
      {"new.csv", "dangling.csv", true},
      {"new.csv", "folderLink/new.csv", true},
      {"new.csv", "sub/new.csv", false},
      {"a.csv", "new.csv", false},
      {"no/such/x.csv", "no/such/../such/x.csv", true},
      {"no/such/x.csv", "no/such/y.csv", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SameFile(Path(c.a), Path(c.b)), c.same) << c.a << " and " << c.b;
  }
}

}  // namespace
