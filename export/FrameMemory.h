#pragma once

// Memory for the frame buffers of one video, taken in one block. Fresh memory costs a page
// fault on the first write to each of its 4 KiB pages, and on a virtual machine a fault can cost
// more than converting the rows on that page; the block asks for 2 MiB pages where the system
// gives them (Linux's transparent huge pages), so that all the buffers of a video take a few
// faults, not hundreds. Internal to export/: includes FFmpeg.

extern "C" {
#include <libavutil/frame.h>
}

#include <span>

// Moves the planes of frames, each just given its buffer by av_frame_get_buffer and not yet
// written, into one block laid out the same way: the same strides, the planes at the same
// distances. Each frame then holds its own buffer in the block (writable as before), and the
// block goes when the last of them is let go. Where the block cannot be had, or a frame's
// planes are not in one buffer, every frame keeps the buffer it has.
void MoveIntoOneBlock(std::span<AVFrame* const> frames);
