/*
 * Keeps a text box with a translucent grey backing up to date with engine figures and short-lived
 * log lines. initialize() builds both props and, with the debug switch on, starts a timer. Timer
 * ticks and new log lines both go through updateScreenOutput(), which ages the lines, drops the
 * expired ones, rebuilds the whole text and fits the backing to it. The lines sit in one vector,
 * newest last, and only the newest can be merged with the next one.
 */
#include "kelmora/render/tools/DebugWindow.h"

#include <malloc.h>

#include <cmath>
#include <cstdio>

#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/localization/TextTemplates.h"
#include "kelmora/render/system/FontFactory.h"
#include "kelmora/render/system/RenderService.h"
#include "kelmora/foundation/system/Steps.h"
#include "kelmora/foundation/system/System.h"
#include "platform/core/Switches.h"
#include "platform/gfx/Deck.h"
#include "platform/gfx/Renderer.h"
#include "platform/gfx/Texture.h"

// mimalloc's report of the memory it holds, present when the program is linked with it (glibc's
// own figures then cover only what it still serves).
extern "C" void mi_process_info(std::size_t* elapsed_msecs, std::size_t* user_msecs, std::size_t* system_msecs,
                                std::size_t* current_rss, std::size_t* peak_rss, std::size_t* current_commit,
                                std::size_t* peak_commit, std::size_t* page_faults) __attribute__((weak));

