/*
 * Keeps download tasks in linked nodes whose lowest level holds every node in descending priority,
 * while higher levels skip ahead to shorten the search in Insert. Removal happens only at the
 * front, so PopFirst needs no search. Nodes are joined by raw pointers and freed here, and each
 * owns its task until PopFirst moves it out.
 */
#include "framework/core/update/download_task_skip_list.h"

#include <array>

namespace framework {

struct DownloadTaskSkipList::Node {
  std::unique_ptr<DownloadTaskItem> item;
  // Copied at insertion; changing the task's own priority later does not move it.
  int32_t priority = 0;
  int level = 0;
  std::array<Node*, kMaxLevel> next{};
};

DownloadTaskSkipList::DownloadTaskSkipList() : head_(std::make_unique<Node>()) { head_->level = kMaxLevel; }

DownloadTaskSkipList::~DownloadTaskSkipList() {
  Node* node = head_->next[0];
  while (node) {
    Node* next = node->next[0];
    delete node;
    node = next;
  }
}

int DownloadTaskSkipList::RandomLevel() {
  std::uniform_real_distribution<double> draw(0.0, 1.0);
  // Each node is on level 1; about 1 in 4 reaches level 2 and 1 in 16 level 3.
  int level = 1;
  while (level < kMaxLevel && draw(random_) < kLevelProbability) ++level;
  return level;
}

void DownloadTaskSkipList::Insert(std::unique_ptr<DownloadTaskItem> item) {
  if (!item) return;
  const int32_t priority = item->downloadPriority;
  std::array<Node*, kMaxLevel> update{};
  Node* at = head_.get();
  // Walk past every node of higher or equal priority, so equals keep their arrival order.
  for (int i = level_ - 1; i >= 0; --i) {
    while (at->next[i] && at->next[i]->priority >= priority) at = at->next[i];
    update[i] = at;
  }
  const int level = RandomLevel();
  // Levels not used so far have only the head before the new node: going from 2 levels to 4 fills
  // update[2] and update[3].
  for (int i = level_; i < level; ++i) update[i] = head_.get();
  if (level > level_) level_ = level;
  auto* node = new Node{std::move(item), priority, level, {}};
  for (int i = 0; i < level; ++i) {
    node->next[i] = update[i]->next[i];
    update[i]->next[i] = node;
  }
  ++size_;
}

std::unique_ptr<DownloadTaskItem> DownloadTaskSkipList::PopFirst() {
  Node* first = head_->next[0];
  if (!first) return nullptr;
  // The first node is the head's successor on every level it has.
  for (int i = 0; i < first->level; ++i) head_->next[i] = first->next[i];
  while (level_ > 1 && !head_->next[level_ - 1]) --level_;
  auto item = std::move(first->item);
  delete first;
  --size_;
  return item;
}

const DownloadTaskItem* DownloadTaskSkipList::First() const {
  return head_->next[0] ? head_->next[0]->item.get() : nullptr;
}

}  // namespace framework
