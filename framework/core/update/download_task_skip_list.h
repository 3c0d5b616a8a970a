#pragma once
// The task set of a download queue: a skip list ordered by priority, highest first; tasks of equal
// priority leave in the order they came. Levels are drawn with probability 0.25 per level, at
// most 32, from a generator of its own (the order never depends on the draw).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <random>

#include "framework/core/update/download_task_item.h"

namespace framework {

class DownloadTaskSkipList {
 public:
  static constexpr int kMaxLevel = 32;
  static constexpr double kLevelProbability = 0.25;

  DownloadTaskSkipList();
  ~DownloadTaskSkipList();
  DownloadTaskSkipList(const DownloadTaskSkipList&) = delete;
  DownloadTaskSkipList& operator=(const DownloadTaskSkipList&) = delete;

  // O(log n) expected.
  void Insert(std::unique_ptr<DownloadTaskItem> item);
  // The first task (highest priority, earliest among equals), removed; null when empty. O(1).
  std::unique_ptr<DownloadTaskItem> PopFirst();
  const DownloadTaskItem* First() const;
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // Removes every task and hands each to `sink` (may be empty) in order.
  template <class Sink>
  void Drain(Sink&& sink) {
    while (auto item = PopFirst()) sink(std::move(item));
  }

 private:
  struct Node;
  int RandomLevel();

  std::unique_ptr<Node> head_;
  int level_ = 1;
  size_t size_ = 0;
  std::mt19937 random_{0x5EED};
};

}  // namespace framework
