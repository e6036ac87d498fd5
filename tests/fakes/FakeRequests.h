/*
 * Turns requests into log entries, the method's name and usually its arguments, through the
 * CallLog base, so one object is both the interface the game calls and the record the test reads.
 * Answers come from public fields the test sets beforehand. Requests that take a callback park it
 * in a vector, and nothing here invokes it: the test does, when it wants the answer to arrive.
 * Const queries and the reading and storing of the save document leave no log entry.
 */
#pragma once
// Recording stand-ins of what the lower layers ask of the layers above them (the sync controller,
// the story's dialogues and tips, the ground battle). A test installs them in a TestWorld and reads
// the calls in order; none of them does anything else.

#include <memory>
#include <optional>
#include <vector>

#include "game/core/CallLog.h"
#include "game/core/GroundBattleRequests.h"
#include "game/core/StoryRequests.h"
#include "game/core/SyncRequests.h"
#include "kelmora/foundation/network/GameClient.h"
#include "platform/core/Value.h"

namespace korvane::fakes {

class FakeSyncRequests : public SyncRequests, public CallLog {
 public:
  void save() override { record("save"); }
  // The stored save document as the space map reads it (nil: it does not read), and every
  // document stored, in order.
  kelmora::Value readUserData() override { return userData; }
  // Documents go to their own vector, not to the log, and userData stays as it was: a later
  // readUserData still returns what the test put there.
  void saveToUserData(kelmora::Value data) override { storedDocuments.push_back(data); }
  kelmora::Value userData;
  std::vector<kelmora::Value> storedDocuments;
  bool showNotConnectedPopup(const kelmora::Value& text = {}) override {
    // Logged even while online; the result is `offline`, the same field isOnline negates, so the
    // two answers agree.
    record("showNotConnectedPopup", {text});
    return offline;
  }
  void setPvpReady(bool ready) override { record("setPvpReady", {ready}); }
  void logColonyGoods(const kelmora::Value& colonyName, double monthPeriod, double weekPeriod, double total, double month,
                      double week, const kelmora::Value& city, const kelmora::Value& country) override {
    record("logColonyGoods", {colonyName, monthPeriod, weekPeriod, total, month, week, city, country});
  }
  void socialLogin(const std::string& network, const kelmora::Value& uid, const kelmora::Value& uname, bool force,
                   const kelmora::Value& proof) override {
    record("socialLogin", {network, uid, uname, force, proof});
  }
  void reportSocFriends(const std::string& network, const kelmora::Value& uids) override {
    record("reportSocFriends", {network, uids});
  }
  bool isOnline() const override { return !offline; }
  // The callbacks wait here for the test to answer them.
  void getFriends(Answer callback) override {
    record("getFriends");
    friendsCallbacks.push_back(std::move(callback));
  }
  bool getPlayerStates(kelmora::Value players, const kelmora::Value& filters, Answer callback) override {
    record("getPlayerStates", {players, filters});
    // The refusal comes after the log entry: an empty or non-table list is recorded, returns false
    // and drops its callback. One call with no players and then one with three leave two entries
    // but a single parked callback, so positions in the log and in the vector can differ.
    if (!players.isTable() || players.len() == 0) return false;
    playerStatesCallbacks.push_back(std::move(callback));
    return true;
  }
  void dismissNotifications(const kelmora::Value& ids) override { record("dismissNotifications", {ids}); }
  void postNotification(const kelmora::Value& type, const kelmora::Value& receiverid, const kelmora::Value& payload) override {
    record("postNotification", {type, receiverid, payload});
  }
  void getNotifications() override { record("getNotifications"); }
  void sendRedeemCode(const kelmora::Value& code, Answer callback) override {
    record("sendRedeemCode", {code});
    redeemCallbacks.push_back(std::move(callback));
  }
  void codeRedeemed(const kelmora::Value& payload) override { record("codeRedeemed", {payload}); }
  void forceReload() override { record("forceReload"); }
  void queryLeaderboards(const kelmora::Value& position, const kelmora::Value& limit, const std::string& tab) override {
    record("queryLeaderboards", {position, limit, tab});
  }
  void queryColonyLeaderboards(const kelmora::Value& position, const kelmora::Value& limit, const kelmora::Value& period,
                               const kelmora::Value& locationType, const kelmora::Value& locationName) override {
    record("queryColonyLeaderboards", {position, limit, period, locationType, locationName});
  }
  std::optional<double> getLastServerTimestamp() const override { return serverTimestamp; }
  // Returns a reference to the field, so a client the test swaps in later is seen at the next
  // call; it is null until one is set.
  const std::shared_ptr<kelmora::GameClient>& getClient() const override { return client; }
  const std::shared_ptr<Credentials>& getCredentials() const override { return credentials; }

  // What the answers are.
  bool offline = false;
  std::optional<double> serverTimestamp;
  std::shared_ptr<kelmora::GameClient> client;
  std::shared_ptr<Credentials> credentials;
  std::vector<Answer> friendsCallbacks;
  std::vector<Answer> playerStatesCallbacks;
  std::vector<Answer> redeemCallbacks;
};

class FakeDialogRequests : public DialogRequests, public CallLog {
 public:
  void addDialog(const kelmora::Value& pages, const kelmora::Value& position = {},
                 const kelmora::Value& inSpace = {}) override {
    // Logs three arguments even when the caller omits some. Default arguments follow the static
    // type, so the ones above apply only to calls made through this class, not through
    // DialogRequests.
    record("addDialog", {pages, position, inSpace});
  }
};

class FakeTipRequests : public TipRequests, public CallLog {
 public:
  void showQuickTip(const kelmora::Value& tip) override { record("showQuickTip", {tip}); }
};

class FakeGroundBattle : public GroundBattleRequests, public CallLog {
 public:
  void startHiveBattle(const std::shared_ptr<kelmora::MapObject>& hive, int warriorCount) override {
    // The hive is cast to its Object base to be wrapped in a Value; a null hive stays null through
    // the cast and is still logged.
    record("startHiveBattle", {kelmora::Value(std::static_pointer_cast<kelmora::Object>(hive)), warriorCount});
  }
  void hiveExterminated(const std::shared_ptr<kelmora::MapObject>& hive) override {
    record("hiveExterminated", {kelmora::Value(std::static_pointer_cast<kelmora::Object>(hive))});
  }
  void removePeep(const std::shared_ptr<kelmora::GameObject>& peep) override {
    record("removePeep", {kelmora::Value(std::static_pointer_cast<kelmora::Object>(peep))});
  }
  void addBattleObject(const std::shared_ptr<kelmora::GameObject>& object) override {
    record("addBattleObject", {kelmora::Value(std::static_pointer_cast<kelmora::Object>(object))});
  }
  // The pointer is left out of the entry, so a test can count removals but not tell which object
  // went.
  void removeBattleObject(const kelmora::GameObject* /*object*/) override { record("removeBattleObject"); }
  // Returned by value: the caller holds a snapshot, and later changes to `figures` show only in
  // the next call.
  Figures getBattleFigures() const override { return figures; }

  Figures figures;
};

}  // namespace korvane::fakes
