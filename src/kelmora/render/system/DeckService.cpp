/*
 * Turns image names into textures and quad decks. A name runs through getTextureData: a web
 * address becomes a cache-file path, a full bundle path is cut down to its bundle name, an atlas
 * frame is swapped for its atlas image, and only then are the two texture caches asked. On a miss
 * _cacheTexture makes the entry and fills it from decoded pixels, a file or, later, a finished
 * download. deckForImage wraps the result in an ImageDeck, which does the mapping into the frame.
 * Atlases have to be read before their frame names resolve, and initService empties the tables and
 * caches all of this shares.
 */
#include "kelmora/render/system/DeckService.h"

#include <algorithm>
#include <cmath>

#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/foundation/network/BackgroundDownloader.h"
#include "kelmora/render/spine/RuntimeHooks.h"
#include "kelmora/foundation/system/BundleFiles.h"
#include "kelmora/foundation/system/System.h"
#include "kelmora/foundation/tools/FileHandler.h"
#include "kelmora/foundation/tools/MathHelpers.h"
#include "kelmora/foundation/tools/ToolHelpers.h"
#include "platform/core/Assert.h"
#include "platform/core/Engine.h"
#include "platform/core/Task.h"
#include "platform/gfx/Window.h"
#include "platform/os/Crypto.h"
#include "platform/os/Files.h"

