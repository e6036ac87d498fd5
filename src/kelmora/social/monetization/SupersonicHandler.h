#pragma once
// The rewarded-video service: shows a video for a placement and tells when it ended, so the
// screen that asked can give its reward. The service is the platform's (the bridges
// SupersonicIOSBridge and SupersonicAndroidBridge, PlatformBridges.h); the handler holds the
// variant of the platform whose bridge exists, and without either (the desktop) it has none:
// nothing starts, no video is ever available, requests do nothing.
//
// The music is paused while a video shows and resumed when it ends, on both platforms (the
// Android service reports the end through the video's own callback, the iOS one through the
// closed callback). Only a service that has an offer wall pauses the music for it.

#include <functional>
#include <memory>
#include <string>

#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace kelmora {

class SupersonicHandler;

// A platform's variant: reaches the service through one bridge.
class SupersonicHandlerVariant : public Object {
  KEL_CLASS(SupersonicHandlerVariant, "kelmora.monetization.SupersonicHandlerVariant", Object)
 public:
  using StateCallback = std::function<void(const Value& state)>;
  using Callback = std::function<void()>;

  SupersonicHandlerVariant(std::weak_ptr<SupersonicHandler> handler, const char* bridge)
      : _handler(std::move(handler)), _bridge(bridge) {}

  virtual void init(const std::string& key) = 0;
  virtual void beginWatchingVideo(StateCallback callback, const Value& placement) = 0;
  virtual void openOfferwall(Callback closed, StateCallback credits) = 0;
  // Whether the platform's service has an offer wall (only iOS's does).
  virtual bool hasOfferwall() const = 0;
  // Each installs a service callback that calls `callback` (and the variant's own steps).
  void setRewardedVideoAvailabilityChangedCallback(StateCallback callback);
  virtual void setRewardedVideoClosedCallback(Callback callback) = 0;
  virtual void setOfferwallClosedCallback(Callback callback) = 0;
  virtual void setOfferwallCreditsReceivedCallback(StateCallback callback) = 0;
  // The service's general availability of rewarded video.
  bool isVideoAvailable() const;

 protected:
  Value call(const std::string& operation, const Args& args = {}) const;
  std::shared_ptr<SupersonicHandler> handler() const { return _handler.lock(); }
  std::weak_ptr<SupersonicHandlerVariant> self() {
    return std::static_pointer_cast<SupersonicHandlerVariant>(shared_from_this());
  }

  std::weak_ptr<SupersonicHandler> _handler;
  const char* _bridge;
  // The caller's completion callback of the current video.
  StateCallback _videoCallback;
};

class SupersonicHandlerIOS : public SupersonicHandlerVariant {
  KEL_CLASS(SupersonicHandlerIOS, "kelmora.monetization.SupersonicHandlerIOS", SupersonicHandlerVariant)
 public:
  explicit SupersonicHandlerIOS(std::weak_ptr<SupersonicHandler> handler);
  void init(const std::string& key) override;
  void beginWatchingVideo(StateCallback callback, const Value& placement) override;
  void openOfferwall(Callback closed, StateCallback credits) override;
  bool hasOfferwall() const override { return true; }
  void setRewardedVideoClosedCallback(Callback callback) override;
  void setOfferwallClosedCallback(Callback callback) override;
  void setOfferwallCreditsReceivedCallback(StateCallback callback) override;

 private:
  Callback _offerwallClosed;
  StateCallback _offerwallCredits;
};

class SupersonicHandlerAndroid : public SupersonicHandlerVariant {
  KEL_CLASS(SupersonicHandlerAndroid, "kelmora.monetization.SupersonicHandlerAndroid", SupersonicHandlerVariant)
 public:
  explicit SupersonicHandlerAndroid(std::weak_ptr<SupersonicHandler> handler);
  void init(const std::string& key) override;
  void beginWatchingVideo(StateCallback callback, const Value& placement) override;
  void openOfferwall(Callback closed, StateCallback credits) override;
  bool hasOfferwall() const override { return false; }
  void setRewardedVideoClosedCallback(Callback callback) override;
  void setOfferwallClosedCallback(Callback callback) override;
  void setOfferwallCreditsReceivedCallback(StateCallback callback) override;
};

class SupersonicHandler : public Object {
  KEL_CLASS(SupersonicHandler, "kelmora.monetization.SupersonicHandler", Object)
 public:
  struct EVENTS {
    static constexpr const char* REWARDED_VIDEO_AVAILABILITY_CHANGED = "rewarded_video_availability_changed";
    static constexpr const char* FINISHED_WATCHING_REWARDED_VIDEO = "finished_watching_rewarded_video";
  };
  using StateCallback = SupersonicHandlerVariant::StateCallback;
  using Callback = SupersonicHandlerVariant::Callback;

  // A handler with the variant of the platform whose bridge exists, if any.
  static std::shared_ptr<SupersonicHandler> create();

  void init(const std::string& key);
  const std::shared_ptr<SupersonicHandlerVariant>& getRealHandler() const { return _variant; }
  // Pauses the music while the video shows (when music is on).
  void beginWatchingVideo(StateCallback callback, const Value& placement);
  // The placement is not consulted: the service's general availability.
  bool isVideoAvailable(const Value& placement = {}) const;
  // Resumes the music a video or the offer wall paused.
  void onBackToGame();
  void finishWatchingRewardedVideo(const Value& state = {});
  void openOfferwall(Callback closed, StateCallback credits);

 private:
  void pauseMusic();

  std::shared_ptr<SupersonicHandlerVariant> _variant;
  bool _pausedMusic = false;
};

}  // namespace kelmora
