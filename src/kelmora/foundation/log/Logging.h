#pragma once
// Named loggers and the logging configuration.
//
// Every module logs through a logger obtained from the Logging singleton under a dotted name, as a
// rule its class-name string. The configuration (config.log: levelnames, formatters, handlers and
// loggers keyed by dotted prefixes) decides levels and handlers; applying it again re-levels and
// re-handles every logger made so far, except levels that code set.
//
// In C++ a module keeps a LoggerHandle:
//   static LoggerHandle log("kelmora.map.Map");
//   log->warn("no cell at", x, y);
// Values of any kind are accepted (texts, numbers, tables, objects); a message below the
// logger's level builds no text. A costly argument goes in as a function without parameters,
// called only when the line is written:
//   log->debug("window made", [] { return stackTrace(); });

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/core/CoreLog.h"
#include "platform/core/Object.h"
#include "platform/core/Singleton.h"
#include "platform/core/Value.h"

namespace kelmora {

class Handler;

class Logger : public Object {
  KEL_CLASS(Logger, "kelmora.log.Logger", Object)
 public:
  enum Level : int { DEBUG = 10, INFO = 20, X = 25, WARN = 30, TODO = 35, ERROR = 40, CRITICAL = 50 };

  explicit Logger(std::string name = {}) : _name(std::move(name)) {}

  const std::string& getName() const { return _name; }
  // A level set by code (resettable absent or false) survives later applications of the
  // configuration; the configuration passes true.
  void setLevel(int level, std::optional<bool> resettable = std::nullopt);
  int getLevel() const { return _level; }
  bool isResettable() const { return _resettable; }
  void addHandler(std::shared_ptr<Handler> handler);
  void clearHandlers() { _handlers.clear(); }
  const std::vector<std::shared_ptr<Handler>>& getHandlers() const { return _handlers; }

  bool enabled(int level) const { return level >= _level; }
  // Writes the values when the level passes: each handler in order gets (level, name, values).
  void log(int level, const Args& values);

  template <typename... A> void debug(const A&... a) { emit(DEBUG, a...); }
  template <typename... A> void info(const A&... a) { emit(INFO, a...); }
  template <typename... A> void x(const A&... a) { emit(X, a...); }
  template <typename... A> void warn(const A&... a) { emit(WARN, a...); }
  template <typename... A> void todo(const A&... a) { emit(TODO, a...); }
  template <typename... A> void error(const A&... a) { emit(ERROR, a...); }
  template <typename... A> void critical(const A&... a) { emit(CRITICAL, a...); }
  // Hands the values to the debug window registered with Logging, when there is one.
  template <typename... A> void wnd(const A&... a) { wndValues(Args{argument(a)...}); }

 private:
  template <typename A>
  static Value argument(const A& a) {
    if constexpr (std::is_invocable_v<const A&>) {
      return Value(a());
    } else {
      return Value(a);
    }
  }
  template <typename... A>
  void emit(int level, const A&... a) {
    // Below the level nothing is built, unless a test is capturing every line.
    if (level < _level && !logTapsActive()) return;
    write(level, a...);
  }
  // Out of line and out of the way: the values' conversion would otherwise be copied into every
  // caller, and the code around thousands of call sites on paths run per object would spread over
  // many more cache lines for lines that are mostly never written.
  template <typename... A>
  [[gnu::noinline, gnu::cold]] void write(int level, const A&... a) {
    log(level, Args{argument(a)...});
  }
  void wndValues(const Args& values);

  std::string _name;
  int _level = 0;
  std::vector<std::shared_ptr<Handler>> _handlers;
  bool _resettable = true;
};
using LoggerPtr = std::shared_ptr<Logger>;

// Formats one line from (level, logger name, values). Abstract: the base's format fails the
// assertion "Formatter has no format" and gives nothing.
class Formatter : public Object {
  KEL_CLASS(Formatter, "kelmora.log.formatters.Formatter", Object)
 public:
  Formatter(Value config = {}, Value levelnames = {}) : _config(std::move(config)), _levelnames(std::move(levelnames)) {}
  virtual std::string format(int level, const std::string& name, const Args& values);
  const Value& getConfig() const { return _config; }

