#pragma once
// The skeleton half of the texture and deck service: builds script skeletons from skeleton files
// and makes their props, and keeps a pool of built skeletons keyed by file and scale.
//
//   SkeletonBuilder builder;
//   auto skeleton = builder.spineSkeleton("spine/hero.json", layer,
//                                         Value::record({{"scale", 0.5}, {"skin", "winter"}}));
//
// A skeleton's props are made one by one, the first time each attachment shows (the loader's
// image factory, ScriptAttachmentLoader):
// - a text slot (DeckServiceTextSlots.h) becomes a SkeletonTextBox with its text, size, alignment
//   and shadow from the slot's name and the options;
// - an image slot becomes a quad of "<attachment name>.png", unless `attachmentOverride` names
//   another image, a multi-texture, an element of the older UI kit, a ready prop or a masked
//   image; a masked image is linked to its mask slot's prop as soon as both exist.
//
// Masked images wait for their mask slot's prop in a table of their own skeleton, so building or
// reading another skeleton never drops or steals a waiting link.
//
// What the builder needs from the rest of the rendering services goes through SkeletonPropSource;
// the default source asks the bundle lookup, the deck service, the font factory and the size
// multipliers, and makes slot mask shaders; UI-kit elements it leaves to the hook the kit installs
// (setElementPropHook), since rendering cannot depend on the kit. The deck service's
// own builder is DeckService::instance().skeletons().

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "lib/spine/AttachmentLoader.h"
#include "lib/spine/Skeleton.h"
#include "platform/core/Value.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/Layer.h"
#include "platform/gfx/TextBox.h"

namespace kelmora {

// Images, fonts, multipliers, UI-kit elements and slot masks, as the skeleton builder asks for
// them.
class SkeletonPropSource {
 public:
  virtual ~SkeletonPropSource() = default;
  // The full path of a bundle file (the bundle lookup); it may not exist.
  virtual std::string pathForBundleFile(const std::string& name);
  // A quad deck showing the whole image (or atlas frame) of that bundle name.
  virtual std::shared_ptr<platform::gfx::QuadDeck> deckForImage(const std::string& image);
  // A quad deck over a multi-texture of those images (slot k: the k-th image).
  virtual std::shared_ptr<platform::gfx::QuadDeck> deckForMultiImage(const std::vector<std::string>& images);
  // The font of a bundle font file at a size and outline width, one object per triple.
  virtual platform::gfx::FontPtr getFont(const std::string& file, int size, int outline);
  // The named size multiplier.
  virtual double multiplier(const std::string& name);
  // The prop an element of the older UI kit shows (a skeleton element's main prop, else its
  // transformation prop), shown first when needed; null for anything that is no element.
  virtual platform::gfx::PropPtr elementProp(const Value& element);
  // What the default elementProp asks; the UI kit installs it (none: no override is an element).
  using ElementPropHook = std::function<platform::gfx::PropPtr(const Value&)>;
  static void setElementPropHook(ElementPropHook hook);
  // A slot mask shader made for `masked` and `camera` (null: no masking).
  virtual ObjectPtr makeMaskShader(const platform::gfx::PropPtr& masked, const platform::gfx::CameraPtr& camera);
  // The drawing shader of a mask shader object.
  virtual platform::gfx::ShaderPtr shaderOf(const ObjectPtr& maskShader);
  // Links a masked prop's mask shader to the prop of its mask slot.
  virtual void linkMask(const ObjectPtr& maskShader, const platform::gfx::PropPtr& maskProp, const platform::gfx::LayerPtr& layer);
};
using SkeletonPropSourcePtr = std::shared_ptr<SkeletonPropSource>;

// The text box of a text slot: its text size is always set times the skeleton's scale
// (`textScale`), and a shader with a text variant gives the box that variant.
class SkeletonTextBox : public platform::gfx::TextBox {
  KEL_CLASS(SkeletonTextBox, "kelmora.system.DeckService.SkeletonTextBox", platform::gfx::TextBox)
 public:
  explicit SkeletonTextBox(double scale);
  void setTextSize(double size) override;
  void setShader(platform::gfx::ShaderPtr shader) override;
};

// The image factory of script skeletons; one per built skeleton.
class ScriptAttachmentLoader : public ::spine::AttachmentLoader {
 public:
  ScriptAttachmentLoader(platform::gfx::LayerPtr layer, Value options, SkeletonPropSourcePtr source);

  platform::gfx::LayerPtr layer;  // receives the props
  Value _options;
  SkeletonPropSourcePtr source;
  // Mask slot name -> the masked prop waiting for that slot's prop (this skeleton only). An entry
  // stays after its link is made.
  std::unordered_map<std::string, platform::gfx::PropPtr> maskProps;

  ::spine::AttachmentImage createImage(const ::spine::AttachmentPtr& attachment, ::spine::Slot& slot,
                                       ::spine::Skeleton& skeleton) override;

 private:
  platform::gfx::PropPtr makeTextBox(const ::spine::RegionAttachment& attachment, const ::spine::Slot& slot,
                           ::spine::Skeleton& skeleton);
  platform::gfx::PropPtr makeImage(const ::spine::RegionAttachment& attachment, const ::spine::Slot& slot,
                         ::spine::Skeleton& skeleton);
};

class SkeletonBuilder {
 public:
  // Every text-slot font is loaded at this size; the box's text size scales the glyphs.
  static constexpr int TEXT_BASE_SIZE = 32;

  explicit SkeletonBuilder(SkeletonPropSourcePtr source = nullptr);

  // A posed skeleton of the file, or null: "Skeleton file not found at PATH" when the file does
  // not exist, the reader's message when it cannot be read. Missing options are filled in on the
  // record itself.
  ::spine::SkeletonPtr spineSkeleton(const std::string& file, const platform::gfx::LayerPtr& layer, Value options = Value());

  // The oldest pooled skeleton of the key, taken out; null when there is none.
  ::spine::SkeletonPtr dequeueSkeleton(const std::string& key);
  // Appends to the pool of its cacheKey; a skeleton without one is ignored.
  void queueSkeleton(const ::spine::SkeletonPtr& skeleton);
  // Forgets the pooled skeletons of a key, or of all keys.
  void purgeSkeletonPool(const std::optional<std::string>& key = std::nullopt);
  // "file-scale", the scale written as numbers are ("hero.json-0.5").
  static std::string poolKey(const std::string& file, double scale);
  // Fills in the builder's defaults on an options record.
  static void fillDefaults(const Value& options);

  const SkeletonPropSourcePtr& source() const { return source_; }
  std::map<std::string, std::deque<::spine::SkeletonPtr>> _skeletonPool;

 private:
  SkeletonPropSourcePtr source_;
};

}  // namespace kelmora
