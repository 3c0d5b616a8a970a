/*
 * Keeps one status line on a terminal by returning to its start and erasing it before each write.
 * Update draws nothing when the stream was refused at construction; Clear and the destructor write
 * only while a line stands.
 */
#include "app/progress_line.h"

#include "platform/terminal.h"

namespace app {

ProgressLine::ProgressLine(bool enabled, uint64_t total, std::FILE* stream)
    : stream_(stream), shown_(enabled && platform::Terminal::Is(stream)), total_(total), start_(std::chrono::steady_clock::now()) {}

ProgressLine::~ProgressLine() { Clear(); }

void ProgressLine::Update(uint64_t done, double gameSeconds) {
  if (!shown_) return;
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  // 2 of 10 matches done in 30 s: 15 s each, times the 8 left, gives 120 s.
  const double left = done > 0 && done < total_ ? wall / static_cast<double>(done) * static_cast<double>(total_ - done) : 0.0;
  std::fprintf(stream_, "\r\033[K%llu/%llu matches · %.1f s · %.0fx real time · about %.0f s left",
               static_cast<unsigned long long>(done), static_cast<unsigned long long>(total_), wall,
               wall > 0 ? gameSeconds / wall : 0.0, left);
  std::fflush(stream_);
  drawn_ = true;
}

void ProgressLine::Clear() {
  if (!drawn_) return;
  std::fprintf(stream_, "\r\033[K");
  std::fflush(stream_);
  drawn_ = false;
}

}  // namespace app
