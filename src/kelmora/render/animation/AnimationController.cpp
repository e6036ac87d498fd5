/*
 * Plays frame animations made of one or more named parts, each drawn by its own prop under one
 * shared prop. initialize() builds the part props with their colours and shaders and then loads
 * the animations; set() or setToClosestDirection() picks one, and update() advances the time and
 * shows the frames that changed. Frames are copied into a deck owned by the part, so one part can
 * carry its own texture pair and rectangle. The part's record of its last shown frame saves
 * needless work and is cleared whenever a redraw must be forced. destroy() takes the props off
 * their layers and ends playback for good.
 */
#include "kelmora/render/animation/AnimationController.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/localization/TextTemplates.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/render/shaders/Shaders.h"
#include "platform/core/Random.h"

namespace kelmora {

namespace {

LoggerHandle log("kelmora.animation.AnimationController");

std::string lower(std::string s) {
  // The parameter is an unsigned char because std::tolower is undefined for negative values, which
  // a plain char can hold for bytes above 127.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// Positions count from 1. A missing, non-numeric, infinite or NaN entry gives the fallback, so bad
// data does not reach the geometry.
double component(const Value& list, int i, double fallback) {
  Value v = list[i];
  return v.isNumber() && std::isfinite(v.asNumber()) ? v.asNumber() : fallback;
}

// {x, y} of a prop field, when it is one.
std::optional<platform::gfx::Vec2> pointField(const Value& v) {
  // Any table counts as a point, with missing coordinates read as 0: {3} gives 3, 0 and an empty
  // table gives 0, 0. The callers' own defaults apply only when the field is no table at all.
  if (!v.isTable()) return std::nullopt;
  return platform::gfx::Vec2{component(v, 1, 0), component(v, 2, 0)};
}

std::optional<platform::gfx::Color> colorOf(const Value& v) {
  if (v.isString()) return platform::gfx::Color::fromHex(v.asString());
  if (!v.isTable()) return std::nullopt;
  // Channels that are left out count as 1, so {0.5} is 0.5, 1, 1, 1 and stays opaque.
  return platform::gfx::Color{static_cast<float>(component(v, 1, 1)), static_cast<float>(component(v, 2, 1)),
                    static_cast<float>(component(v, 3, 1)), static_cast<float>(component(v, 4, 1))};
}

}  // namespace

// Destruction alone does not run destroy(), which is what takes the props off their layers and
// releases the references in their fields.
AnimationController::~AnimationController() = default;

AnimationControllerPtr AnimationController::create(const Value& cfg, const platform::gfx::PropPtr& prop, const Value& parts,
                                                   const Value& partColors, const Value& partShader) {
  // The object must be owned by a shared pointer from the start, because set-up is followed by
  // calls that use weak_from_this() to keep the controller alive during callbacks.
  auto c = std::make_shared<AnimationController>();
  c->initialize(cfg, prop, parts, partColors, partShader);
  return c;
}

void AnimationController::initialize(const Value& cfg, const platform::gfx::PropPtr& prop, const Value& parts,
                                     const Value& partColors, const Value& partShader) {
  _prop = prop ? prop : std::make_shared<platform::gfx::Prop>();
  _transformProp = std::make_shared<platform::gfx::Prop>();
  // The chain runs from the transform prop to the main prop and on to the part props, so a
  // location set on the main prop moves the parts together.
  _prop->setParent(_transformProp);
  _layer = _prop->getLayer();
  // A prop that is not on a layer itself may name one in its fields. Without either, the part
  // props are still made but are not inserted anywhere.
  if (!_layer) _layer = _prop->fields()["layer"].as<platform::gfx::Layer>();
  if (!_layer) log->warn("Frame animation prop without a layer:", cfg["frame_animation"]);

  _parts = AnimationService::partNames(parts);
  if (_parts.empty()) _parts.push_back(AnimationData::DEFAULT_PART);
  _partProps.clear();
  _partProps.reserve(_parts.size());
  for (std::size_t i = 0; i < _parts.size(); ++i) {
    // The number from 1 serves as index into the colour and shader lists and as depth. With a main
    // priority of 10, the first two parts get 11 and 12, so later parts rank above earlier ones.
    int k = static_cast<int>(i) + 1;
    Part part;
    part.name = _parts[i];
    part.depth = k;
    part.prop = std::make_shared<platform::gfx::Prop>();
    part.prop->setParent(_prop);
    part.prop->setPriority(_prop->getPriority() + k);
    part.drawDeck = std::make_shared<ImageDeck>();
    part.prop->fields().set("_animationDepth", k);
    applyShader(part, partColors[k], partShader[k], cfg);
    if (_layer) _layer->insertProp(part.prop);
    _partProps.push_back(std::move(part));
  }
  // Loading comes last because load() prepares the animations for the names in _parts.
  load(cfg["frame_animation"].asString(""));
}

void AnimationController::applyShader(Part& part, const Value& colorValue, const Value& shaderValue,
                                      const Value& cfg) {
  platform::gfx::Color color = colorOf(colorValue).value_or(FALLBACK_COLORS);
  std::string shader = shaderValue.isString() ? lower(shaderValue.asString()) : std::string();
  if (shader == "hsv") {
    part.prop->setShader(HSVShader::instance().getShader());
    // The hsv shader takes its parameters through the prop's colour, so the converted values are
    // set in place of the plain tint, and the return keeps that from overwriting them.
    auto c = HSVShader::convertColor(color.r, color.g, color.b, color.a);
    part.prop->setColor(c[0], c[1], c[2], c[3]);
    return;
  }
  part.prop->setColor(color);
  if (shader != "lightness" && shader != "saturation") return;

  Value type = config().path("misc.customizations.types")[shader];
  // Without usable settings the part keeps its tint but gets neither colour map nor shader, so it
  // is still drawn.
  if (!type["path"].isString() || !type["filename"].isString()) {
    log->warn("No colour map settings for the part shader", shader);
    return;
  }
  // The fifth entry of the colour list picks the map file: {1, 1, 1, 1, 30} fills the template
  // with the value 30, and a list of four gives 0.
  Value values = Value::record({{"value", component(colorValue, 5, 0)}});
  std::string file = type["path"].asString() + fillTemplate(type["filename"].asString(), values);
  part.colorMap = DeckService::instance().deckForImage(file, false, false, cfg["strong_shader_cache"].asBool(false))
                      .first->texture();
  part.prop->setShader(shader == "lightness" ? LightnessShader::instance().getShader()
                                             : SaturationShader::instance().getShader());
}

void AnimationController::load(const std::string& file) {
  auto& service = AnimationService::instance();
  service.load(file);
  _animations = service.getNamedAnimations(file);
  // Each animation is prepared for each part of this controller up front, before update() asks for
  // frames by part name.
  for (auto& [name, directions] : *_animations) {
    for (auto& [direction, animation] : directions) {
      for (const auto& part : _parts) animation->preparePart(part);
    }
  }
}

void AnimationController::set(const std::string& animation, double direction) {
  if (_destroyed) return;
  _lastAnimation = animation;
  AnimationDataPtr next;
  if (_animations) {
    auto n = _animations->find(animation);
    if (n == _animations->end()) {
      log->warn("No frame animation named", animation);
    } else {
      // The direction must match a key exactly. For a free angle, setToClosestDirection() finds
      // the key first.
      auto d = n->second.find(direction);
      if (d != n->second.end()) next = d->second;
    }
  }
  if (next && !next->playable()) {
    log->warn("Frame animation without frames or frame length:", animation, direction);
    next = nullptr;
  }
  // Asking for the animation that is already playing changes nothing, so callers may repeat the
  // call without restarting it.
  if (next == _current) return;
  _elapsedTime = 0;
  _current = next;
  // The parts must forget their last frame, or a new animation that starts on the same frame would
  // be skipped and its own offsets would not be applied.
  forgetShown();
  update(0);
}

void AnimationController::setToClosestDirection(const std::string& animation, double angle) {
  if (_destroyed || !std::isfinite(angle)) return;
  // Brings a negative angle into the positive range: -90 becomes 270. For -360 the result is 360,
  // which the second fmod below turns into 0.
  if (angle < 0) angle = std::fmod(angle, 360.0) + 360.0;
  // A repeated request ends here without a search. The name is compared too, and since stop()
  // clears it, the same request after a stop goes through again.
  if (_lastAngle && *_lastAngle == angle && _lastAnimation == animation) return;
  angle = std::fmod(angle, 360.0);
  std::optional<double> best;
  double bestDiff = 0;
  if (_animations) {
    auto n = _animations->find(animation);
    if (n != _animations->end()) {
      for (const auto& [direction, data] : n->second) {
        double diff = std::fmod(std::fabs(direction - angle), 360.0);
        // Takes the shorter way round the circle: direction 350 and angle 10 differ by 340, which
        // becomes 20. On a tie the direction met first wins, because the comparison is strict.
        if (diff > 180) diff = 360 - diff;
        if (!best || diff < bestDiff) {
          best = direction;
          bestDiff = diff;
        }
      }
    }
  }
  if (best) {
    // Keep the controller alive through the owner's reaction.
    auto self = weak_from_this().lock();
    set(animation, *best);
    if (auto owner = std::dynamic_pointer_cast<AnimationOwner>(_object.lock())) owner->_onSetAnimation(animation, *best);
  }
  // The owner may have dropped its reference during the call above; self keeps this write valid.
  // The angle is stored in its reduced form.
  _lastAngle = angle;
}

void AnimationController::update(double delta) {
  if (!_current || _destroyed) return;
  _elapsedTime += delta;
  if (_onFinishCallback && _elapsedTime >= _current->length) {
    // The callback may release the last outside reference to this controller, and members are
    // still read after it returns.
    auto self = weak_from_this().lock();
    // Taken out first when it runs once, so that a callback it sets itself survives.
    FinishCallback callback = _onFinishCallback;
    if (_clearOnCallback) _onFinishCallback = nullptr;
    // The call goes through the local copy, so the function stays alive even if it calls destroy()
    // or installs another callback while running.
    callback(*this);
    // The callback may have called stop() or destroy(), and then there is no length left to
    // subtract.
    if (!_current) return;
    _elapsedTime -= _current->length;
  }
  if (_playOnce && _elapsedTime >= _current->length) {
    stop();
    return;
  }
  showFrames();
}

void AnimationController::showFrames() {
  if (!_current) return;
  for (auto& part : _partProps) {
    ImageDeckPtr frame = _current->getFrame(_elapsedTime, part.name);
    // A part without a frame at this time keeps what it showed before, and an unchanged frame
    // costs no work.
    if (frame && frame != part.shown) showFrame(part, frame);
  }
}

void AnimationController::showFrame(Part& part, const ImageDeckPtr& frame) {
  part.shown = frame;
  ImageDeck& d = *part.drawDeck;
  // Take over the frame's placement: its atlas mapping, size and flip mark, and its texture.
  d._atlas = frame->_atlas;
  d._uvAtlas = frame->_uvAtlas;
  d._rotated = frame->_rotated;
  d.realSize = frame->realSize;
  d.flipRectOffsetX = frame->flipRectOffsetX;
  if (part.colorMap) {
    // The frame's own texture goes first and the colour map second. The other textures of the
    // frame are left out for such a part.
    d.setTextures({frame->texture(1), part.colorMap});
  } else {
    d.setTextures(frame->textures());
  }
  const auto& uv = frame->getUVRect();
  d.setUVRect(uv[0], uv[1], uv[2], uv[3]);

  Value fields = _prop->fields();
  platform::gfx::Vec2 size = pointField(fields["size"]).value_or(platform::gfx::Vec2{0, 0});
  // The rectangle is centred on the origin: a size of 64 by 32 gives -32, -16, 32, 16. Size and
  // offsets are read from the fields only here, so a change to them shows with the next new frame
  // or after reset().
  d.setRect(-size.x / 2, -size.y / 2, size.x / 2, size.y / 2);

  std::optional<platform::gfx::Vec2> extra = _current->extraOffset ? pointField(fields["extra_offset"]) : std::nullopt;
  // The extra offset replaces the normal one and is not added to it. The animation's own offset is
  // added to whichever was chosen.
  platform::gfx::Vec2 at = extra.value_or(pointField(fields["offset"]).value_or(platform::gfx::Vec2{0, 0}));
  at.x += _current->offset[0];
  at.y += _current->offset[1];
  // The two flips are independent and cancel each other: an x of 5 becomes -5 with one of them and
  // 5 again with both.
  if (frame->flipRectOffsetX) at.x = -at.x;
  if (_current->flipOffsetX) at.x = -at.x;
  _prop->setLoc(at.x, at.y);

  // The deck is reused from frame to frame, so it needs attaching only the first time and again
  // after stop() has detached it.
  if (part.prop->getDeck() != part.drawDeck) part.prop->setDeck(part.drawDeck);
}

void AnimationController::forgetShown() {
  for (auto& part : _partProps) part.shown = nullptr;
}

// Restarts the current animation without going through update(), so the finish callback cannot
// fire from here.
void AnimationController::reset() {
  _elapsedTime = 0;
  forgetShown();
  showFrames();
}

void AnimationController::randomize() {
  if (!_current || !_current->playable()) return;
  auto r = Random::looks().nextInt(1, _current->frames);
  // The start time is a whole number of frames: with a frame length of 0.1, drawing 2 starts at
  // 0.2. The update by 0 then shows that frame without moving time on.
  _elapsedTime = static_cast<double>(r) * _current->frameLength;
  update(0);
}

// Detaches the decks so that nothing of the last frame remains on screen. With no current
// animation, update() does nothing until set() picks one; the finish callback stays installed.
void AnimationController::stop() {
  _elapsedTime = 0;
  forgetShown();
  for (auto& part : _partProps) part.prop->setDeck(nullptr);
  _current = nullptr;
  _lastAnimation.clear();
}

void AnimationController::setOnFinishCallback(FinishCallback func, bool clearOnCallback) {
  _onFinishCallback = std::move(func);
  _clearOnCallback = clearOnCallback;
}

void AnimationController::setPriority(double p) {
  // Adds each part's depth again, so the order among the parts survives: 20 gives 21 and 22. The
  // main prop's own priority is not changed.
  for (auto& part : _partProps) part.prop->setPriority(p + part.depth);
}

void AnimationController::setColor(const platform::gfx::Color& color) {
  // Tints the main prop only; the colours that applyShader() gave the parts are left as they are.
  if (_prop) _prop->setColor(color);
}

void AnimationController::setColor(const Value& color) {
  // A value that is neither a string nor a table is ignored, and the present colour stays.
  if (auto c = colorOf(color)) setColor(*c);
}

void AnimationController::setVisible(bool visible) {
  if (_prop) _prop->setVisible(visible);
  for (auto& part : _partProps) part.prop->setVisible(visible);
}

void AnimationController::destroy() {
  if (_destroyed) return;
  // Set before the teardown, so that set() and update() return at once if something calls them
  // from here on.
  _destroyed = true;
  for (auto& part : _partProps) {
    // Each prop is asked for the layer it is on now, which need not be the one noted at set-up.
    if (auto layer = part.prop->getLayer()) layer->removeProp(part.prop);
  }
  if (_prop) {
    if (auto layer = _prop->getLayer()) layer->removeProp(_prop);
  }
  // The frame animation's props name their controller in their fields: let go of it there, or
  // prop and controller keep each other alive after their owner is gone.
  for (const auto& p : {_prop, _transformProp}) {
    // Clears the field only if it names this controller, so a prop that has since been given to
    // another one keeps that link.
    if (p && p->fields()["animationController"].as<AnimationController>().get() == this) {
      p->fields().set("animationController", Value());
    }
  }
  _partProps.clear();
  _current = nullptr;
  _onFinishCallback = nullptr;
  _transformProp = nullptr;
  _layer = nullptr;
}

// The pointer leads into the part list, so it must not be kept beyond a call to initialize() or
// destroy(), which empty that list.
AnimationController::Part* AnimationController::findPart(const std::string& name) {
  for (auto& part : _partProps) {
    if (part.name == name) return &part;
  }
  return nullptr;
}

const AnimationController::Part* AnimationController::findPart(const std::string& name) const {
  for (const auto& part : _partProps) {
    if (part.name == name) return &part;
  }
  return nullptr;
}

platform::gfx::PropPtr AnimationController::getPartProp(const std::string& part) const {
  const Part* p = findPart(part);
  return p ? p->prop : nullptr;
}

// Gives the frame as the animation supplied it, not the part's own deck. It is null for an unknown
// part, before the first frame and after stop().
ImageDeckPtr AnimationController::getShownFrame(const std::string& part) const {
  const Part* p = findPart(part);
  return p ? p->shown : nullptr;
}

// The same deck object serves for the part's whole life and is rewritten in place, so a caller
// that holds it sees later frames as well.
ImageDeckPtr AnimationController::getPartDeck(const std::string& part) const {
  const Part* p = findPart(part);
  return p ? p->drawDeck : nullptr;
}

}  // namespace kelmora
