#pragma once
// The engine's own skeleton runtime for native skeleton objects: a lib/spine skeleton played on
// numbered tracks (from 1), each with its own animation, loop flag, start, end and forced times
// and cross-fade, advanced by a per-frame task of its own while started.
//
// Drawing reuses lib/spine: one prop per attachment under the root prop. What is added on top:
// - a completion listener (track index from 0, loop count);
// - a slot processor asked whenever a slot's drawing has been built (for the slots its filter lets
//   through), once the drawing and its attachment object exist (it may supply a prop to draw in
//   the attachment's place);
// - per-slot action transforms (a colour and a scale multiplied into the slot's drawing);
// - attachment objects: one stable prop per (slot, attachment) following that attachment, with its
//   size and a hit rectangle; slot overrides draw a given prop in its place.
//
// Times: start and end times are seconds; a forced time is seconds, or a fraction 0..1 of the
// animation's duration when passed with the fraction flag.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "kelmora/render/system/DeckServiceSkeletons.h"
#include "lib/spine/Animation.h"
#include "lib/spine/AttachmentLoader.h"
#include "lib/spine/Skeleton.h"
#include "platform/core/Task.h"
#include "platform/core/Value.h"
#include "platform/os/Files.h"

namespace kelmora::spine {

// The prop that stands for one attachment of one slot. Its local transform is the attachment's
// place on its bone; it follows the bone through the bone's proxy once the attachment was drawn.
class NativeAttachment : public platform::gfx::Prop {
  KEL_CLASS(NativeAttachment, "kelmora.spine.NativeAttachment", platform::gfx::Prop)
 public:
  std::string slotName, attachmentName;
  double width = 0, height = 0;
  // The hit rectangle in the attachment's own space; default: its size around its centre.
  std::optional<platform::gfx::Rect> hitRect;
  void setHitRect(double xMin, double yMin, double xMax, double yMax) { hitRect = platform::gfx::Rect{xMin, yMin, xMax, yMax}; }
  bool containsWorldPoint(double x, double y) const;
  platform::gfx::Vec2 worldLocation() const { return worldLoc(); }
};
using NativeAttachmentPtr = std::shared_ptr<NativeAttachment>;

class NativeSkeleton : public Object {
  KEL_CLASS(NativeSkeleton, "kelmora.spine.NativeSkeleton", Object)
 public:
  // Called with (skeleton, slot name, attachment data record: path, width, height, scaleX, scaleY
  // and the attachment's own colour r, g, b, a from 0 to 1) after a slot's drawing was built,
  // within the same update, once the drawing and the attachment objects exist; a prop result
  // becomes the attachment's override, anything else leaves the image.
  using SlotProcessor = std::function<platform::gfx::PropPtr(NativeSkeleton&, const std::string&, const Value&)>;
  // Which slots the processor may answer for (by slot name); the others are not asked, and their
  // data records are never made. None: every slot.
  using SlotFilter = std::function<bool(const std::string& slot)>;
  using CompletionListener = std::function<void(int trackIndex, int loopCount)>;

  struct Track {
    ::spine::AnimationPtr animation;
    bool loop = false;
    double time = 0;
    std::optional<double> endTime;
    // How fast the track's time runs against the skeleton's updates (1: as given).
    double timeScale = 1;
    std::optional<double> forcedTime;
    bool forcedFraction = false;
    int loops = 0;
    bool completed = false;
    ::spine::AnimationPtr previous;
    double previousTime = 0;
    bool previousLoop = false;
    double mixTime = 0, mixDuration = 0;
  };

  NativeSkeleton();
  ~NativeSkeleton() override;

  // Reads setup data for this runtime (images come from the builder's prop source). Null, with a
  // log line, when the file is missing or unreadable. The atlas path is kept for the record only.
  static ::spine::SkeletonDataPtr loadData(const std::string& file, const std::string& atlas, double scale,
                                           SkeletonPropSourcePtr source = nullptr);
  // The same for a full path.
  static ::spine::SkeletonDataPtr loadDataAt(const std::string& path, const std::string& atlasPath, double scale,
                                             SkeletonPropSourcePtr source = nullptr);

  // Poses a new skeleton from the data; the props go into `layer` when one is given later.
  void init(const ::spine::SkeletonDataPtr& data);
  bool initialized() const { return skeleton_ != nullptr; }
  void setFlip(bool flipX, bool flipY);
  void setToSetupPose();
  void initAnimationState();

  // The per-frame update task.
  void startAnimation();
  void stopAnimation();
  bool isAnimating() const { return animating_; }
  // Advances every track by dt seconds and poses (what the task does each frame).
  void advance(double dt);
  // Poses at the current times without advancing.
  void forceUpdate();

  // Tracks are numbered from 1. False (logged) for an unknown animation.
  bool setAnimation(const std::string& name, int track, bool loop);
  void setStartTime(int track, double seconds);
  void setEndTime(int track, double seconds);
  // The playing animation's time runs `scale` times as fast; a new play on the track starts at 1.
  // A negative or non-finite scale is ignored.
  void setTimescale(int track, double scale);
  void setForcedTime(int track, std::optional<double> time, bool fraction = false);
  std::string getCurrentAnimation(int track = 1) const;
  const Track* track(int track) const;
  void clearTrack(int track);
  bool hasAnimation(const std::string& name) const;
  double animationDuration(const std::string& name) const;
  void setMix(const std::string& from, const std::string& to, double seconds);
  bool setSkin(const std::string& name);
  std::string getSkin() const;
  void setListener(CompletionListener listener) { listener_ = std::move(listener); }
  void setSlotProcessor(SlotProcessor processor, SlotFilter wants = nullptr) {
    processor_ = std::move(processor);
    wants_ = std::move(wants);
  }