namespace kelmora {

namespace {
LoggerHandle log("kelmora.system.DeckService");

constexpr std::array<double, 4> kWholeImage{0, 1, 1, 0};

bool startsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }
// The size test comes first because the sizes are unsigned: for a shorter s the subtraction would
// wrap round and compare would throw out_of_range.
bool endsWith(const std::string& s, const std::string& suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// A positive number of a record (numeric text allowed), or nothing.
std::optional<double> positive(const Value& v) {
  Value n = toNumber(v);
  // Written as !(n > 0) so that NaN, which fails every comparison, is turned away together with
  // zero and negative numbers.
  if (!n.isNumber() || !(n.asNumber() > 0) || !std::isfinite(n.asNumber())) return std::nullopt;
  return n.asNumber();
}
// Unlike positive, this lets zero and negative numbers through, which offsets need; only
// non-numbers, NaN and infinities give the fallback.
double number(const Value& v, double fallback) {
  Value n = toNumber(v);
  return n.isNumber() && std::isfinite(n.asNumber()) ? n.asNumber() : fallback;
}
}  // namespace

Logger& DeckService::logger() { return log.get(); }

// ---- ImageDeck

void ImageDeck::setUVRect(double xMin, double yMin, double xMax, double yMax) {
  // Kept as the caller gave it, before any mapping, so getUVRect answers in the image's own UV
  // space for atlas frames too.
  _uv = {xMin, yMin, xMax, yMax};
  if (!_atlas) {
    QuadDeck::setUVRect(xMin, yMin, xMax, yMax);
    _uvQuad = {xMin, yMax, xMax, yMax, xMax, yMin, xMin, yMin};
    return;
  }
  const auto& f = _uvAtlas;
  // The caller's values are fractions of the frame. With a frame uv of {0.25, 0.5, 0.5, 0.75} and
  // the whole image {0, 1, 1, 0}, u runs from 0.25 to 0.5, vFrom is 0.75 (bottom) and vTo is 0.5
  // (top).
  double uFrom = math::lerp(xMin, f[0], f[2]);
  double vFrom = math::lerp(yMin, f[1], f[3]);
  double uTo = math::lerp(xMax, f[0], f[2]);
  double vTo = math::lerp(yMax, f[1], f[3]);
  if (_rotated) {
    // The frame lies in the atlas turned clockwise, so the image's upper left corner is read from
    // the region's upper right and the other corners follow round. In the example above the first
    // corner is (0.5, 0.5), where an unturned frame has (0.25, 0.5).
    _uvQuad = {uTo, vTo, uTo, vFrom, uFrom, vFrom, uFrom, vTo};
  } else {
    _uvQuad = {uFrom, vTo, uTo, vTo, uTo, vFrom, uFrom, vFrom};
  }
  std::array<float, 8> quad{};
  for (std::size_t i = 0; i < quad.size(); ++i) quad[i] = float(_uvQuad[i]);
  setUVQuad(quad);
}

void ImageDeck::setRect(double xMin, double yMin, double xMax, double yMax) {
  if (!_atlas || !_atlas->trimmed) {
    QuadDeck::setRect(xMin, yMin, xMax, yMax);
    return;
  }
  const AtlasEntry& a = *_atlas;
  // kx and ky are rectangle units per pixel of the untrimmed image; dx and dy are the distance
  // from that image's centre to the centre of the kept part. For x from -100 to 100, a source
  // width of 100 and a kept part 60 wide starting at 10, kx is 2 and dx is (-50 + 10 + 30) * 2 =
  // -20. The rectangle shrinks to -60..60 and moves to -80..40.
  double kx = (xMax - xMin) / a.sourceSize.w;
  double ky = (yMax - yMin) / a.sourceSize.h;
  double dx = (-a.sourceSize.w / 2 + a.offset.x + a.spriteSourceSize.w / 2) * kx;
  double dy = (-a.sourceSize.h / 2 + a.offset.y + a.spriteSourceSize.h / 2) * ky;
  // In a mirrored image the kept part lies as far to the other side of the centre: the example's
  // -20 becomes 20 and the result -40..80.
  if (flipRectOffsetX) dx = -dx;
  // Image y grows downwards, world y upwards: hence the minus on dy.
  QuadDeck::setRect(xMin / a.offset.xScale + dx, yMin / a.offset.yScale - dy, xMax / a.offset.xScale + dx,
                    yMax / a.offset.yScale - dy);
}

// ---- DeckService

// The skeletal runtime takes its textures, touch filter and slot event from the framework through
// hooks; the deck service, which every skeleton's textures come from, installs them.
DeckService::DeckService() : _skeletonPool(Value::table()) { spine::installRuntimeHooks(); }

DeckService::~DeckService() {
  // A default texture is cleared only if initService set one; otherwise the engine's setting is
  // left alone.
  if (_ownsDefaultTexture) platform::gfx::Texture::setDefault(nullptr);
}

// Downloads under way are not interrupted: their pending marks stay, so an address asked for again
// after a restart waits for the running download instead of starting a second one.
void DeckService::initService() {
  // Has to come first, since the default texture below is found through BundleFiles.
  BundleFiles::instance().initService();
  ++_imageMark;
  _textureCache.clear();
  _textureCacheStrong.clear();
  _heldTextures.clear();
  // Without the cancel, the old timer would still fire and empty a hold made after this restart.
  if (_heldTexturesRelease) _heldTexturesRelease->cancel();
  _heldTexturesRelease.reset();
  _atlasTable.clear();
  _atlasMeta.clear();
  _decodedImages.clear();
  _bundlePaths.clear();
  _skeletonData.clear();
  _skeletonPool = Value::table();
  Value name = config()["game"]["default_texture"];
  if (name.isString() && !name.asString().empty()) {
    auto tex = platform::gfx::Texture::fromFile(BundleFiles::instance().pathForBundleFile(name.asString()));
    // When loading fails, whatever default texture was set before stays, and _ownsDefaultTexture
    // keeps its value.
    if (tex->isLoaded()) {
      platform::gfx::Texture::setDefault(tex);
      _ownsDefaultTexture = true;
    } else {
      log->warn("Default texture not found:", name);
    }
  }
}

// The weak cache is asked first. An entry whose texture has died is dropped on the way and the
// search goes on in the strong cache, so a dead weak entry never hides a strong one.
platform::gfx::TexturePtr DeckService::lookup(const std::string& name) {
  auto weak = _textureCache.find(name);
  if (weak != _textureCache.end()) {
    if (auto t = weak->second.lock()) return t;
    _textureCache.erase(weak);
  }
  auto strong = _textureCacheStrong.find(name);
  return strong != _textureCacheStrong.end() ? strong->second : nullptr;
}

// Looks in the one cache asked for and changes nothing; a dead weak entry gives null and stays
// where it is.
platform::gfx::TexturePtr DeckService::cachedTexture(const std::string& name, bool strong) const {
  if (strong) {
    auto it = _textureCacheStrong.find(name);
    return it != _textureCacheStrong.end() ? it->second : nullptr;
  }
  auto it = _textureCache.find(name);
  return it != _textureCache.end() ? it->second.lock() : nullptr;
}

TextureData DeckService::getTextureData(const std::string& path, bool hasPath, bool strongCache, bool noBundle) {
  std::string name = path;
  if (startsWith(name, "http")) {
    // The name is now the path of a file in the cache folder, so the bundle prefix step and the
    // bundle search are both switched off for it.
    name = _fetchNetworkTexture(name);
    noBundle = true;
  }
  if (hasPath && !noBundle) {
    std::string bundle = Config::getBundlePath();
    // A full path and a bundle name must end up as the same key, or one image would be loaded
    // twice and atlas frames would be missed. With the bundle folder "/data/", "/data/ui/a.png"
    // becomes "ui/a.png".
    if (!bundle.empty() && startsWith(name, bundle)) name = name.substr(bundle.size());
  }
  TextureData data;
  auto frame = _atlasTable.find(name);
  if (frame != _atlasTable.end()) {
    data.atlas = frame->second;
    // From here on the name is the atlas image, so all frames of one atlas share a single cached
    // texture.
    name = frame->second->image;
    data.uvAtlas = frame->second->uv;
  }
  platform::gfx::TexturePtr tex = lookup(name);
  // Asks the caches only: for "ui/a.png" a texture already cached as "ui/a.pvr" is used, while a
  // miss still loads under the png name.
  if (!tex && System::instance().getPlatform() == System::PLATFORM::IOS && endsWith(name, "png")) {
    tex = lookup(name.substr(0, name.size() - 3) + "pvr");
  }
  // strongCache counts only on a miss. A texture already held weakly is returned as it is and does
  // not move to the strong cache.
  if (!tex) tex = _cacheTexture(name, strongCache, noBundle);
  data.texture = tex;
  data.filename = name;
  return data;
}

// The reference points into _bundlePaths. Adding names does not disturb it, but a later call that
// empties the map ends it, so copy the string if it must outlast the frame.
const std::string& DeckService::bundlePath(const std::string& name) {
  const auto& files = BundleFiles::instance();
  const std::uint64_t frame = Engine::get().frame();
  const std::size_t folders = BackgroundDownloader::instance().getPaths().size();
  Value configured = config()["game"]["bundle_path"];
  BundleLookup& at = _bundleLookup;
  if (frame != at.frame || folders != at.downloadFolders || configured != at.configuredBundle ||
      files.getBundlePath() != at.bundlePath || files.getResolutionClass() != at.resolutionClass) {
    _bundlePaths.clear();
    at = {frame, folders, std::move(configured), files.getBundlePath(), files.getResolutionClass()};
  }
  // try_emplace tells whether the name is new, so the folder search runs once per name until the
  // map is next emptied.
  auto [it, made] = _bundlePaths.try_emplace(name);
  if (made) it->second = BundleFiles::instance().pathForBundleFile(name);
  return it->second;
}

platform::gfx::TexturePtr DeckService::_cacheTexture(const std::string& name, bool strong, bool noBundle) {
  log->debug([&] { return "Caching texture: " + name; });
  auto tex = std::make_shared<platform::gfx::Texture>();
  tex->setName(name);
  // The entry is made before any pixels are there: fetchFinished finds the texture of a pending
  // download through it, and a missing file is not searched for again while its texture lives.
  if (strong) {
    _textureCacheStrong[name] = tex;
  } else {
    _textureCache[name] = tex;
  }
  tex->setFilter(platform::gfx::Texture::Filter::Linear);
  // A network image still on its way: the texture gets its pixels when the download is in.
  if (_pendingPaths.count(name)) return tex;

  std::string file = noBundle ? name : bundlePath(name);
  auto stamp = platform::files::fileStamp(file);
  // Not found where the bundle lookup pointed, so the name itself is tried as a path. If that has
  // no stamp either, reading is still attempted but the decoded-image cache is left out.
  if (!stamp) {
    file = name;
    stamp = platform::files::fileStamp(file);
  }
  log->debug([&] { return std::string("Loading texture (strong: ") + (strong ? "yes" : "no") + "): " + file; });
  // A strong texture loads straight from its file. The decoded images and the quantising below
  // serve weakly cached textures only, which may be dropped and made again many times.
  if (strong) {
    tex->load(file);
  } else {
    bool loaded = false;
    if (auto decoded = stamp ? _decodedImages.find(file, *stamp) : nullptr) {
      loaded = tex->setPixels(decoded->width, decoded->height, decoded->pixels);
    } else if (auto bytes = platform::files::readText(file); !bytes) {
      log->warn("Texture file not found:", file);
    } else if (tex->loadFromMemory(bytes->data(), bytes->size(), name)) {
      loaded = true;
      // Kept as decoded, before any quantisation of this texture's own copy.
      if (stamp) {
        auto image = std::make_shared<DecodedImage>(DecodedImage{tex->width(), tex->height(), tex->pendingPixels()});
        // The cost is counted as four bytes per pixel, multiplied as size_t so that large sizes do
        // not overflow an int. A 256 by 128 image costs 131072 bytes, and 384 of those fill
        // DECODED_IMAGE_BUDGET.
        _decodedImages.put(file, *stamp, std::move(image), std::size_t(tex->width()) * std::size_t(tex->height()) * 4);
      }
    }
    if (loaded) {
      auto meta = _atlasMeta.find(name);
      // Only atlas images have a meta record; one that names no format counts as RGBA8888 and
      // keeps its full depth.
      if (meta != _atlasMeta.end() && meta->second["format"].asString("RGBA8888") != "RGBA8888") tex->quantize();
    }
  }
  tex->setName(name);
  return tex;
}

std::pair<ImageDeckPtr, TextureData> DeckService::deckForImage(const std::string& path, bool wrap, bool hasPath,
                                                               bool strongCache) {
  TextureData data = getTextureData(path, hasPath, strongCache);
  auto deck = std::make_shared<ImageDeck>();
  // The wrap mode belongs to the shared texture, not to the deck: the latest call decides it for
  // every deck using that texture, other frames of the same atlas included.
  if (data.texture) data.texture->setWrap(wrap);
  deck->setTexture(data.texture);
  deck->_atlas = data.atlas;
  deck->_uvAtlas = data.uvAtlas;
  deck->_rotated = data.atlas && data.atlas->rotated;
  if (data.atlas) {
    // The scale is read from the atlas file and may be zero or negative there; 1 then stands in,
    // which avoids a division by zero. A 200 by 100 source at scale 2 gives a realSize of 100 by
    // 50.
    double scale = data.atlas->scale > 0 ? data.atlas->scale : 1;
    deck->realSize = {data.atlas->sourceSize.w / scale, data.atlas->sourceSize.h / scale};
  } else if (data.texture) {
    deck->realSize = data.texture->size();
  }
  // Must follow the atlas fields above, because ImageDeck::setUVRect reads them to map the
  // rectangle into the frame.
  deck->setUVRect(0, 1, 1, 0);
  return {deck, data};
}

std::shared_ptr<platform::gfx::QuadDeck> DeckService::deckForMultiImage(const std::vector<std::string>& paths, bool wrap) {
  std::vector<platform::gfx::TexturePtr> textures;
  textures.reserve(paths.size());
  for (const auto& p : paths) {
    // Only the texture is kept: the name of an atlas frame gives the whole atlas image here, not
    // the frame's part of it.
    auto tex = getTextureData(p).texture;
    if (tex) tex->setWrap(wrap);
    textures.push_back(tex);
  }
  auto deck = std::make_shared<platform::gfx::QuadDeck>();
  deck->setTextures(std::move(textures));
  deck->setUVRect(0, 1, 1, 0);
  return deck;
}

bool DeckService::loadAtlasMetadata(const std::string& file, bool cacheTexture) {
  // Raised before anything can fail, so even an unreadable atlas changes the mark.
  ++_imageMark;
  std::string path = BundleFiles::instance().pathForBundleFile(file);
  log->debug("Scanning Atlas File at", file, path);
  Value json = FileHandler::instance().readJsonFile(path, FileHandler::PATH_TYPE::Absolute);
  if (!json.isTable()) {
    log->error("Failed: no JSON data for", file);
    return false;
  }
  Value frames = json["frames"];
  Value meta = json["meta"];
  if (!frames.isTable() || !meta.isTable()) {
    log->error("Failed: no frames or meta for", file);
    return false;
  }
  std::string image = meta["image"].asString("");
  auto atlasW = positive(meta["size"]["w"]);
  auto atlasH = positive(meta["size"]["h"]);
  if (image.empty() || !atlasW || !atlasH) {
    log->error("Failed: no image or size in the meta of", file);
    return false;
  }
  _atlasMeta[image] = meta;
  std::string folder;
  // The slash stays with the folder. An image without one leaves the folder empty, and its frames
  // are registered under their bare names.
  if (auto slash = image.find_last_of('/'); slash != std::string::npos) folder = image.substr(0, slash + 1);
  double scale = number(meta["scale"], 1);

  frames.tablePtr()->forEach([&](const Value& key, const Value& rec) {
    if (!key.isString() || !rec.isTable()) return;
    Value region = rec["frame"];
    auto w = positive(region["w"]);
    auto h = positive(region["h"]);
    if (!w || !h) {
      log->warn("Skipping frame without a region:", key, "in", file);
      return;
    }
    auto e = std::make_shared<AtlasEntry>();
    e->image = image;
    e->rotated = rec["rotated"].truthy();
    e->trimmed = rec["trimmed"].truthy();
    double x = number(region["x"], 0), y = number(region["y"], 0);
    double rw = *w, rh = *h;
    if (e->rotated) std::swap(rw, rh);  // stored turned: the region is h wide and w high
    // An upright 60 by 20 frame stored turned covers 20 by 60. At (40, 10) in a 200 by 100 atlas
    // its uv is {0.2, 0.1, 0.3, 0.7}; the sizes below still use the upright w and h.
    e->uv = {x / *atlasW, y / *atlasH, x / *atlasW + rw / *atlasW, y / *atlasH + rh / *atlasH};
    Value sprite = rec["spriteSourceSize"];
    Value source = rec["sourceSize"];
    // Each missing size falls back on the one before it: the kept part on the region, the
    // untrimmed image on the kept part. All of them are therefore above zero, and the divisions
    // for the offset scales are sound.
    e->spriteSourceSize = {positive(sprite["w"]).value_or(*w), positive(sprite["h"]).value_or(*h)};
    e->sourceSize = {positive(source["w"]).value_or(e->spriteSourceSize.w),
                     positive(source["h"]).value_or(e->spriteSourceSize.h)};
    e->offset = {number(sprite["x"], 0), number(sprite["y"], 0), e->sourceSize.w / e->spriteSourceSize.w,
                 e->sourceSize.h / e->spriteSourceSize.h};
    e->atlasSize = {*atlasW, *atlasH};
    e->scale = scale;
    // A frame read again replaces the table's entry, while decks made earlier keep the entry they
    // hold. Frames no longer in the file stay registered until initService.
    _atlasTable[folder + key.asString()] = std::move(e);
  });
  log->info("Scanned atlas at", file);

  if (_nativeAtlasLoader) _nativeAtlasLoader(path, cacheTexture);

  if (cacheTexture) {
    auto weak = _textureCache.find(image);
    platform::gfx::TexturePtr inWeak = weak != _textureCache.end() ? weak->second.lock() : nullptr;
    if (_textureCacheStrong.count(image)) {
      // Already held for good.
    } else if (inWeak) {
      log->info("Moving", image, "to strong cache");
      _textureCache.erase(weak);
      // The same texture object moves over, so decks already using it stay in step with new ones
      // and nothing is loaded again.
      _textureCacheStrong[image] = inWeak;
      if (platform::gfx::Window::contextAlive()) inWeak->glId();
    } else {
      _cacheTexture(image, true, false);
    }
  }
  return true;
}

void DeckService::loadAtlasMetadataFromConfig(const Value& list) {
  if (auto t = list.tablePtr()) {
    for (const auto& rec : t->arrayPart()) {
      // A cache flag of false makes a complete record; only an absent one does not. The test is
      // repeated after the assertion so that an incomplete record is skipped if the program runs
      // on.
      bool complete = rec["atlas"].isString() && !rec["cache"].isNil();
      KEL_ASSERT(complete, "Atlas records need both atlas and cache");
      if (!complete) continue;
      loadAtlasMetadata(rec["atlas"].asString(), rec["cache"].truthy());
    }
  }
  collectGarbage();
}

AtlasEntryPtr DeckService::_getAtlasTextureMetadata(const std::string& key) const {
  auto it = _atlasTable.find(key);
  return it != _atlasTable.end() ? it->second : nullptr;
}

Value DeckService::_getAtlasMeta(const std::string& image) const {
  auto it = _atlasMeta.find(image);
  return it != _atlasMeta.end() ? it->second : Value();
}

void DeckService::loadTexturesFromConfig(const Value& names, bool strong) {
  if (auto t = names.tablePtr()) {
    for (const auto& n : t->arrayPart()) {
      // With strong false nobody keeps the returned texture, so unless it is held elsewhere it
      // dies at once. What remains is its decoded pixels, which spare the next load the reading
      // and decoding.
      if (n.isString()) getTextureData(n.asString(), false, strong);
    }
  }
}

void DeckService::updateAtlases(const Value& files) {
  auto t = files.tablePtr();
  if (!t) return;
  std::vector<std::string> suffixes;
  if (auto classes = config()["game"]["resolution_suffix"].tablePtr()) {
    classes->forEach([&](const Value&, const Value& c) {
      std::string s = c["suffix"].asString("");
      // An empty suffix would match the end of every stem, and then no atlas at all would be read.
      if (!s.empty()) suffixes.push_back(s);
    });
  }
  for (const auto& f : t->arrayPart()) {
    if (!f.isString() || !endsWith(f.asString(), ".atlas")) continue;
    std::string stem = f.asString().substr(0, f.asString().size() - 6);
    bool variant = std::any_of(suffixes.begin(), suffixes.end(), [&](const std::string& s) { return endsWith(stem, s); });
    if (!variant) loadAtlasMetadata(f.asString(), false);
  }
}

// Decks that hold the texture keep it; the next request for the name makes a new one. Decoded
// pixels are not dropped here, so a weak load of an unchanged file can still use them.
void DeckService::removeTextureFromCache(const std::string& name) {
  ++_imageMark;
  _textureCache.erase(name);
  _textureCacheStrong.erase(name);
}

void DeckService::removeFromCache(const std::string& name, bool strong) {
  ++_imageMark;
  if (strong) {
    _textureCacheStrong.erase(name);
  } else {
    _textureCache.erase(name);
  }
}

void DeckService::releaseTextures() {
  // The timer holds the service weakly, so a pending call neither keeps it alive nor touches it
  // after its end. shared_from_this requires the service to be owned by a shared_ptr.
  std::weak_ptr<DeckService> self = std::static_pointer_cast<DeckService>(shared_from_this());
  _::performAfterDelay(0.1, [self] {
    if (auto s = self.lock()) s->collectGarbage();
  });
}

void DeckService::collectGarbage() {
  // Frees map entries, not textures: these are already gone. The image mark can stay, as lookup
  // treats a dead entry like an absent one.
  std::erase_if(_textureCache, [](const auto& entry) { return entry.second.expired(); });
}

void DeckService::holdLiveTextures(double seconds) {
  std::vector<platform::gfx::TexturePtr> held;
  held.reserve(_textureCache.size());
  for (const auto& [name, weak] : _textureCache) {
    if (auto texture = weak.lock()) held.push_back(std::move(texture));
  }
  // The previous hold goes only now: what both hold stays alive throughout.
  _heldTextures = std::move(held);
  // The earlier timer would otherwise end the new hold too soon: after holds of 10 s made at 0 s
  // and at 8 s, it would let go at 10 s instead of 18 s.
  if (_heldTexturesRelease) _heldTexturesRelease->cancel();
  std::weak_ptr<DeckService> self = std::static_pointer_cast<DeckService>(shared_from_this());
  _heldTexturesRelease = _::performAfterDelay(seconds, [self] {
    if (auto s = self.lock()) {
      s->_heldTextures.clear();
      s->_heldTexturesRelease.reset();
    }
  });
}

// ---- network images

std::string DeckService::networkCacheName(const std::string& address) { return platform::md5Hex(address) + ".jpg"; }

void DeckService::setFetcher(Fetcher fetcher) { _fetcher = std::move(fetcher); }

void DeckService::startFetch(const std::string& address, FetchDone done) {
  if (_fetcher) {
    _fetcher(address, std::move(done));
    return;
  }
  platform::http::Request request;
  request.url = address;
  request.userAgent = USER_AGENT;
  request.timeoutSeconds = FETCH_TIMEOUT;
  auto job = platform::http::AsyncGet::start(std::move(request));
  // The answer is taken on the game thread, by a task that looks once per frame.
  Engine::startTask(
      [job, done = std::move(done)] {
        // The task sleeps here between looks, and its captures keep the job and the callback alive
        // until the answer is handed over.
        Scheduler::waitUntil([&] { return job->done(); });
        done(job->result());
      },
      "network image");
}

std::string DeckService::_fetchNetworkTexture(const std::string& address) {
  std::string cacheName = networkCacheName(address);
  auto& files = FileHandler::instance();
  std::string path = files.getFullPath(cacheName, FileHandler::PATH_TYPE::Cache).value_or(cacheName);
  // The path is the same whether the picture is stored or still on its way; _cacheTexture tells
  // the two apart by _pendingPaths.
  if (files.fileExists(cacheName, FileHandler::PATH_TYPE::Cache) || _pendingFetches.count(address)) return path;
  log->debug("Fetching network image", address);
  // Both marks are set before the download starts, because fetchFinished removes them: set
  // afterwards, they would outlive an answer that came at once. The address stops a second
  // download, the path tells _cacheTexture not to look for the file yet.
  _pendingFetches.insert(address);
  _pendingPaths.insert(path);
  std::weak_ptr<DeckService> self = std::static_pointer_cast<DeckService>(shared_from_this());
  startFetch(address, [self, address, path](const platform::http::Response& response) {
    if (auto s = self.lock()) s->fetchFinished(address, path, response);
  });
  return path;
}

void DeckService::fetchFinished(const std::string& address, const std::string& cachePath,
                                const platform::http::Response& response) {
  // The marks go first, whatever the outcome, so that after a failure the next request for the
  // address can start a new download.
  _pendingFetches.erase(address);
  _pendingPaths.erase(cachePath);
  if (!response.ok()) {
    if (response.transferred) {
      log->warn("Network image refused with status", double(response.status), address);
    } else {
      log->warn("Network image failed:", response.error, address);
    }
    return;
  }
  // Only a picture is kept: an error page with a 2xx status must not become the image for good.
  auto decoded = std::make_shared<platform::gfx::Texture>();
  // A throwaway texture serves as the test, so a body that does not decode leaves both the cache
  // file and the shared texture untouched.
  if (!decoded->loadFromMemory(response.body.data(), response.body.size(), cachePath)) {
    log->warn("Network image is not a picture:", address);
    return;
  }
  // A failed write is only logged. The waiting texture still gets its pixels, but with no file
  // stored the next request downloads the picture again.
  if (!FileHandler::instance().writeFile(networkCacheName(address), response.body, FileHandler::PATH_TYPE::Cache)) {
    log->warn("Could not store network image", cachePath);
  }
  // Decks made while the download ran hold the cached texture: give it the pixels.
  if (auto tex = lookup(cachePath)) tex->loadFromMemory(response.body.data(), response.body.size(), cachePath);
}

}  // namespace kelmora
