#pragma once
// The texture and deck service: image names in, textures and textured quads out.
//
// - Every image file is found through the bundle-file lookup (BundleFiles), so resolution
//   variants and downloaded resource packs apply.
// - Loaded textures sit in two caches keyed by image name: the weak one (a texture that nothing
//   else holds goes away, and its entry with it) and the strong one (held for the program's life;
//   atlases used all the time go there). A name is loaded once per cache lifetime, even when its
//   file is missing: the texture then exists without pixels and draws the default texture.
// - Texture-atlas files (JSON: `frames` and `meta`) register every frame under the folder of the
//   atlas image plus the frame name, so "ui/button.png" finds the frame button.png of the atlas
//   whose image lies in ui/. Drawing code never needs to know whether an image is a loose file or
//   an atlas frame: `deckForImage` gives an ImageDeck that maps UV rectangles into the frame and,
//   for trimmed frames, places the kept part inside the rectangle of the whole image.
// - Names beginning with "http" are web addresses. The picture is downloaded once into the cache
//   folder, named by the MD5 of the address plus ".jpg". The download runs off the game thread
//   with a time-out; until it is in, the texture has no pixels (it draws the default texture);
//   when a successful answer that decodes as an image arrives, its bytes are stored and loaded
//   into that same texture on the game thread. Failed answers are never stored, so a later
//   request tries again.
//
// The same singleton also hosts the script-skeleton builder and its pool (`_skeletonPool`),
// which live in their own DeckServiceSkeleton* files.
//
// Loads of the same bundle files again (a map cleared and read back, many buildings of one kind)
// reuse what the last read made (BundleFileCache.h): the decoded pixels of weakly cached images,
// so a texture made anew gets them without reading or decoding its file, and the native skeleton
// runtime's parsed skeleton data. Both follow the files (a changed file is read again) and are
// emptied by initService; both are bounded.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kelmora/foundation/system/BundleFileCache.h"
#include "platform/core/Object.h"
#include "platform/core/Singleton.h"
#include "platform/core/Value.h"
#include "platform/gfx/Deck.h"
#include "platform/gfx/Texture.h"
#include "platform/os/Http.h"

namespace spine {
class SkeletonData;
}

namespace kelmora {

class Logger;

// One frame of a loaded atlas.
struct AtlasEntry {
  struct Size {
    double w = 0, h = 0;
  };
  struct Offset {
    // Where the kept part starts inside the untrimmed image.
    double x = 0, y = 0;
    // Untrimmed size divided by kept size, on each axis.
    double xScale = 1, yScale = 1;
  };
  // uMin, vMin, uMax, vMax: the region as fractions of the atlas size, v from the top row.
  std::array<double, 4> uv{0, 0, 1, 1};
  // The atlas image's bundle name: the key of its texture in the caches.
  std::string image;
  bool rotated = false;  // stored turned by a quarter turn
  bool trimmed = false;  // transparent borders cut away
  Offset offset;
  Size spriteSourceSize;  // the kept part
  Size sourceSize;        // the untrimmed image
  Size atlasSize;
  double scale = 1;       // the atlas's scale (meta.scale)
};
using AtlasEntryPtr = std::shared_ptr<const AtlasEntry>;

// What getTextureData gives.
struct TextureData {
  platform::gfx::TexturePtr texture;
  // The name under which the texture is cached (the atlas image for a frame).
  std::string filename;
  AtlasEntryPtr atlas;
  // The frame's uv, or the whole image {0, 1, 1, 0}.
  std::array<double, 4> uvAtlas{0, 1, 1, 0};
};

// A quad deck over an image or an atlas frame.
//
// setUVRect takes a rectangle in the image's own UV space ({0, 1, 1, 0} is the whole image,
// upright) and maps it into the frame, with the corners of a rotated frame turned. setRect on a
// trimmed frame takes the rectangle of the whole untrimmed image and draws the kept part where
// it lies inside it. The plain setters stay reachable as QuadDeck::setUVRect / QuadDeck::setRect.
class ImageDeck : public platform::gfx::QuadDeck {
  KEL_CLASS(ImageDeck, "kelmora.system.DeckService.ImageDeck", platform::gfx::QuadDeck)
 public:
  ImageDeck() = default;

