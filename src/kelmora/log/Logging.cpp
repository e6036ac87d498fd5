/*
 * Hands out named loggers and sets their levels and handlers from one configuration table. A
 * message passes the logger's level, then that of each handler, which prints it to standard
 * output. getLogger loads the default configuration if none has been set, and setConfig reapplies
 * a new one to the loggers already handed out. Settings follow the dotted parts of a logger's
 * name. Messages from the platform layer enter through a sink that lives as long as the service.
 */
#include "kelmora/log/Logging.h"

#include <cstdio>

#include "platform/core/CoreLog.h"

namespace kelmora {

// Leaving out the second argument pins the level: _resettable becomes false, and later calls that
// pass a value, such as the one in applyTo, are ignored. A call without it still takes effect.
void Logger::setLevel(int level, std::optional<bool> resettable) {
  if (!_resettable && resettable.has_value()) return;
  _level = level;
  _resettable = resettable.value_or(false);
}

void Logger::addHandler(std::shared_ptr<Handler> handler) {
  if (handler) _handlers.push_back(std::move(handler));
}

void Logger::log(int level, const Args& values) {
  if (level < _level) return;
  for (const auto& h : _handlers) h->handle(level, _name, values);
}

void Logger::wndValues(const Args& values) {
  // Asking for the instance could build the service merely to find its debug window, so its
  // existence is checked first.
  if (!Services::get().has(typeid(Logging))) return;
  if (auto* w = Logging::instance().getDebugWindow()) w->addLog(values);
}

std::string Formatter::format(int level, const std::string& name, const Args& values) {
  // Level 20 with the values a and b under the name x gives "x 20: a b".
  std::string text = name + " " + std::to_string(level) + ":";
  for (const auto& v : values) text += " " + v.toString();
  return text;
}

Handler::Handler(Value config) : _config(std::move(config)) { _level = _config["level"].asInt(0); }

void Handler::handle(int level, const std::string& name, const Args& values) {
  // This is a second filter after the logger's own. With a handler level of 10, a message of level
  // 5 is not printed even if its logger lets it through.
  if (level < _level) return;
  std::string line = _formatter ? _formatter->format(level, name, values) : Formatter().format(level, name, values);
  std::fprintf(stdout, "%s\n", line.c_str());
}

Logging::Logging() {
  // The platform layer reports through Logging from now on.
  setCoreLogSink([](LogLevel level, std::string_view logger, std::string_view message) {
    static thread_local bool inside = false;
    // Forwarding a message may itself make the platform layer log on the same thread. Such nested
    // messages are dropped, as they would otherwise recurse without end.
    if (inside) return;
    inside = true;
    Logging::instance().getLoggerCached(std::string(logger)).log(static_cast<int>(level), Args{Value(message)});
    inside = false;
  });
}

// The sink calls Logging::instance(), so it must not stay installed after the service has gone.
Logging::~Logging() { setCoreLogSink(nullptr); }

// getLogger makes and stores a new logger at each call, so without this cache the list would grow
// with every platform message.
Logger& Logging::getLoggerCached(const std::string& name) {
  Value found = _coreLoggers.get(Value(name));
  if (auto l = found.as<Logger>()) return *l;
  auto l = getLogger(name);
  _coreLoggers.set(Value(name), Value(l));
  return *l;
}

LoggerPtr Logging::getLogger(const std::string& name, std::optional<int> level) {
  if (!_initialized) initConfig();
  auto logger = std::make_shared<Logger>(name);
  applyTo(*logger);
  // Applied after the configuration, this pins the level, and later configurations no longer
  // change it.
  if (level) logger->setLevel(*level);
  _loggers.push_back(logger);
  return logger;
}

void Logging::initConfig(const Value& configuration) {
  Value c = configuration;
  if (c.isNil()) {
    // The framework default until config.log exists: root level 20 on the console.
    c = Value::record({{"loggers", Value::record({{"", Value::record({{"level", 20},
                                                                      {"handlers", Value::list({"console"})}})}})},
                       {"handlers", Value::record({{"console", Value::record({{"level", 10}})}})}});
  }
  setConfig(c);
}

// The order matters: level names go into the formatters, and the handlers and logger table must be
// in place before applyTo reads them for the existing loggers.
void Logging::setConfig(const Value& configuration) {
  _levelnames = configuration["levelnames"];
  _formatters = Value::table();
  _handlers = Value::table();
  if (auto h = configuration["handlers"].tablePtr()) {
    h->forEach([&](const Value& key, const Value& record) {
      auto handler = std::make_shared<Handler>(record);
      handler->setFormatter(std::make_shared<Formatter>(Value(), _levelnames));
      _handlers.set(key, Value(handler));
    });
  }
  _loggerConfig = configuration["loggers"].isTable() ? configuration["loggers"] : Value::table();
  for (auto& l : _loggers) applyTo(*l);
  _initialized = true;
}

// Tries each dotted prefix from the shortest, and the last numeric level wins. For "a.b.c" these
// are "a", "a.b" and "a.b.c"; with 20 at the root and 10 at "a.b" the result is 10.
int Logging::levelFor(const std::string& name) const {
  int level = _loggerConfig[""]["level"].asInt(0);
  std::size_t pos = 0;
  while (!name.empty()) {
    std::size_t dot = name.find('.', pos);
    std::string prefix = name.substr(0, dot);
    Value entry = _loggerConfig.get(Value(prefix));
    if (entry.isTable() && entry["level"].isNumber()) level = entry["level"].asInt();
    if (dot == std::string::npos) break;
    pos = dot + 1;
  }
  return level;
}

// Unlike levels, handlers add up along the name. A handler named at several prefixes is kept once,
// so it does not print the same message twice.
std::vector<std::string> Logging::handlerNamesFor(const std::string& name) const {
  std::vector<std::string> out;
  auto addFrom = [&](const Value& entry) {
    Value hs = entry["handlers"];
    for (std::size_t i = 1; i <= hs.len(); ++i) {
      std::string h = hs[static_cast<int>(i)].asString();
      bool seen = false;
      for (const auto& o : out) seen = seen || o == h;
      if (!seen) out.push_back(h);
    }
  };
  addFrom(_loggerConfig[""]);
  std::size_t pos = 0;
  while (!name.empty()) {
    std::size_t dot = name.find('.', pos);
    addFrom(_loggerConfig.get(Value(name.substr(0, dot))));
    if (dot == std::string::npos) break;
    pos = dot + 1;
  }
  return out;
}

void Logging::applyTo(Logger& logger) {
  logger.setLevel(levelFor(logger.getName()), true);
  // Without clearing, each new configuration would add its handlers to the old ones. Handler names
  // missing from the configuration are passed over.
  logger.clearHandlers();
  for (const auto& h : handlerNamesFor(logger.getName())) {
    if (auto handler = _handlers.get(Value(h)).as<Handler>()) logger.addHandler(handler);
  }
}

Logger& LoggerHandle::get() {
  auto gen = Services::get().generation();
  // A handle is often static and can outlast a set of services. When the generation number
  // changes, it asks the current Logging for a new logger instead of using the old one.
  if (!logger_ || generation_ != gen) {
    logger_ = Logging::instance().getLogger(name_, level_);
    generation_ = gen;
  }
  return *logger_;
}

}  // namespace kelmora
