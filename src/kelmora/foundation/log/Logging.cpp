/*
 * Builds formatters, handlers and logger settings from a configuration table and carries messages
 * from loggers to handlers. A logger compares a message with its own level and hands the raw
 * values on, so turning them into text is left to the handlers. Logging keeps the loggers it
 * makes, which lets a new configuration reach them later. The first request for a logger applies
 * the configuration if nothing has done so yet.
 */
#include "kelmora/foundation/log/Logging.h"

#include <map>

#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/log/Inspect.h"
#include "kelmora/foundation/log/formatters/SimpleFormatter.h"
#include "kelmora/foundation/log/handlers/ConsoleHandler.h"
#include "platform/core/Assert.h"
#include "platform/core/Switches.h"

namespace kelmora {

namespace {
// The map is built on the first call, so a class can be registered even while other files' static
// objects are being initialised.
std::map<std::string, FormatterFactory>& formatterClasses() {
  static std::map<std::string, FormatterFactory> m = {
      {SimpleFormatter::MODULE,
       [](const Value& c, const Value& names) { return std::make_shared<SimpleFormatter>(c, names); }}};
  return m;
}

std::map<std::string, HandlerFactory>& handlerClasses() {
  static std::map<std::string, HandlerFactory> m = {
      {ConsoleHandler::MODULE, [](const Value& c) { return std::make_shared<ConsoleHandler>(c); }}};
  return m;
}

// Only tables go through inspect, so a text given directly as a log value appears without quotes.
std::string valueText(const Value& v) {
  if (v.isTable()) return inspect(v);
  return v.toString();
}
}  // namespace

// ---- Logger -----------------------------------------------------------------------------------

void Logger::setLevel(int level, std::optional<bool> resettable) {
  // Once code has set a level, calls that pass the flag are ignored. After setLevel(30),
  // setLevel(10, true) changes nothing, while setLevel(40) still takes effect.
  if (!_resettable && resettable.has_value()) return;
  _level = level;
  _resettable = resettable.value_or(false);
}

void Logger::addHandler(std::shared_ptr<Handler> handler) {
  if (handler) _handlers.push_back(std::move(handler));
}

void Logger::log(int level, const Args& values) {
  // Taps come before the level test, so a capture also sees lines that no handler will get.
  if (logTapsActive()) tapLog(static_cast<LogLevel>(level), _name, Logging::messageText(values));
  if (level < _level) return;
  for (const auto& h : _handlers) h->handle(level, _name, values);
}

void Logger::wndValues(const Args& values) {
  // Leaves before instance() is called when the services hold no Logging.
  if (!Services::get().has(typeid(Logging))) return;
  if (auto* w = Logging::instance().getDebugWindow()) w->addLog(values);
}

// ---- Formatter and Handler bases ------------------------------------------------------------

std::string Formatter::format(int, const std::string&, const Args&) {
  kelAssert(false, "Formatter has no format");
  return {};
}

// The level is read from the member because the parameter has already been moved from.
Handler::Handler(Value config) : _config(std::move(config)) { _level = _config["level"].asInt(0); }

void Handler::handle(int, const std::string&, const Args&) { kelAssert(false, "Logging Handler not implemented"); }

// ---- Logging ----------------------------------------------------------------------------------

const Value& Logging::LEVELS() {
  static const Value levels = Value::record({{"DEBUG", 10},
                                             {"INFO", 20},
                                             {"X", 25},
                                             {"WARN", 30},
                                             {"TODO", 35},
                                             {"ERROR", 40},
                                             {"CRITICAL", 50}});
  return levels;
}

// A registration replaces an earlier one for the same module and counts from the next setConfig;
// formatters already built stay as they are.
void Logging::registerFormatterClass(const std::string& module, FormatterFactory factory) {
  formatterClasses()[module] = std::move(factory);
}

void Logging::registerHandlerClass(const std::string& module, HandlerFactory factory) {
  handlerClasses()[module] = std::move(factory);
}

// Both buffers are emptied first, so a caller can pass the same ones each time and reuse their
// storage. No values give an empty text.
void Logging::messageText(const Args& values, std::vector<std::string>& scratch, std::string& out) {
  scratch.clear();
  for (const auto& v : values) scratch.push_back(valueText(v));
  out.clear();
  for (std::size_t i = 0; i < scratch.size(); ++i) {
    if (i) out += ' ';
    out += scratch[i];
  }
}

std::string Logging::messageText(const Args& values) {
  std::vector<std::string> scratch;
  std::string out;
  messageText(values, scratch, out);
  return out;
}

// Changes the given tree itself. It has to run before setConfig, which picks up the loggers table
// it finds at that moment.
void Logging::putReleaseTableInPlace(const Value& configRoot) {
  if (Switches::debug()) return;
  Value release = configRoot["release_log"]["loggers"];
  if (release.isTable() && configRoot["log"].isTable()) configRoot["log"].set("loggers", release);
}

Logging::Logging() {
  // The platform layer reports through Logging from now on.
  setCoreLogSink([](LogLevel level, std::string_view logger, std::string_view message) {
    // Handling a report may cause the platform to report again. The flag drops such nested reports
    // instead of recursing, and being per thread it does not silence other threads.
    static thread_local bool inside = false;
    if (inside) return;
    inside = true;
    Logging::instance().getLoggerCached(std::string(logger)).log(static_cast<int>(level), Args{Value(message)});
    inside = false;
  });
}

// The sink calls Logging::instance(), so it must be unhooked when this object goes.
Logging::~Logging() { setCoreLogSink(nullptr); }

// getLogger makes and keeps a new logger on each call. Remembering one per name stops the list
// from growing with every platform report.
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
  // No flag is passed, so the level given here outlasts later configurations; the handlers are
  // still replaced by them.
  if (level) logger->setLevel(*level);
  _loggers.push_back(logger);
  return logger;
}

