// Whether any tap listens follows the taps added and removed, so a logger below its level builds
// a line exactly while a tap would take it.
#include "platform/core/CoreLog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelmora {
namespace {

TEST(CoreLogTaps, ListeningFollowsTheTapsAddedAndRemoved) {
  ASSERT_FALSE(logTapsActive()) << "a tap of another test is still registered";
  std::vector<std::string> heard;
  auto tap = [&heard](LogLevel, std::string_view, std::string_view message) { heard.emplace_back(message); };
  const int first = addLogTap(tap);
  EXPECT_TRUE(logTapsActive());
  const int second = addLogTap(tap);
  removeLogTap(first);
  EXPECT_TRUE(logTapsActive());
  tapLog(LogLevel::Info, "test", "one tap left");
  EXPECT_EQ(heard, std::vector<std::string>{"one tap left"});
  // An id no longer registered changes nothing.
  removeLogTap(first);
  EXPECT_TRUE(logTapsActive());
  removeLogTap(second);
  EXPECT_FALSE(logTapsActive());
  tapLog(LogLevel::Info, "test", "nobody listens");
  EXPECT_EQ(heard.size(), 1u);
}

}  // namespace
}  // namespace kelmora
