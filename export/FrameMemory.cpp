#include "export/FrameMemory.h"

extern "C" {
#include <libavutil/buffer.h>
}

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>

namespace {

constexpr std::size_t HugePage = std::size_t{2} << 20;
constexpr std::size_t PlaneAlignment = 64;

std::size_t RoundUp(std::size_t size, std::size_t step) {
  return (size + step - 1) / step * step;
}

// The bytes of frame's buffer from its first plane to the buffer's end, when all its planes lie
// there in its one buffer; 0 otherwise.
std::size_t PlanesSpan(const AVFrame* frame) {
  const AVBufferRef* buffer = frame->buf[0];
  if (!buffer || frame->buf[1] || frame->extended_buf || !frame->data[0]) return 0;
  const std::uint8_t* first = frame->data[0];
  const std::uint8_t* end = buffer->data + buffer->size;
  if (first < buffer->data || first >= end) return 0;
  for (const std::uint8_t* plane : frame->data) {
    if (plane && (plane < first || plane >= end)) return 0;
  }
  return static_cast<std::size_t>(end - first);
}

struct TBlock {
  void* Mapping = nullptr;
  std::size_t Size = 0;
  std::atomic<std::size_t> Users{0};
};

void LetGo(void* opaque, std::uint8_t*) {
  auto* block = static_cast<TBlock*>(opaque);
  if (block->Users.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  munmap(block->Mapping, block->Size);
  delete block;
}

}  // namespace
#endif

void MoveIntoOneBlock(std::span<AVFrame* const> frames) {
#if defined(__linux__)
  std::vector<std::size_t> spans;
  std::size_t total = 0;
  for (const AVFrame* frame : frames) {
    const std::size_t span = PlanesSpan(frame);
    if (span == 0) return;
    spans.push_back(span);
    total += RoundUp(span, PlaneAlignment);
  }
  if (total == 0) return;
  // Room to start on a 2 MiB boundary and to end on one, so that every page can be a large one.
  const std::size_t used = RoundUp(total, HugePage);
  const std::size_t size = used + HugePage;
  void* mapping = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED) return;
  const auto start = RoundUp(reinterpret_cast<std::uintptr_t>(mapping), HugePage);
  auto* base = reinterpret_cast<std::uint8_t*>(start);
  // Only a wish: without large pages the block works as any memory.
  madvise(base, used, MADV_HUGEPAGE);
  auto* block = new (std::nothrow) TBlock{mapping, size};
  if (!block) {
    munmap(mapping, size);
    return;
  }
  block->Users = frames.size();
  std::uint8_t* at = base;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    AVFrame* frame = frames[i];
    AVBufferRef* buffer = av_buffer_create(at, spans[i], &LetGo, block, 0);
    if (!buffer) {
      // The frames from this one on keep their buffers.
      for (std::size_t rest = i; rest < frames.size(); ++rest) LetGo(block, nullptr);
      return;
    }
    const std::uint8_t* first = frame->data[0];
    for (std::uint8_t*& plane : frame->data) {
      if (plane) plane = at + (plane - first);
    }
    av_buffer_unref(&frame->buf[0]);
    frame->buf[0] = buffer;
    at += RoundUp(spans[i], PlaneAlignment);
  }
#else
  (void)frames;
#endif
}