void Logging::initConfig(const Value& configuration) {
  setConfig(configuration.isNil() ? config()["log"] : configuration);
}

// The order follows the dependencies: level names go into the formatters, formatters into the
// handlers, and handlers into the loggers. Unknown classes or formatter names do not stop the
// work; they are collected and logged at the end.
void Logging::setConfig(const Value& configuration) {
  std::vector<std::string> problems;
  _levelnames = configuration["levelnames"].isTable() ? configuration["levelnames"] : Value::table();
  _formatters = Value::table();
  _handlers = Value::table();
  if (auto f = configuration["formatters"].tablePtr()) {
    f->forEach([&](const Value& key, const Value& record) {
      std::string cls = record["formatter"].asString("");
      auto it = formatterClasses().find(cls);
      if (it == formatterClasses().end()) {
        problems.push_back("Unknown formatter class '" + cls + "' for formatter '" + key.toString() + "'");
        return;
      }
      _formatters.set(key, Value(it->second(record, _levelnames)));
    });
  }
  if (auto h = configuration["handlers"].tablePtr()) {
    h->forEach([&](const Value& key, const Value& record) {
      std::string cls = record["handler"].asString("");
      auto it = handlerClasses().find(cls);
      if (it == handlerClasses().end()) {
        problems.push_back("Unknown handler class '" + cls + "' for handler '" + key.toString() + "'");
        return;
      }
      auto handler = it->second(record);
      // A factory may give nothing; the handler is then left out without a problem being noted.
      if (!handler) return;
      Value fname = record["formatter"];
      if (auto formatter = _formatters.get(fname).as<Formatter>()) {
        handler->setFormatter(formatter);
      } else if (!fname.isNil()) {
        // The handler is still registered, just without a formatter. A record that names no
        // formatter is not a problem.
        problems.push_back("Unknown formatter '" + fname.toString() + "' for handler '" + key.toString() + "'");
      }
      _handlers.set(key, Value(handler));
    });
  }
  _loggerConfig = configuration["loggers"].isTable() ? configuration["loggers"] : Value::table();
  // Loggers made earlier get the new handlers too, and the new level unless code has fixed theirs.
  for (auto& l : _loggers) applyTo(*l);
  _initialized = true;
  // Reporting waits until _initialized is set, because getLoggerCached may call getLogger, which
  // would otherwise start the configuration again from in here.
  if (!problems.empty()) {
    auto& self = getLoggerCached("kelmora.log.Logging");
    for (const auto& p : problems) self.error(p);
  }
}

// The longest prefix with a numeric level wins. For "kelmora.map.Map" the entries "", "kelmora",
// "kelmora.map" and the full name are tried in turn; with 30 at "" and 10 at "kelmora.map" the
// result is 10.
int Logging::levelFor(const std::string& name) const {
  int level = _loggerConfig[""]["level"].asInt(0);
  std::size_t pos = 0;
  while (!name.empty()) {
    std::size_t dot = name.find('.', pos);
    // At the last part dot is npos, and substr then gives the whole name.
    Value entry = _loggerConfig.get(Value(name.substr(0, dot)));
    if (entry.isTable() && entry["level"].isNumber()) level = entry["level"].asInt();
    if (dot == std::string::npos) break;
    pos = dot + 1;
  }
  return level;
}

// Unlike levels, handlers add up along the prefixes, and a repeated name keeps its first place.
// With "a" at "" and "b", "a" at "kelmora", the result is "a", "b".
std::vector<std::string> Logging::handlerNamesFor(const std::string& name) const {
  std::vector<std::string> out;
  auto addFrom = [&](const Value& entry) {
    Value hs = entry["handlers"];
    // Tables count from 1.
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
  // Without clearing, applying a configuration again would leave each logger with the old handlers
  // as well, and lines would appear twice.
  logger.clearHandlers();
  for (const auto& h : handlerNamesFor(logger.getName())) {
    if (auto handler = _handlers.get(Value(h)).as<Handler>()) logger.addHandler(handler);
  }
}

Logger& LoggerHandle::get() {
  auto gen = Services::get().generation();
  // A changed generation means the held logger belongs to an earlier Logging, with that one's
  // handlers, so a new one is fetched.
  if (!logger_ || generation_ != gen) {
    logger_ = Logging::instance().getLogger(name_, level_);
    generation_ = gen;
  }
  return *logger_;
}

}  // namespace kelmora
