#pragma once
// A user of a social network: the player logged in there, or one of the player's friends on it.
//
// The networks' bridges hand their users over as records (BridgeUser::fromValue), read totally:
//   {id = text or whole number, firstName = text, lastName = text, alias = text, imageUrl = text,
//    token | signature | idToken = text (the network's proof of the login, see proofKey),
//    invite = function(message, title, options, done(ids or nil, error)),
//    requestFriends = function(options, done(list of user records or nil, error)),
//    appRequest = function(message, title, options)}
// Every field but `id` is optional; a field of another type counts as missing.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace kelmora {

class SocialUser : public Object {
  KEL_CLASS(SocialUser, "kelmora.social.SocialUser", Object)
 public:
  using Ptr = std::shared_ptr<SocialUser>;
  // The picked ids (a list of texts), or nil with the network's error.
  using InviteDone = std::function<void(const Value& ids, const Value& error)>;
  // The friends, or nullopt with the network's error.
  using FriendsDone = std::function<void(std::optional<std::vector<Ptr>> friends, const Value& error)>;

  virtual std::string getId() const = 0;
  virtual std::optional<std::string> getFirstName() const { return std::nullopt; }
  virtual std::optional<std::string> getLastName() const { return std::nullopt; }
  virtual std::optional<std::string> getAlias() const { return std::nullopt; }
  // The picture's address; an empty text means none.
  virtual std::optional<std::string> getImageUrl() const { return std::nullopt; }
  // What the network gave the device at the login to prove it (a token or a signature); the
  // game server checks it with the network. Empty when there is none.
  virtual std::string getProof() const { return {}; }

  // The network's dialogs. Each answers false, calling nothing, when the user offers none.
  virtual bool invite(const std::string& message, const std::string& title, const Value& options, InviteDone done) {
    (void)message, (void)title, (void)options, (void)done;
    return false;
  }
  virtual bool requestFriends(const Value& options, FriendsDone done) {
    (void)options, (void)done;
    return false;
  }
  virtual bool appRequest(const std::string& message, const std::string& title, const Value& options) {
    (void)message, (void)title, (void)options;
    return false;
  }
};

// A user record a network's bridge delivered (see above).
class BridgeUser : public SocialUser {
  KEL_CLASS(BridgeUser, "kelmora.social.BridgeUser", SocialUser)
 public:
  // The record's field that holds the network's proof: "token" (Facebook's access token),
  // "signature" (Game Center's identity signature), "idToken" (Google's ID token: the server's
  // check reads ID tokens); none for the others.
  static const char* proofKey(const std::string& network);
  // A user object as it is; a record with a usable id as a BridgeUser; anything else none.
  static SocialUser::Ptr fromValue(const Value& user, const std::string& network);

  BridgeUser(Value record, std::string id, std::string network)
      : _record(std::move(record)), _id(std::move(id)), _network(std::move(network)) {}
  std::string getId() const override { return _id; }
  std::optional<std::string> getFirstName() const override { return text("firstName"); }
  std::optional<std::string> getLastName() const override { return text("lastName"); }
  std::optional<std::string> getAlias() const override { return text("alias"); }
  std::optional<std::string> getImageUrl() const override { return text("imageUrl"); }
  std::string getProof() const override;
  bool invite(const std::string& message, const std::string& title, const Value& options, InviteDone done) override;
  bool requestFriends(const Value& options, FriendsDone done) override;
  bool appRequest(const std::string& message, const std::string& title, const Value& options) override;

 private:
  std::optional<std::string> text(const char* key) const;

  Value _record;
  std::string _id;
  std::string _network;
};

// The user record of Kongregate, which supplies no user object of its own: the three values its
// service gives after a login.
class KongregateUser : public SocialUser {
  KEL_CLASS(KongregateUser, "kelmora.social.KongregateUser", SocialUser)
 public:
  KongregateUser(std::string userId, std::string authId, std::string userName)
      : _userId(std::move(userId)), _authId(std::move(authId)), _userName(std::move(userName)) {}
  std::string getId() const override { return _userId; }
  // The game authentication token.
  const std::string& getAuthId() const { return _authId; }
  const std::string& getUserName() const { return _userName; }
  std::optional<std::string> getAlias() const override { return _userName; }
  std::string getProof() const override { return _authId; }

 private:
  std::string _userId;
  std::string _authId;
  std::string _userName;
};


}  // namespace kelmora
