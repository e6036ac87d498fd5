#include "kelmora/render/particles/ParticlePlugin.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>

#include "kelmora/foundation/log/Logging.h"
#include "platform/core/Random.h"
#include "platform/os/Files.h"

namespace kelmora::particles {

namespace {

LoggerHandle log("kelmora.particles.ParticlePlugin");

// OpenGL blend factors the files use.
constexpr int GL_ONE = 1;
constexpr int GL_DST_COLOR = 0x0306;

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

double number(const char* text) {
  if (!text) return 0;
  char* end = nullptr;
  double v = std::strtod(text, &end);
  return (end == text || !std::isfinite(v)) ? 0 : v;
}

// Keys in lower case: vectors as name + "x"/"y", colours as name + "red"/"green"/"blue"/"alpha".
using Values = std::map<std::string, double>;

void readPex(const pugi::xml_node& root, Values& values, std::string& texture) {
  for (auto node : root.children()) {
    if (node.type() != pugi::node_element) continue;
    std::string name = lower(node.name());
    if (name == "texture") {
      texture = node.attribute("name").as_string();
      continue;
    }
    for (auto attr : node.attributes()) {
      std::string a = lower(attr.name());
      if (a == "value") values[name] = number(attr.value());
      else if (a == "x" || a == "y" || a == "red" || a == "green" || a == "blue" || a == "alpha")
        values[name + a] = number(attr.value());
    }
  }
}

void readPlist(const pugi::xml_node& dict, Values& values, std::string& texture) {
  std::string key;
  for (auto node : dict.children()) {
    if (node.type() != pugi::node_element) continue;
    std::string tag = node.name();
    if (tag == "key") {
      key = lower(node.child_value());
      continue;
    }
    if (key.empty()) continue;
    if (tag == "real" || tag == "integer") values[key] = number(node.child_value());
    else if (tag == "true") values[key] = 1;
    else if (tag == "false") values[key] = 0;
    else if (tag == "string" && key == "texturefilename") texture = node.child_value();
    key.clear();
  }
}

double vary(double base, double variance) { return base + variance * Random::looks().nextReal(-1, 1); }

float clamp01(double v) { return static_cast<float>(std::clamp(v, 0.0, 1.0)); }

}  // namespace

ParticlePluginPtr ParticlePlugin::load(const std::string& path, double scale) {
  auto text = platform::files::readText(path);
  std::string folder;
  auto slash = path.find_last_of('/');
  if (slash != std::string::npos) folder = path.substr(0, slash + 1);
  if (!text) {
    log->error("Couldn't read particle file:", path);
    return std::make_shared<ParticlePlugin>();
  }
  auto plugin = parse(*text, folder, scale);
  if (!plugin->valid()) log->error("Couldn't parse particle file:", path);
  return plugin;
}

ParticlePluginPtr ParticlePlugin::parse(const std::string& text, const std::string& folder, double scale) {
  auto p = std::make_shared<ParticlePlugin>();
  pugi::xml_document doc;
  if (!doc.load_buffer(text.data(), text.size())) return p;
  Values v;
  std::string texture;
  if (auto root = doc.child("particleEmitterConfig")) {
    readPex(root, v, texture);
  } else if (auto dict = doc.child("plist").child("dict")) {
    readPlist(dict, v, texture);
  } else {
    return p;
  }
  auto get = [&](const char* key, double fallback = 0) {
    auto it = v.find(key);
    return it == v.end() ? fallback : it->second;
  };
  auto color = [&](const std::string& key, platform::gfx::Color fallback) {
    return platform::gfx::Color{static_cast<float>(get((key + "red").c_str(), fallback.r)),
                      static_cast<float>(get((key + "green").c_str(), fallback.g)),
                      static_cast<float>(get((key + "blue").c_str(), fallback.b)),
                      static_cast<float>(get((key + "alpha").c_str(), fallback.a))};
  };
  p->mode = get("emittertype") == 1 ? Mode::Radial : Mode::Gravity;
  p->maxParticles = std::clamp(static_cast<int>(get("maxparticles")), 0, 100000);
  p->lifespan = std::max(0.0, get("particlelifespan"));
  p->lifespanVariance = std::max(0.0, get("particlelifespanvariance"));
  p->angle = get("angle");
  p->angleVariance = get("anglevariance");
  p->speed = get("speed") * scale;
  p->speedVariance = get("speedvariance") * scale;
  p->sourceVariance = {std::abs(get("sourcepositionvariancex")) * scale,
                       std::abs(get("sourcepositionvariancey")) * scale};
  p->gravity = {get("gravityx") * scale, get("gravityy") * scale};
  p->radialAccel = get("radialacceleration") * scale;
  p->radialAccelVariance = get("radialaccelvariance") * scale;
  p->tangentialAccel = get("tangentialacceleration") * scale;
  p->tangentialAccelVariance = get("tangentialaccelvariance") * scale;
  p->startColor = color("startcolor", {1, 1, 1, 1});
  p->startColorVariance = color("startcolorvariance", {0, 0, 0, 0});
  p->finishColor = color("finishcolor", {1, 1, 1, 0});
  p->finishColorVariance = color("finishcolorvariance", {0, 0, 0, 0});
  p->startSize = get("startparticlesize") * scale;
  p->startSizeVariance = get("startparticlesizevariance") * scale;
  double finish = get("finishparticlesize", -1);
  p->finishSize = finish < 0 ? -1 : finish * scale;
  p->finishSizeVariance = get("finishparticlesizevariance") * scale;
  p->rotationStart = get("rotationstart");
  p->rotationStartVariance = get("rotationstartvariance");
  p->rotationEnd = get("rotationend");
  p->rotationEndVariance = get("rotationendvariance");
  p->maxRadius = get("maxradius") * scale;
  p->maxRadiusVariance = get("maxradiusvariance") * scale;
  p->minRadius = get("minradius") * scale;
  p->minRadiusVariance = get("minradiusvariance") * scale;
  p->rotatePerSecond = get("rotatepersecond");
  p->rotatePerSecondVariance = get("rotatepersecondvariance");
  p->duration = get("duration", -1);
  p->blendSource = static_cast<int>(get("blendfuncsource", 1));
  p->blendDestination = static_cast<int>(get("blendfuncdestination", 771));
  // Textures are premultiplied on load, so the usual "source alpha, one minus source alpha"
  // pair is the normal mode; a destination of one adds, a destination-colour source multiplies.
  if (p->blendDestination == GL_ONE) p->blend = platform::gfx::BlendMode::Add;
  else if (p->blendSource == GL_DST_COLOR) p->blend = platform::gfx::BlendMode::Multiply;
  else p->blend = platform::gfx::BlendMode::Normal;
  if (!texture.empty()) p->texture = texture.front() == '/' ? texture : folder + texture;
  p->valid_ = true;
  return p;
}

double ParticlePlugin::getFrequency() const {
  if (maxParticles <= 0 || lifespan <= 0) return 0;
  return lifespan / maxParticles;
}

void ParticlePlugin::init(ParticleState& p, platform::gfx::Vec2 at, double direction) const {
  p = ParticleState{};
  p.origin = at;
  p.pos = at;
  p.life = std::max(1e-3, vary(lifespan, lifespanVariance));
  double heading = platform::gfx::toRadians(vary(angle, angleVariance) + direction);
  if (mode == Mode::Gravity) {
    double s = vary(speed, speedVariance);
    p.vel = {std::cos(heading) * s, std::sin(heading) * s};
    p.radialAccel = vary(radialAccel, radialAccelVariance);
    p.tangentialAccel = vary(tangentialAccel, tangentialAccelVariance);
  } else {
    double from = vary(maxRadius, maxRadiusVariance);
    double to = vary(minRadius, minRadiusVariance);
    p.angle = heading;
    p.radius = from;
    p.radiusDelta = (to - from) / p.life;
    p.degreesPerSecond = vary(rotatePerSecond, rotatePerSecondVariance);
    p.pos = {at.x + std::cos(heading) * from, at.y + std::sin(heading) * from};
  }
  platform::gfx::Color c0{clamp01(vary(startColor.r, startColorVariance.r)), clamp01(vary(startColor.g, startColorVariance.g)),
                clamp01(vary(startColor.b, startColorVariance.b)), clamp01(vary(startColor.a, startColorVariance.a))};
  platform::gfx::Color c1{clamp01(vary(finishColor.r, finishColorVariance.r)),
                clamp01(vary(finishColor.g, finishColorVariance.g)),
                clamp01(vary(finishColor.b, finishColorVariance.b)),
                clamp01(vary(finishColor.a, finishColorVariance.a))};
  p.color = c0;
  auto perSecond = [&](float a, float b) { return static_cast<float>((b - a) / p.life); };
  p.colorDelta = {perSecond(c0.r, c1.r), perSecond(c0.g, c1.g), perSecond(c0.b, c1.b), perSecond(c0.a, c1.a)};
  p.size = std::max(0.0, vary(startSize, startSizeVariance));
  double endSize = finishSize < 0 ? p.size : std::max(0.0, vary(finishSize, finishSizeVariance));
  p.sizeDelta = (endSize - p.size) / p.life;
  p.rotation = vary(rotationStart, rotationStartVariance);
  p.rotationDelta = (vary(rotationEnd, rotationEndVariance) - p.rotation) / p.life;
}

bool ParticlePlugin::step(ParticleState& p, double dt) const {
  p.age += dt;
  if (p.age >= p.life) return false;
  if (mode == Mode::Gravity) {
    platform::gfx::Vec2 radial{p.pos.x - p.origin.x, p.pos.y - p.origin.y};
    double len = std::hypot(radial.x, radial.y);
    if (len > 0) radial = {radial.x / len, radial.y / len};
    platform::gfx::Vec2 tangential{-radial.y, radial.x};
    p.vel.x += (gravity.x + radial.x * p.radialAccel + tangential.x * p.tangentialAccel) * dt;
    p.vel.y += (gravity.y + radial.y * p.radialAccel + tangential.y * p.tangentialAccel) * dt;
    p.pos.x += p.vel.x * dt;
    p.pos.y += p.vel.y * dt;
  } else {
    p.angle += platform::gfx::toRadians(p.degreesPerSecond) * dt;
    p.radius = std::max(0.0, p.radius + p.radiusDelta * dt);
    p.pos = {p.origin.x + std::cos(p.angle) * p.radius, p.origin.y + std::sin(p.angle) * p.radius};
  }
  auto fdt = static_cast<float>(dt);
  p.color = {std::clamp(p.color.r + p.colorDelta.r * fdt, 0.f, 1.f), std::clamp(p.color.g + p.colorDelta.g * fdt, 0.f, 1.f),
             std::clamp(p.color.b + p.colorDelta.b * fdt, 0.f, 1.f), std::clamp(p.color.a + p.colorDelta.a * fdt, 0.f, 1.f)};
  p.size = std::max(0.0, p.size + p.sizeDelta * dt);
  p.rotation += p.rotationDelta * dt;
  return true;
}

}  // namespace kelmora::particles
