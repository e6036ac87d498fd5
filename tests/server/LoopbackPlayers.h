#pragma once
// Devices and accounts for the loopback tests of the server program: each device is the platform
// client over a real socket, recording every answer it gets.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/CoreLog.h"
#include "platform/core/Json.h"
#include "platform/net/SocketIoClient.h"
#include "platform/net/TestNet.h"

namespace korvane::server::loopback {

using kelmora::Value;

struct Reply {
  std::string event;
  Value record;
};

// One device: a client that records every event it gets.
class Device {
 public:
  explicit Device(const std::string& url) : client(kelmora::platform::net::SocketIoClient::create({})) {
    static const char* const events[] = {
        "credentials", "loggedIn",      "statePushed",   "currentTime",     "error",           "loggedInOtherDevice",
        "pvpReadySet", "enemies",       "playersShips",  "battleStarted",   "battleSaved",     "battles",
        "leaderboard", "connectedSocnet", "reloginSocnet", "socFriendsReported", "friends",     "playersStates",
        "notificationPosted", "notifications", "notificationsDismissed", "marketplaceList", "marketplaceSlotSubmitted",
        "marketplaceSlotBought", "marketplaceSlotSold", "marketplaceSlotsCleaned", "colonyGoodslogged",
        "colonyLeaderboard", "codeRedeemed"};
    for (const char* ev : events) client->on(ev, [this, ev](const Value& r) { got.push_back({ev, r}); });
    client->setOnDisconnect([this] { disconnected = true; });
    client->connect(url, [this](bool, const std::string& m) { failure = m; });
  }
  // Sends a call and waits for its answer (one of several: "a|b") or for an error.
  Reply call(const std::string& name, const Value& record, const std::string& answer) {
    std::size_t from = got.size();
    client->emit(name, record);
    Reply found;
    kelmora::test::pumpUntil(*client, [&] {
      for (std::size_t i = from; i < got.size(); ++i)
        if (("|" + answer + "|").find("|" + got[i].event + "|") != std::string::npos || got[i].event == "error") {
          found = got[i];
          return true;
        }
      return disconnected || !failure.empty();
    });
    return found;
  }
  std::unique_ptr<kelmora::platform::net::SocketIoClient> client;
  std::vector<Reply> got;
  bool disconnected = false;
  std::string failure;
};

// An account, registered and logged in on its device.
class Player {
 public:
  explicit Player(const std::string& url) : device(url) {
    Value creds = device.call("register", Value::record({{"deviceid", "d"}, {"platform", "ios"}}), "credentials").record;
    userId = creds["userid"].asString();
    secret = creds["secret"].asString();
    EXPECT_FALSE(userId.empty()) << device.failure;
    logIn();
  }
  void logIn() {
    EXPECT_EQ(call("login", Value::record({{"userid", Value(userId)}, {"secret", Value(secret)}}), "loggedIn").event, "loggedIn");
  }
  // Away: offline for the server, once it has handled the logout.
  void logOut() {
    device.client->emit("logout", Value());
    call("getCurrentTime", Value(), "currentTime");
  }
  void push(const std::string& state) {
    EXPECT_EQ(call("pushState", Value::record({{"data", Value(state)}, {"checksum", "c"}}), "statePushed").event, "statePushed");
  }
  Reply call(const std::string& name, const Value& record, const std::string& answer) { return device.call(name, record, answer); }

  Device device;
  std::string userId;
  std::string secret;
};

// Every line logged while it lives, from whichever thread of the server logs it. Made before the
// server's threads start logging, gone after they stopped.
class ServerLogs {
 public:
  ServerLogs() {
    tap_ = kelmora::addLogTap([this](kelmora::LogLevel, std::string_view, std::string_view message) {
      std::lock_guard lock(m_);
      lines_.emplace_back(message);
    });
  }
  ~ServerLogs() { kelmora::removeLogTap(tap_); }
  std::vector<std::string> lines() {
    std::lock_guard lock(m_);
    return lines_;
  }

 private:
  std::mutex m_;
  std::vector<std::string> lines_;
  int tap_ = 0;
};

}  // namespace korvane::server::loopback