  void setUVRect(double xMin, double yMin, double xMax, double yMax) override;
  void setRect(double xMin, double yMin, double xMax, double yMax) override;
  // The UV rectangle last given.
  const std::array<double, 4>& getUVRect() const { return _uv; }
  // The eight UV values last set, in corner order (upper left first, clockwise).
  const std::array<double, 8>& getUVQuad() const { return _uvQuad; }

  // Width and height of the image: an atlas frame's untrimmed size divided by the atlas scale, or
  // a whole texture's pixel size.
  platform::gfx::Vec2 realSize;
  AtlasEntryPtr _atlas;
  std::array<double, 4> _uvAtlas{0, 1, 1, 0};
  bool _rotated = false;
  std::array<double, 4> _uv{0, 1, 1, 0};
  std::array<double, 8> _uvQuad{0, 0, 1, 0, 1, 1, 0, 1};
  // Mirrors the trimming offset horizontally (frame animations set it on frames they mirror).
  bool flipRectOffsetX = false;
};
using ImageDeckPtr = std::shared_ptr<ImageDeck>;

class SkeletonBuilder;
class Timer;

class DeckService : public Object, public Singleton<DeckService> {
  KEL_CLASS(DeckService, "kelmora.system.DeckService", Object)
 public:
  static constexpr const char* USER_AGENT = "Kelmora Texture Fetcher";
  // Seconds a network image may take, connection included.
  static constexpr double FETCH_TIMEOUT = 20;

  // Hands a finished download back; always called on the game thread.
  using FetchDone = std::function<void(const platform::http::Response& response)>;
  // Starts a download of the address; calls `done` later, on the game thread.
  using Fetcher = std::function<void(const std::string& address, FetchDone done)>;
  // The native skeleton runtime's atlas loader (resolved atlas file, cache flag).
  using NativeAtlasLoader = std::function<void(const std::string& path, bool cacheTexture)>;

  DeckService();
  ~DeckService() override;

  // Sets the bundle folder and the resolution class, empties the caches and tables and makes
  // config.game.default_texture (a bundle image) the engine's default texture.
  void initService();

  // Texture data for an image name, atlas frame, full bundle path (`hasPath`) or web address,
  // loading and caching the texture when needed (`strongCache`: in the strong cache). `noBundle`
  // takes the name as a full path.
  TextureData getTextureData(const std::string& path, bool hasPath = false, bool strongCache = false,
                             bool noBundle = false);
  // A deck for the image (UV rectangle {0, 1, 1, 0}) and its texture data; `wrap` sets the
  // texture's wrap mode.
  std::pair<ImageDeckPtr, TextureData> deckForImage(const std::string& path, bool wrap = false, bool hasPath = false,
                                                    bool strongCache = false);
  // A plain quad deck over a multi-texture: slot k holds the whole texture of the k-th image.
  std::shared_ptr<platform::gfx::QuadDeck> deckForMultiImage(const std::vector<std::string>& paths, bool wrap = false);

  // Reads one atlas file; false when it is missing, not JSON or lacks frames or meta.
  bool loadAtlasMetadata(const std::string& file, bool cacheTexture);
  // Each record {atlas = name, cache = flag} of the list, then a collection of dead textures.
  void loadAtlasMetadataFromConfig(const Value& list);
  // The atlas entry of a frame key, or none.
  AtlasEntryPtr _getAtlasTextureMetadata(const std::string& key) const;
  // The `meta` record of an atlas image, or nil.
  Value _getAtlasMeta(const std::string& image) const;
  // Preloads bundle images (a list of names).
  void loadTexturesFromConfig(const Value& names, bool strong);
  // Reads every ".atlas" name of the list that is not a resolution variant.
  void updateAtlases(const Value& files);
  void removeTextureFromCache(const std::string& name);
  void removeFromCache(const std::string& name, bool strong);
  // 0.1 s later, forgets the dead entries of the weak cache.
  void releaseTextures();
  // Forgets the dead entries of the weak cache now.
  void collectGarbage();
  // Keeps every texture the weak cache holds now alive for `seconds` of simulation time, so that a
  // colony torn down and built again finds its pictures in the cache instead of in the files. A
  // later hold replaces this one.
  void holdLiveTextures(double seconds);
  std::size_t heldTextureCount() const { return _heldTextures.size(); }

  // The bundle lookup's full path of a name (BundleFiles::pathForBundleFile), remembered while
  // the frame, the bundle and download folders and the resolution class stay the same.
  const std::string& bundlePath(const std::string& name);

