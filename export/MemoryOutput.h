#pragma once

// A muxer's output file kept in memory: a byte buffer that grows as it is written, with a
// seekable FFmpeg I/O context to write it and, for muxers that read their output back (MP4's
// fast start moves the index in front of the data), read contexts over the same bytes.
// Internal to export/: includes FFmpeg.

extern "C" {
#include <libavformat/avformat.h>
}

#include <cstdint>
#include <vector>

class TMemoryOutput {
 public:
  TMemoryOutput() = default;
  ~TMemoryOutput();
  TMemoryOutput(const TMemoryOutput&) = delete;
  TMemoryOutput& operator=(const TMemoryOutput&) = delete;

  // Makes the write context (owned by this object) and points the format context's pb and
  // io_open/io_close2 at this buffer. Returns an FFmpeg error code (0 on success).
  int Attach(AVFormatContext* format);

  // The bytes written so far; complete once the muxer's trailer is written and Flush() called.
  const std::vector<std::uint8_t>& Bytes() const { return FBytes; }
  void Flush();

 private:
  static int Write(void* opaque, std::uint8_t* data, int size);
  static std::int64_t Seek(void* opaque, std::int64_t offset, int whence);
  static int OpenForReading(AVFormatContext* format, AVIOContext** pb, const char* url, int flags,
                            AVDictionary** options);
  static int Close(AVFormatContext* format, AVIOContext* pb);

  std::vector<std::uint8_t> FBytes;
  std::size_t FPosition = 0;
  AVIOContext* FWriter = nullptr;
};
