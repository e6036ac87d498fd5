#pragma once
// The embedded store: one SQLite database file in WAL mode with full synchronous commits, so an
// acknowledged push survives a crash or a power cut. Statements are prepared once and bound, never
// built from input. In a database file a state that is canonical Base64 is kept as its decoded
// bytes, deflated (rows of the plain text read as before); a stored state that does not expand is
// a read failure.
//
// Writes of many callers at once share one transaction: the first caller to find no commit under
// way commits everything queued so far (one sync for all), the others wait for that commit, and
// each returns only once its own change is durable. One write that fails alone (a taken id) fails
// alone; a commit that fails fails every write in it. Reads use connections of their own, so they
// neither wait for a commit nor see one half done. A private in-memory database has one
// connection for everything.
//
// Writes of several statements (a battle start or save, a social link, a report of friends, a
// gift, a purchase, a redemption) run inside a savepoint of their own, so that one failing half way leaves nothing of itself
// in the shared transaction.
//
// The write-ahead log is copied into the database by a thread of its own (a passive checkpoint
// once the log has grown by a few megabytes), so that no commit waits for that copy and its sync.

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Storage.h"

struct sqlite3;
struct sqlite3_stmt;

namespace korvane::server {

class SqliteStorage : public Storage {
 public:
  // Opens (creating when needed) the database at `path` (":memory:" for a private in-memory one).
  // Nothing when it cannot be opened; the reason goes to `error`.
  static std::unique_ptr<SqliteStorage> open(const std::string& path, std::string* error = nullptr);
  ~SqliteStorage() override;

  bool createAccount(const Account& account) override;
  std::optional<Account> findAccount(const std::string& userId, bool* failed = nullptr) override;
  bool putState(const std::string& userId, const StoredState& state) override;
  std::optional<StoredState> getState(const std::string& userId, bool* failed = nullptr) override;

  // Operator action: the device takes the server's state at its next login.
  bool setOverrideOnLogin(const std::string& userId, bool on) override;
  bool addDeviceSecret(const std::string& userId, const DeviceSecret& secret, int keep) override;
  std::optional<std::vector<DeviceSecret>> deviceSecrets(const std::string& userId) override;

  std::optional<PvpPlayer> findPvpPlayer(const std::string& userId, bool* failed = nullptr) override;
  std::vector<double> pvpRanks(const std::vector<PvpPlayer>& players, bool* failed = nullptr) override;
  bool setPvpReady(const std::string& userId, bool ready, const std::optional<std::string>& name) override;
  bool setPvpCell(const std::string& userId, const LocalCell& cell) override;
  std::vector<PvpPlayer> pvpCandidates(const std::string& userId, double rating, double now, int perSide,
                                       bool* failed = nullptr) override;
  std::optional<StartRefusal> startBattle(const Battle& battle, double now, const std::optional<std::string>& attackerName,
                                          const std::optional<std::string>& defenderName) override;
  SaveOutcome saveBattle(const std::string& battleId, const std::string& attacker, int result, const std::string& record,
                         double now) override;
  std::optional<std::vector<BattleReport>> battleReports(const std::string& defender, int max, bool dismiss) override;
  std::optional<Board> pvpBoard(const std::string& userId, const std::optional<LocalCell>& cell, std::int64_t offset,
                                int limit) override;
  std::optional<Board> friendsBoard(const std::string& userId, std::int64_t offset, int limit) override;

  std::optional<std::string> linkSocialIdentity(const std::string& userId, const SocialIdentity& identity, bool take,
                                                double now) override;
  bool reportSocialFriends(const std::string& userId, const std::string& network,
                           const std::vector<std::string>& uids) override;
  std::optional<std::vector<Friend>> friends(const std::string& userId, int max) override;
  std::optional<bool> areFriends(const std::string& a, const std::string& b) override;
  PostOutcome postGift(const Notification& gift, double interval, double keepSeconds) override;
  std::optional<std::vector<Notification>> notifications(const std::string& receiver, double since, int max) override;
  std::optional<std::vector<std::string>> dismissNotifications(const std::string& receiver,
                                                               const std::vector<std::string>& ids) override;

  SubmitOutcome submitOffer(const MarketOffer& offer) override;
  std::optional<std::vector<MarketOffer>> shelf(const std::string& userId, ShelfKind kind, double since, int max) override;
  std::optional<std::vector<std::string>> cleanedNotices(const std::string& seller) override;
  BuyOutcome buyOffer(const std::string& slotId, const std::optional<double>& position, const std::string& buyer,
                      double since, double now) override;
  std::optional<bool> hasStaleOffers(double before) override;
  std::optional<std::vector<CleanedOffers>> cleanStaleOffers(double before, double forgetBefore, int max,
                                                             double now) override;
  bool logColonyGoods(const ColonyGoods& goods) override;
  std::optional<ColonyBoard> colonyBoard(const std::string& userId, const ColonyBoardQuery& query, std::int64_t offset,
                                         int limit) override;
  bool putRedeemCode(const std::string& code, const std::string& reward, const std::optional<double>& uses) override;
  RedeemOutcome redeemCode(const std::string& userId, const std::string& code, double now, double refusalsSince,
                           int maxRefusals) override;
  bool putPushToken(const std::string& userId, const std::string& deviceId, const std::string& platform,
                    const std::string& token, double now, int keep) override;
  std::optional<std::vector<std::pair<std::string, std::string>>> pushTokens(const std::string& userId) override;

  // How many transactions have committed writes, and how many writes they held (measurements).
  std::size_t commits() const;
  std::size_t writesCommitted() const;

  class Connection;

 private:
  struct Write;
  SqliteStorage() = default;
  // Runs `apply` inside a shared transaction; true once it succeeded and its commit is durable.
  bool write(const std::function<bool(Connection&)>& apply);
  void commit(std::vector<Write*>& batch);
  void checkpoints();
  // Runs `read` on a connection of its own (the writer's, for a private in-memory database).
  template <typename F>
  auto read(F&& read);

  std::string path_;
  bool shared_ = false;  // one connection for reads and writes
  std::unique_ptr<Connection> writer_;
  std::mutex writerMutex_;

  std::mutex readersMutex_;
  std::vector<std::unique_ptr<Connection>> idleReaders_;

  mutable std::mutex queueMutex_;
  std::condition_variable committed_;
  std::vector<Write*> queue_;
  bool committing_ = false;
  std::size_t commits_ = 0;
  std::size_t writesCommitted_ = 0;

  std::unique_ptr<Connection> checkpointer_;
  std::mutex checkpointMutex_;
  std::condition_variable checkpointWanted_;
  bool checkpointDue_ = false;
  bool stopping_ = false;
  std::thread checkpointThread_;
};

}  // namespace korvane::server