  // The cached texture of a name, or none (tests and tools).
  platform::gfx::TexturePtr cachedTexture(const std::string& name, bool strong) const;

  // The full path of the cache file of a web address, starting its download when the file is
  // not there yet and no download of it is under way.
  std::string _fetchNetworkTexture(const std::string& address);
  // The cache file name of a web address: lower-case hex MD5 plus ".jpg".
  static std::string networkCacheName(const std::string& address);
  // Test seam: replaces the HTTP download (none restores it).
  void setFetcher(Fetcher fetcher);
  bool isFetching(const std::string& address) const { return _pendingFetches.count(address) > 0; }

  void setNativeAtlasLoader(NativeAtlasLoader loader) { _nativeAtlasLoader = std::move(loader); }

  // Decoded images of files: what their weakly cached textures are made from.
  struct DecodedImage {
    int width = 0, height = 0;
    platform::gfx::Texture::Pixels pixels;
  };
  // Bytes of decoded pixels kept for images no texture holds any more.
  static constexpr std::size_t DECODED_IMAGE_BUDGET = 48u << 20;
  // Skeleton files whose parsed data is kept.
  static constexpr std::size_t SKELETON_DATA_BUDGET = 256;
  BundleFileCache<const DecodedImage>& decodedImages() { return _decodedImages; }
  // The native skeleton runtime's parsed data by file, scale and image source.
  BundleFileCache<::spine::SkeletonData>& skeletonData() { return _skeletonData; }
  // Changes whenever a name may lead to another texture or atlas frame than before (a new
  // service start, an atlas read, a texture taken out of the caches): a deck made for a name
  // before then may no longer be the one deckForImage would make.
  std::uint64_t imageMark() const { return _imageMark; }

  // The script-skeleton builder's pool keyed by file and scale.
  Value _skeletonPool;
  // The script-skeleton builder, with the pool it uses (DeckServiceSkeletons.h).
  SkeletonBuilder& skeletons();

  static Logger& logger();

 private:
  std::shared_ptr<SkeletonBuilder> _skeletons;
  platform::gfx::TexturePtr _cacheTexture(const std::string& name, bool strong, bool noBundle);
  platform::gfx::TexturePtr lookup(const std::string& name);
  void fetchFinished(const std::string& address, const std::string& cachePath,
                     const platform::http::Response& response);
  void startFetch(const std::string& address, FetchDone done);

  // Hashed: every image of every skeleton made looks its name up in these.
  std::unordered_map<std::string, std::weak_ptr<platform::gfx::Texture>> _textureCache;
  std::unordered_map<std::string, platform::gfx::TexturePtr> _textureCacheStrong;
  // What holdLiveTextures keeps, until its timer lets go.
  std::vector<platform::gfx::TexturePtr> _heldTextures;
  std::shared_ptr<Timer> _heldTexturesRelease;
  std::unordered_map<std::string, AtlasEntryPtr> _atlasTable;
  std::uint64_t _imageMark = 0;
  std::unordered_map<std::string, Value> _atlasMeta;
  std::set<std::string> _pendingFetches;
  std::set<std::string> _pendingPaths;
  Fetcher _fetcher;
  NativeAtlasLoader _nativeAtlasLoader;
  // Where bundle names led (bundlePath), while the frame and what the lookup depends on stay
  // the same: a colony load makes and drops the texture of one indicator image, and builds the
  // skeleton of one indicator, hundreds of times in one frame, and each would search the bundle
  // and resource folders again. Files are stamped on every load, so a changed file is always
  // read again; a new download folder, bundle folder or resolution class starts the lookups
  // afresh; a resolution variant that appears in a folder is used from the next frame on.
  struct BundleLookup {
    std::uint64_t frame = 0;
    std::size_t downloadFolders = 0;
    Value configuredBundle;
    std::string bundlePath;
    std::string resolutionClass;
  };
  std::unordered_map<std::string, std::string> _bundlePaths;
  BundleLookup _bundleLookup;
  BundleFileCache<const DecodedImage> _decodedImages{DECODED_IMAGE_BUDGET};
  BundleFileCache<::spine::SkeletonData> _skeletonData{SKELETON_DATA_BUDGET};
  bool _ownsDefaultTexture = false;
};

}  // namespace kelmora
