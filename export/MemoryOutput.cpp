/*
 * Keeps a muxer's output in a byte vector in memory and serves it to FFmpeg through custom I/O
 * callbacks. Attach hooks one write context and the open and close callbacks into the format
 * context; from then on FFmpeg's writes and seeks move a cursor over the vector. When the muxer
 * reopens its output for reading, it gets a separate context with its own cursor over the same
 * bytes. The output object must stay at its address while the format context can still call back.
 */
#include "export/MemoryOutput.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

constexpr int IoBufferSize = 1 << 16;

// A target past the end is accepted: a later write fills the gap with zeros, a read there reports
// end of file. With size 100 and position 40, offset -10 from SEEK_CUR gives 30. A refused seek
// leaves the position alone.
std::int64_t SeekCursor(std::size_t size, std::size_t& position, std::int64_t offset, int whence) {
  // A size query, which must not move the cursor.
  if (whence & AVSEEK_SIZE) return static_cast<std::int64_t>(size);
  std::int64_t base = 0;
  switch (whence & ~AVSEEK_FORCE) {
    case SEEK_SET:
      break;
    case SEEK_CUR:
      base = static_cast<std::int64_t>(position);
      break;
    case SEEK_END:
      base = static_cast<std::int64_t>(size);
      break;
    default:
      return AVERROR(EINVAL);
  }
  const std::int64_t target = base + offset;
  if (target < 0) return AVERROR(EINVAL);
  position = static_cast<std::size_t>(target);
  return target;
}

// A reader owns its position; it reads the output's bytes as they are when it reads.
struct TReader {
  // Points at the vector, not its data, because a write that grows it may reallocate the storage.
  const std::vector<std::uint8_t>* Bytes;
  std::size_t Position = 0;
};

int ReadFromReader(void* opaque, std::uint8_t* data, int size) {
  auto* reader = static_cast<TReader*>(opaque);
  const std::size_t total = reader->Bytes->size();
  if (reader->Position >= total) return AVERROR_EOF;
  const std::size_t n = std::min(total - reader->Position, static_cast<std::size_t>(size));
  std::memcpy(data, reader->Bytes->data() + reader->Position, n);
  reader->Position += n;
  return static_cast<int>(n);
}

std::int64_t SeekReader(void* opaque, std::int64_t offset, int whence) {
  auto* reader = static_cast<TReader*>(opaque);
  return SeekCursor(reader->Bytes->size(), reader->Position, offset, whence);
}

AVIOContext* MakeContext(void* opaque, bool writable, int (*read)(void*, std::uint8_t*, int),
                         int (*write)(void*, std::uint8_t*, int),
                         std::int64_t (*seek)(void*, std::int64_t, int)) {
  auto* buffer = static_cast<unsigned char*>(av_malloc(IoBufferSize));
  if (!buffer) return nullptr;
  AVIOContext* io =
      avio_alloc_context(buffer, IoBufferSize, writable ? 1 : 0, opaque, read, write, seek);
  if (!io) av_free(buffer);
  return io;
}

void FreeContext(AVIOContext*& io) {
  if (!io) return;
  // Frees the context's current buffer, since FFmpeg may have replaced the one allocated at first;
  // avio_context_free leaves it to the caller. Nothing is flushed here, so call Flush before
  // reading the result or destroying the output.
  av_freep(&io->buffer);
  avio_context_free(&io);
}

}  // namespace

TMemoryOutput::~TMemoryOutput() {
  FreeContext(FWriter);
}

int TMemoryOutput::Attach(AVFormatContext* format) {
  FWriter = MakeContext(this, true, nullptr, &TMemoryOutput::Write, &TMemoryOutput::Seek);
  if (!FWriter) return AVERROR(ENOMEM);
  FWriter->seekable = AVIO_SEEKABLE_NORMAL;
  format->pb = FWriter;
  format->flags |= AVFMT_FLAG_CUSTOM_IO;
  format->opaque = this;
  format->io_open = &TMemoryOutput::OpenForReading;
  format->io_close2 = &TMemoryOutput::Close;
  return 0;
}

void TMemoryOutput::Flush() {
  if (FWriter) avio_flush(FWriter);
}

int TMemoryOutput::Write(void* opaque, std::uint8_t* data, int size) {
  auto* self = static_cast<TMemoryOutput*>(opaque);
  std::vector<std::uint8_t>& bytes = self->FBytes;
  const std::size_t end = self->FPosition + static_cast<std::size_t>(size);
  // Only ever grows: with 10 bytes held, 8 written at position 4 replace six and append two, while
  // a short rewrite near the start keeps the tail.
  if (end > bytes.size()) bytes.resize(end);
  std::memcpy(bytes.data() + self->FPosition, data, static_cast<std::size_t>(size));
  self->FPosition = end;
  return size;
}

std::int64_t TMemoryOutput::Seek(void* opaque, std::int64_t offset, int whence) {
  auto* self = static_cast<TMemoryOutput*>(opaque);
  return SeekCursor(self->FBytes.size(), self->FPosition, offset, whence);
}

// Muxers open their own output again only to read it back; anything else is refused.
int TMemoryOutput::OpenForReading(AVFormatContext* format, AVIOContext** pb, const char*, int flags,
                                  AVDictionary**) {
  if ((flags & AVIO_FLAG_WRITE) != 0) return AVERROR(EPERM);
  auto* self = static_cast<TMemoryOutput*>(format->opaque);
  auto* reader = new (std::nothrow) TReader{&self->FBytes};
  if (!reader) return AVERROR(ENOMEM);
  *pb = MakeContext(reader, false, &ReadFromReader, nullptr, &SeekReader);
  if (!*pb) {
    delete reader;
    return AVERROR(ENOMEM);
  }
  (*pb)->seekable = AVIO_SEEKABLE_NORMAL;
  return 0;
}

int TMemoryOutput::Close(AVFormatContext* format, AVIOContext* pb) {
  auto* self = static_cast<TMemoryOutput*>(format->opaque);
  // The writer lives until the destructor; only readers are freed here.
  if (!pb || pb == self->FWriter) return 0;
  delete static_cast<TReader*>(pb->opaque);
  FreeContext(pb);
  return 0;
}
