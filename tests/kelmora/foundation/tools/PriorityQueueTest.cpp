/*
 * Checks a queue that keeps its elements in the order of a comparison function, smallest first by
 * default. Sorting happens on push, while pop, peek and remove rely on the order already there, so
 * a priority changed in place goes unnoticed until something is pushed.
 */
#include "kelmora/foundation/tools/PriorityQueue.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace kelmora {
namespace {

TEST(PriorityQueue, DefaultOrderPopsSmallestFirst) {
  PriorityQueue<int> q;
  for (int v : {3, 1, 2}) q.push(v);
  EXPECT_EQ(q.pop(), 1);
  EXPECT_EQ(q.pop(), 2);
  EXPECT_EQ(q.pop(), 3);
  EXPECT_EQ(q.pop(), std::nullopt);
  EXPECT_EQ(q.peek(), std::nullopt);
  EXPECT_EQ(q.getSize(), 0u);
  EXPECT_STREQ(q.className(), "kelmora.tools.PriorityQueue");
}

TEST(PriorityQueue, CustomOrderAndPeek) {
  // The function says whether a belongs before b, so a > b puts the largest in front.
  PriorityQueue<int> q([](int a, int b) { return a > b; });  // highest first
  for (int v : {5, 9, 1, 7}) q.push(v);
  EXPECT_EQ(q.peek(), 9);
  EXPECT_EQ(q.getSize(), 4u);
  EXPECT_EQ(q.peek(2), (std::vector<int>{9, 7}));
  // Asking for more than the queue holds gives what there is, without padding.
  EXPECT_EQ(q.peek(10), (std::vector<int>{9, 7, 5, 1}));

  PriorityQueue<int> one;
  one.push(4);
  EXPECT_EQ(one.peek(2), (std::vector<int>{4}));
}

TEST(PriorityQueue, RemoveDropsEveryEqualElementAndKeepsTheRestInOrder) {
  PriorityQueue<int> q;
  for (int v : {4, 2, 8, 2, 6}) q.push(v);
  EXPECT_EQ(q.getData(), (std::vector<int>{2, 2, 4, 6, 8}));
  q.remove(2);
  EXPECT_EQ(q.getData(), (std::vector<int>{4, 6, 8}));
  q.remove(5);
  EXPECT_EQ(q.getSize(), 3u);
}

// Tasks whose priorities change while queued: the order follows only after the next push.
TEST(PriorityQueue, OrderIsRefreshedOnlyByAPush) {
  struct Job {
    int priority;
  };
  using JobPtr = std::shared_ptr<Job>;
  PriorityQueue<JobPtr> q([](const JobPtr& a, const JobPtr& b) { return a->priority > b->priority; });
  auto a = std::make_shared<Job>(Job{1});
  auto b = std::make_shared<Job>(Job{2});
  q.push(a);
  q.push(b);
  EXPECT_EQ(q.peek(), b);
  a->priority = 5;
  EXPECT_EQ(q.peek(), b);
  q.remove(b);  // removing does not sort either
  q.push(b);
  // Pushing b again sorts the queue, and a, now at 5 against 2, finally comes first.
  EXPECT_EQ(q.peek(), a);
  // getData is the queue's own array.
  q.getData().clear();
  EXPECT_EQ(q.getSize(), 0u);
}

TEST(PriorityQueue, EqualElementsKeepPushOrder) {
  using Item = std::pair<int, std::string>;
  // Only the number is compared, so x and y tie, as do a and b; the sort must be stable for ties
  // to leave in push order.
  PriorityQueue<Item> q([](const Item& a, const Item& b) { return a.first < b.first; });
  q.push({2, "x"});
  q.push({1, "a"});
  q.push({2, "y"});
  q.push({1, "b"});
  std::string order;
  while (auto v = q.pop()) order += v->second;
  EXPECT_EQ(order, "abxy");
}

}  // namespace
}  // namespace kelmora
