#pragma once
// The camera chases a prop: each frame it closes the fraction speed × delta of the gap.

#include <functional>
#include <optional>
#include <vector>

#include "platform/gfx/Prop.h"

namespace kelmora {

class Nikon;

class NikonFollow {
 public:
  using Hook = std::function<void(Nikon&, double)>;
  static void included(std::vector<Hook>& hooks);

  // The camera holds the prop until stopFollow.
  Nikon& startFollow(platform::gfx::TransformPtr prop);
  Nikon& stopFollow();
  Nikon& setFollowSpeed(std::optional<double> speed);
  const platform::gfx::TransformPtr& getFollowed() const { return followed_; }

  void _followUpdate(double delta);

 private:
  Nikon& self();
  platform::gfx::TransformPtr followed_;
  std::optional<double> followSpeed_;  // unset counts as 10
};

}  // namespace kelmora