namespace kelmora {

namespace {
double heapBytes() {
  // A weak symbol that nothing defines has a null address, so this test tells whether mimalloc is
  // linked in. Its committed bytes are reported then, and otherwise the bytes glibc's malloc has
  // in use.
  if (mi_process_info) {
    std::size_t elapsed, user, system, rss, peakRss, commit = 0, peakCommit, faults;
    mi_process_info(&elapsed, &user, &system, &rss, &peakRss, &commit, &peakCommit, &faults);
    return static_cast<double>(commit);
  }
  return static_cast<double>(mallinfo2().uordblks);
}

std::string printf1(const char* fmt, double a) {
  char buf[128];
  // The value is cut to an int, so fmt must hold exactly one conversion for an int, such as %d.
  // Output beyond 127 characters is cut off.
  std::snprintf(buf, sizeof buf, fmt, static_cast<int>(a));
  return buf;
}
}  // namespace

DebugWindow::~DebugWindow() {
  // Covers a window released without onDestroy() having run.
  if (_timer) _timer->cancel();
}

void DebugWindow::initialize() {
  auto& render = RenderService::instance();
  _layer = render.getSystemLayer();
  const auto& screen = System::instance().getScreenSize();
  double w = screen.width / 2.0;
  double h = screen.height / 2.0;

  _background = std::make_shared<platform::gfx::Prop>();
  auto deck = std::make_shared<platform::gfx::QuadDeck>();
  deck->setTexture(platform::gfx::Texture::solid(1, 1, platform::gfx::Color{1, 1, 1, 1}));
  deck->setRect(0, -1, 1, 0);  // grows right and down from the top left corner
  _background->setDeck(deck);
  _background->setColor(0.25, 0.25, 0.25, 0.25);

  _textBox = std::make_shared<platform::gfx::TextBox>();
  Value fontFile = config()["fonts"]["kelmora"];
  if (fontFile.isString()) _textBox->setFont(FontFactory::instance().getFont(fontFile, 20));
  _textBox->setTextSize(15);
  _textBox->setAlignment(platform::gfx::TextBox::HAlign::Left, platform::gfx::TextBox::VAlign::Top);
  _textBox->setYFlip(true);
  // Left edge of the screen, half its width and height, from the top.
  double left = -screen.width / 2.0;
  double top = screen.height / 2.0;
  // On a screen of 800 by 600 the box runs from -400 to 0 across and from 0 to 300 upwards, the
  // top left quarter with the origin in the middle.
  _textBox->setRect(left, top - h, left + w, top);
  _background->setLoc(left, top);
  if (_layer) {
    _layer->insertProp(_background);
    _layer->insertProp(_textBox);
  }
  if (Switches::debug()) {
    // The window holds the timer, so a strong reference in the callback would form a cycle and
    // keep both alive. shared_from_this() also means that the window must already be owned by a
    // shared pointer when initialize() is called, so not from a constructor.
    std::weak_ptr<DebugWindow> weak = std::static_pointer_cast<DebugWindow>(shared_from_this());
    _timer = Engine::get().every(1, [weak] {
      if (auto self = weak.lock()) self->updateScreenOutput(1);
    });
  }
  updateScreenOutput(0);
}

void DebugWindow::onDestroy() {
  if (_timer) _timer->cancel();
  if (_layer) {
    _layer->removeProp(_background);
    _layer->removeProp(_textBox);
  }
}

std::string DebugWindow::buildText() const {
  double gap = Steps::instance().getFrameGap();
  // A gap of zero would divide by zero and shows as 0 instead. A gap of 0.0167 s gives about 59.9,
  // which lround() below shows as 60.
  double fps = gap > 0 ? 1.0 / gap : 0;
  char line[256];
  std::snprintf(line, sizeof line, "[Fps: %d] [Draw Calls: %d]", static_cast<int>(std::lround(fps)),
                static_cast<int>(platform::gfx::Renderer::get().stats().drawCalls));
  std::string out = line;
  const double mb = 1048576.0;
  double texture = static_cast<double>(platform::gfx::Texture::liveBytes()) / mb;
  double heap = heapBytes() / mb;
  std::snprintf(line, sizeof line, "Total: %.3f MB: [Texture: %.3f] [Heap: %.3f]", texture + heap, texture, heap);
  out += "\n" + std::string(line);
  out += "\n" + std::to_string(Object::liveCount());
  out += "\n" + printf1("Elapsed Time: %d sec", std::floor(Engine::get().simTime()));
  out += "\n" + _customString;
  out += "\n";
  for (const auto& l : _logs) out += l.message + "\n";
  return out;
}

void DebugWindow::updateScreenOutput(double deltaTime) {
  if (!Switches::debug()) return;
  for (auto& l : _logs) l.time -= deltaTime;
  // A line goes only once its time is below zero. One added with 2 seconds stands at 1, 0 and -1
  // after three ticks of 1, so it disappears on the third.
  std::erase_if(_logs, [](const LogLine& l) { return l.time < 0; });
  _text = buildText();
  if (_textBox) {
    _textBox->setString(_text);
    platform::gfx::Vec2 size = _textBox->getStringSize();
    // The backing's deck is one unit square, so the scale is simply the text's size: a text of 200
    // by 90 gets a backing of 200 by 90.
    if (_background) _background->setScl(size.x, size.y);
  }
}

void DebugWindow::addLog(const std::string& message, double time, const std::string& color, const std::string& tag) {
  if (message.empty()) return;
  LogLine* line = nullptr;
  // Only the newest line is compared, so a different line in between makes the same tag start
  // again at 1. Repeating "Saved" with one tag shows "Saved (1)", then "Saved (2)", with its time
  // restarted.
  if (!tag.empty() && !_logs.empty() && _logs.back().tag == tag) {
    line = &_logs.back();
    line->tagCount += 1;
    line->time = time;
  } else {
    _logs.push_back(LogLine{{}, time, tag, tag.empty() ? 0 : 1});
    line = &_logs.back();
  }
  std::string taginfo = line->tagCount > 0 ? _format(" (${num})", Value::record({{"num", line->tagCount}})) : "";
  line->message = _format("<c:${color}>${message}${taginfo}</>",
                          Value::record({{"color", color}, {"message", message}, {"taginfo", taginfo}}));
  // Passing zero shows the line at once without ageing the others.
  updateScreenOutput(0);
}

void DebugWindow::addLog(const Args& values) {
  if (values.empty()) return;
  // The arguments come in the order message, time, colour, tag; those left out get the same
  // defaults as in the other overload.
  addLog(values[0].toString(), values.size() > 1 ? values[1].asNumber(2) : 2,
         values.size() > 2 ? values[2].asString("FFFFFF") : std::string("FFFFFF"),
         values.size() > 3 ? values[3].asString("") : std::string());
}

}  // namespace kelmora