  // Jumps every playing track that does not loop to its end and reports its completion.
  void finishTracks();
  void finishTrack(int track);

  std::string getSlotAttachmentName(const std::string& slot) const;
  // The stable attachment object of (slot, attachment), or null when the skin has no such
  // attachment, or, with onlyActive, when it is not the one shown.
  NativeAttachmentPtr getAttachment(const std::string& slot, const std::string& attachment, bool onlyActive = false);
  ::spine::AttachmentPtr getAttachmentData(const std::string& slot, const std::string& attachment) const;
  // Draws `prop` in place of the attachment (null clears the override). A nested skeleton whose
  // root `prop` is goes into and out of the layer with this one.
  void setSlotOverride(const NativeAttachmentPtr& attachment, const platform::gfx::PropPtr& prop,
                       const std::shared_ptr<NativeSkeleton>& nested = nullptr);
  platform::gfx::PropPtr getSlotOverride(const NativeAttachmentPtr& attachment) const;

  // Multiplies a colour and a scale into a slot's drawing.
  struct ActionTransform {
    platform::gfx::Color color{1, 1, 1, 1};
    double scaleX = 1, scaleY = 1;
  };
  void setSlotActionTransform(const std::string& slot, const ActionTransform& t);
  ActionTransform getSlotActionTransform(const std::string& slot) const;
  void clearSlotActionTransform(const std::string& slot);

  // Props.
  const platform::gfx::PropPtr& root() const;
  ::spine::SkeletonPtr skeleton() const { return skeleton_; }
  void insertInto(const platform::gfx::LayerPtr& layer);
  void removeFromLayer();
  platform::gfx::LayerPtr layer() const { return skeleton_ ? skeleton_->layer : nullptr; }
  void setPriority(double priority);
  void setShader(const platform::gfx::ShaderPtr& shader);
  void setScissorRect(const platform::gfx::ScissorRectPtr& rect);
  // Whether a world point lies inside any shown attachment.
  bool containsWorldPoint(double x, double y) const;

 private:
  class Loader;
  // The data of a file found at `path` with `stamp`: the shared cache's, else parsed and kept.
  static ::spine::SkeletonDataPtr loadStamped(const std::string& path, const platform::files::FileStamp& stamp,
                                              double scale, const SkeletonPropSourcePtr& source);
  // The same with the data cache's key already spelt (dataKey).
  static ::spine::SkeletonDataPtr loadKeyed(const std::string& key, const std::string& path,
                                            const platform::files::FileStamp& stamp, double scale,
                                            const SkeletonPropSourcePtr& source);
  static std::string dataKey(const std::string& path, double scale, const SkeletonPropSourcePtr& source);
  void apply();
  void decorate();
  void placeOverrides();
  void reinsertAfter(const platform::gfx::Prop* image, const platform::gfx::LayerPtr& layer);
  // Asks the slot processor about the drawings built by the last pose; true when there were any.
  bool processBuiltSlots();
  NativeAttachmentPtr attachmentFor(const std::string& slot, const ::spine::AttachmentPtr& data);
  // The record is made only for a slot the processor is asked about.
  struct BuiltSlot {
    std::string slot;
    ::spine::AttachmentPtr attachment;
  };
  std::vector<BuiltSlot> built_;
  bool building_ = false;
  ::spine::SkeletonPtr skeleton_;
  // The root of a skeleton without data, made when first asked for: a skeleton made from its data
  // has its own root.
  mutable platform::gfx::PropPtr emptyRoot_;
  std::map<int, Track> tracks_;
  std::unordered_map<std::string, double> mixes_;
  CompletionListener listener_;
  SlotProcessor processor_;
  SlotFilter wants_;
  std::map<std::pair<std::string, std::string>, NativeAttachmentPtr> attachments_;
  // Each attachment object with the attachment data its key names, for the skeleton, skin and
  // number of attachment objects it was worked out for.
  struct Links {
    const ::spine::Skeleton* skeleton = nullptr;
    const ::spine::Skin* skin = nullptr;
    std::size_t count = 0;
    std::vector<std::pair<NativeAttachment*, const ::spine::RegionAttachment*>> named;
  };
  Links links_;
  std::map<NativeAttachment*, platform::gfx::PropPtr> overrides_;
  std::map<NativeAttachment*, std::shared_ptr<NativeSkeleton>> nested_;
  std::unordered_map<std::string, ActionTransform> actionTransforms_;
  platform::gfx::ShaderPtr shader_;
  platform::gfx::ScissorRectPtr scissor_;
  TaskPtr task_;
  bool animating_ = false;
  friend class Loader;
};
using NativeSkeletonPtr = std::shared_ptr<NativeSkeleton>;

}  // namespace kelmora::spine