 protected:
  Value _config;
  Value _levelnames;
};

// Receives messages that pass a logger's level; drops those below its own level (the record's
// `level`, default 0). Abstract: the base's handle fails the assertion "Logging Handler not
// implemented".
class Handler : public Object {
  KEL_CLASS(Handler, "kelmora.log.handlers.Handler", Object)
 public:
  explicit Handler(Value config = {});
  void setFormatter(std::shared_ptr<Formatter> formatter) { _formatter = std::move(formatter); }
  const std::shared_ptr<Formatter>& getFormatter() const { return _formatter; }
  virtual void handle(int level, const std::string& name, const Args& values);
  int getLevel() const { return _level; }

 protected:
  Value _config;
  int _level = 0;
  std::shared_ptr<Formatter> _formatter;
};

// Anything that shows log values (the debug window).
class LogWindow {
 public:
  virtual ~LogWindow() = default;
  virtual void addLog(const Args& values) = 0;
};

// Builds formatters and handlers from the class named in their configuration record.
using FormatterFactory = std::function<std::shared_ptr<Formatter>(const Value& config, const Value& levelnames)>;
using HandlerFactory = std::function<std::shared_ptr<Handler>(const Value& config)>;

class Logging : public Object, public Singleton<Logging> {
  KEL_CLASS(Logging, "kelmora.log.Logging", Object)
 public:
  Logging();
  ~Logging() override;

  // DEBUG 10, INFO 20, X 25, WARN 30, TODO 35, ERROR 40, CRITICAL 50.
  static const Value& LEVELS();

  // Formatter and handler classes by the module name that configuration records give
  // ("kelmora.log.formatters.SimpleFormatter", "kelmora.log.handlers.ConsoleHandler" are built in).
  static void registerFormatterClass(const std::string& module, FormatterFactory factory);
  static void registerHandlerClass(const std::string& module, HandlerFactory factory);

  // The text of a message: each value's text (nil as "nil", plain records pretty-printed,
  // objects by their text form) joined by single blanks.
  static std::string messageText(const Args& values);
  static void messageText(const Args& values, std::vector<std::string>& scratch, std::string& out);

  // Without the debug switch, puts `release_log.loggers` of the tree in place of `log.loggers`
  // (when the tree has a release table), so a release build writes warnings and worse only.
  static void putReleaseTableInPlace(const Value& configRoot);

  // A new logger for the name (every request makes a new one); `level`, when given, is set as a
  // level set by code.
  LoggerPtr getLogger(const std::string& name, std::optional<int> level = std::nullopt);
  void setConfig(const Value& configuration);
  // Applies the configuration given, or config.log when none is.
  void initConfig(const Value& configuration = {});
  bool isInitialized() const { return _initialized; }
  void setDebugWindow(LogWindow* window) { _debugWindow = window; }
  LogWindow* getDebugWindow() const { return _debugWindow; }
  const Value& getFormatters() const { return _formatters; }
  const Value& getHandlers() const { return _handlers; }
  const std::vector<LoggerPtr>& getLoggers() const { return _loggers; }

  // The logger that platform-level reports (coreLog) of this name go to.
  Logger& getLoggerCached(const std::string& name);

  // The configured level and handler names of a dotted name.
  int levelFor(const std::string& name) const;
  std::vector<std::string> handlerNamesFor(const std::string& name) const;

 private:
  void applyTo(Logger& logger);

  bool _initialized = false;
  Value _levelnames;
  Value _formatters;  // name -> Formatter object
  Value _handlers;    // name -> Handler object
  Value _loggerConfig;
  std::vector<LoggerPtr> _loggers;
  LogWindow* _debugWindow = nullptr;
  Value _coreLoggers = Value::table();
};

// A module's logger, fetched on first use and again after the services are rebuilt (tests).
class LoggerHandle {
 public:
  explicit LoggerHandle(const char* name, std::optional<int> level = std::nullopt) : name_(name), level_(level) {}
  Logger* operator->() { return &get(); }
  Logger& operator*() { return get(); }
  Logger& get();

 private:
  const char* name_;
  std::optional<int> level_;
  LoggerPtr logger_;
  std::uint64_t generation_ = 0;
};

}  // namespace kelmora
