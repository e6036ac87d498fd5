/*
 * Matches byte patterns with classes, repeats, captures, back-references, balanced pairs and
 * frontiers by recursive backtracking. scan tries start positions with State::match and hands each
 * hit to a callback; find, findAll and both forms of replace differ in that callback. One State
 * per scan holds the text bounds and the capture stack, which the capture methods grow and roll
 * back as alternatives fail. A malformed pattern throws PatternError inside the matcher; scan
 * catches and logs it, and the callers then give no match or the unchanged text.
 */
#include "kelmora/foundation/tools/TextPattern.h"

#include <cctype>
#include <cstring>

#include "kelmora/foundation/log/Logging.h"

namespace kelmora::pattern {

namespace {

constexpr char kEsc = '%';
constexpr int kMaxCaptures = 32;
// Bounds nested match calls and so the stack they use: captures, repeats and '?' recurse, while
// plain items stay in match's own loop.
constexpr int kMaxDepth = 200;
// Both marks are negative, so in a capture's len they cannot be confused with a real length.
constexpr std::ptrdiff_t kUnfinished = -1;
constexpr std::ptrdiff_t kPosition = -2;

LoggerHandle& log() {
  static LoggerHandle handle("kelmora.tools.TextPattern");
  return handle;
}

// A malformed pattern ends the match; the reason is logged once by the caller.
struct PatternError {
  const char* what;
};

// The pointers refer to the caller's text and pattern, which must outlive the scan. Capture
// entries from level upward hold nothing meaningful.
struct State {
  const char* srcInit;
  const char* srcEnd;
  const char* patEnd;
  int level = 0;
  int depth = 0;
  struct {
    const char* init;
    std::ptrdiff_t len;
  } capture[kMaxCaptures];

  const char* match(const char* s, const char* p);

  const char* classEnd(const char* p) const {
    if (*p++ == kEsc) {
      if (p >= patEnd) throw PatternError{"malformed pattern (ends with '%')"};
      return p + 1;
    }
    if (*(p - 1) == '[') {
      if (p < patEnd && *p == '^') ++p;
      // The body runs before the test for ']', so a ']' placed first belongs to the set: []a]
      // holds ']' and 'a'. At the pattern's end the loop goes round once more to reach the throw.
      do {
        if (p >= patEnd) throw PatternError{"malformed pattern (missing ']')"};
        if (*(p++) == kEsc && p < patEnd) ++p;
      } while (p >= patEnd || *p != ']');
      return p + 1;
    }
    return p;
  }

  // c must be a byte value from 0 to 255, as the ctype functions require, so callers cast through
  // unsigned char.
  static bool matchClass(int c, int cl) {
    bool res;
    switch (std::tolower(cl)) {
      case 'a': res = std::isalpha(c); break;
      case 'c': res = std::iscntrl(c); break;
      case 'd': res = std::isdigit(c); break;
      case 'l': res = std::islower(c); break;
      case 'p': res = std::ispunct(c); break;
      case 's': res = std::isspace(c); break;
      case 'u': res = std::isupper(c); break;
      case 'w': res = std::isalnum(c); break;
      case 'x': res = std::isxdigit(c); break;
      case 'z': res = (c == 0); break;
      default: return cl == c;
    }
    // An upper-case letter is the complement: %D on 'x' turns isdigit's false into true. Escaped
    // characters that are no class letter have already returned above.
    if (std::isupper(cl)) res = !res;
    return res;
  }

  // p at '[', ec at the closing ']'.
  static bool matchBracketClass(int c, const char* p, const char* ec) {
    bool sig = true;
    if (*(p + 1) == '^') {
      sig = false;
      ++p;
    }
    while (++p < ec) {
      if (*p == kEsc) {
        ++p;
        if (matchClass(c, static_cast<unsigned char>(*p))) return sig;
      } else if (*(p + 1) == '-' && p + 2 < ec) {
        // In [a-z] p moves to 'z' and p - 2 is 'a'. A '-' directly before the closing bracket
        // fails the p + 2 < ec test and is an ordinary member.
        p += 2;
        if (static_cast<unsigned char>(*(p - 2)) <= c && c <= static_cast<unsigned char>(*p)) return sig;
      } else if (static_cast<unsigned char>(*p) == c) {
        return sig;
      }
    }
    return !sig;
  }

  bool singleMatch(const char* s, const char* p, const char* ep) const {
    // The text need not end in a zero byte, so the bound is checked before s is read; repeats also
    // stop here.
    if (s >= srcEnd) return false;
    int c = static_cast<unsigned char>(*s);
    switch (*p) {
      case '.': return true;
      case kEsc: return matchClass(c, static_cast<unsigned char>(*(p + 1)));
      case '[': return matchBracketClass(c, p, ep - 1);
      default: return static_cast<unsigned char>(*p) == c;
    }
  }

  const char* matchBalance(const char* s, const char* p) const {
    if (p + 1 >= patEnd) throw PatternError{"malformed pattern (missing arguments to '%b')"};
    if (s >= srcEnd || *s != *p) return nullptr;
    char b = *p, e = *(p + 1);
    int cont = 1;
    while (++s < srcEnd) {
      // The closer is tested first, so a pair of equal characters ends at the next one. With %b()
      // on (a(b)c) cont goes 1, 2, 1, 0 and the result lies just past the last bracket.
      if (*s == e) {
        if (--cont == 0) return s + 1;
      } else if (*s == b) {
        ++cont;
      }
    }
    return nullptr;
  }

  const char* maxExpand(const char* s, const char* p, const char* ep) {
    std::ptrdiff_t i = 0;
    while (singleMatch(s + i, p, ep)) ++i;
    // Gives back one repetition at a time until the rest matches: a*ab on aaab takes three, fails,
    // then succeeds with two. ep is the repeat sign, so the rest starts at ep + 1.
    while (i >= 0) {
      if (const char* res = match(s + i, ep + 1)) return res;
      --i;
    }
    return nullptr;
  }

  const char* minExpand(const char* s, const char* p, const char* ep) {
    for (;;) {
      if (const char* res = match(s, ep + 1)) return res;
      if (singleMatch(s, p, ep)) {
        ++s;
      } else {
        return nullptr;
      }
    }
  }

  const char* startCapture(const char* s, const char* p, std::ptrdiff_t what) {
    if (level >= kMaxCaptures) throw PatternError{"too many captures"};
    capture[level].init = s;
    capture[level].len = what;
    // Counted before the rest is matched, because that match runs inside this call and may refer
    // to the capture. A failure takes it back for the next alternative.
    ++level;
    const char* res = match(s, p);
    if (!res) --level;
    return res;
  }

  const char* endCapture(const char* s, const char* p) {
    int l = -1;
    for (int i = level - 1; i >= 0; --i) {
      if (capture[i].len == kUnfinished) {
        l = i;
        break;
      }
    }
    if (l < 0) throw PatternError{"invalid pattern capture"};
    capture[l].len = s - capture[l].init;
    const char* res = match(s, p);
    // Reopened so that another way through the pattern can close it at a different place.
    if (!res) capture[l].len = kUnfinished;
    return res;
  }

  const char* matchCapture(const char* s, int c) const {
    int l = c - '1';
    if (l < 0 || l >= level || capture[l].len == kUnfinished) throw PatternError{"invalid capture index"};
    // A position capture's -2 becomes a huge size here, larger than the remaining text, so a
    // reference to one does not match.
    std::size_t len = static_cast<std::size_t>(capture[l].len);
    if (static_cast<std::size_t>(srcEnd - s) >= len && std::memcmp(capture[l].init, s, len) == 0) return s + len;
    return nullptr;
  }

  Value captureValue(int i, const char* s, const char* e) const {
    // Without captures, index 0 stands for the whole match, so %1 in a replacement also works for
    // a pattern that has none.
    if (i >= level) {
      if (i == 0) return Value(std::string_view(s, static_cast<std::size_t>(e - s)));
      throw PatternError{"invalid capture index"};
    }
    if (capture[i].len == kPosition) return Value(static_cast<double>(capture[i].init - srcInit + 1));
    if (capture[i].len == kUnfinished) throw PatternError{"unfinished capture"};
    return Value(std::string_view(capture[i].init, static_cast<std::size_t>(capture[i].len)));
  }

  std::vector<Value> captures(const char* s, const char* e, bool wholeIfNone) const {
    std::vector<Value> out;
    int n = (level == 0 && wholeIfNone) ? 1 : level;
    for (int i = 0; i < n; ++i) out.push_back(captureValue(i, s, e));
    return out;
  }
};

struct DepthGuard {
  int& depth;
  explicit DepthGuard(int& d) : depth(d) {
    if (++depth > kMaxDepth) {
      // A constructor that throws gets no destructor call, so the count is taken back by hand.
      --depth;
      throw PatternError{"pattern too complex"};
    }
  }
  ~DepthGuard() { --depth; }
};

// Returns the end of the whole match, not of one item, since each branch matches the remaining
// pattern inside itself; null means this way failed.
const char* State::match(const char* s, const char* p) {
  DepthGuard guard(depth);
  for (;;) {
    if (p == patEnd) return s;
    switch (*p) {
      case '(':
        if (p + 1 < patEnd && *(p + 1) == ')') return startCapture(s, p + 2, kPosition);
        return startCapture(s, p + 1, kUnfinished);
      case ')':
        return endCapture(s, p + 1);
      case kEsc:
        if (p + 1 < patEnd) {
          char next = *(p + 1);
          if (next == 'b') {
            s = matchBalance(s, p + 2);
            if (!s) return nullptr;
            p += 4;
            continue;
          }
          if (next == 'f') {
            p += 2;
            if (p >= patEnd || *p != '[') throw PatternError{"missing '[' after '%f' in pattern"};
            const char* ep = classEnd(p);
            // The frontier consumes no text, and both ends of the text count as byte 0. %f[%a] on
            // 1ab holds at offset 1, where '1' is outside the set and 'a' inside.
            int prev = (s == srcInit) ? 0 : static_cast<unsigned char>(*(s - 1));
            int cur = (s < srcEnd) ? static_cast<unsigned char>(*s) : 0;
            if (!matchBracketClass(prev, p, ep - 1) && matchBracketClass(cur, p, ep - 1)) {
              p = ep;
              continue;
            }
            return nullptr;
          }
          if (std::isdigit(static_cast<unsigned char>(next))) {
            s = matchCapture(s, next);
            if (!s) return nullptr;
            p += 2;
            continue;
          }
        }
        break;
      case '$':
        if (p + 1 == patEnd) return (s == srcEnd) ? s : nullptr;
        break;
      default:
        break;
    }
    const char* ep = classEnd(p);
    bool m = singleMatch(s, p, ep);
    char op = ep < patEnd ? *ep : '\0';
    switch (op) {
      case '?': {
        if (m) {
          if (const char* res = match(s + 1, ep + 1)) return res;
        }
        p = ep + 1;
        continue;
      }
      case '*':
        return maxExpand(s, p, ep);
      case '+':
        // One repetition is already matched here, so maxExpand may go down to zero further ones.
        return m ? maxExpand(s + 1, p, ep) : nullptr;
      case '-':
        return minExpand(s, p, ep);
      default:
        if (!m) return nullptr;
        ++s;
        p = ep;
        continue;
    }
  }
}

// Runs one match attempt loop; calls `found` for each match until it returns false.
template <typename F>
bool scan(std::string_view text, std::string_view pat, std::size_t init, bool all, F&& found) {
  State ms;
  ms.srcInit = text.data();
  ms.srcEnd = text.data() + text.size();
  // An anchored pattern is tried at init alone, which need not be the start of the text.
  bool anchor = !pat.empty() && pat[0] == '^';
  const char* p = pat.data() + (anchor ? 1 : 0);
  ms.patEnd = pat.data() + pat.size();
  // A start equal to the text's size is allowed, since a pattern can match empty there. A search
  // that finds nothing returns true; false means a bad start or a malformed pattern.
  if (init > text.size()) return false;
  const char* s = text.data() + init;
  try {
    for (;;) {
      ms.level = 0;
      ms.depth = 0;
      const char* e = ms.match(s, p);
      if (e) {
        if (!found(ms, s, e)) return true;
        if (!all) return true;
        // An empty match moves on one byte, or the search would stay in place: x* on ab matches at
        // 0, 1 and 2, then s is 3 and past the end.
        s = (e > s) ? e : s + 1;
        if (anchor || s > ms.srcEnd) return true;
        continue;
      }
      if (anchor || s >= ms.srcEnd) return true;
      ++s;
    }
  } catch (const PatternError& err) {
    log()->error(err.what, pat);
    return false;
  }
}

}  // namespace

std::optional<Match> find(std::string_view text, std::string_view pat, std::size_t init) {
  std::optional<Match> result;
  bool ok = scan(text, pat, init, false, [&](State& ms, const char* s, const char* e) {
    result = Match{static_cast<std::size_t>(s - ms.srcInit), static_cast<std::size_t>(e - ms.srcInit),
                   ms.captures(s, e, false)};
    return false;
  });
  if (!ok) return std::nullopt;
  return result;
}

std::vector<Match> findAll(std::string_view text, std::string_view pat) {
  std::vector<Match> out;
  bool ok = scan(text, pat, 0, true, [&](State& ms, const char* s, const char* e) {
    out.push_back(Match{static_cast<std::size_t>(s - ms.srcInit), static_cast<std::size_t>(e - ms.srcInit),
                        ms.captures(s, e, false)});
    return true;
  });
  // An error can surface after some matches were found, so those are dropped.
  if (!ok) out.clear();
  return out;
}

namespace {
template <typename Add>
std::string replaceWith(std::string_view text, std::string_view pat, int maxCount, std::size_t* count, Add&& add) {
  std::string out;
  std::size_t n = 0;
  const char* copied = text.data();
  bool anchor = !pat.empty() && pat[0] == '^';
  bool ok = scan(text, pat, 0, true, [&](State& ms, const char* s, const char* e) {
    // Checked before counting, so a maxCount of 0 leaves the text as it is and a negative one sets
    // no limit.
    if (maxCount >= 0 && n >= static_cast<std::size_t>(maxCount)) return false;
    ++n;
    // Copies the stretch between the previous match and this one. Matching runs on the source, so
    // inserted text is not matched again: x* replaced by - in ab gives -a-b-.
    out.append(copied, static_cast<std::size_t>(s - copied));
    add(out, ms, s, e);
    copied = e;
    return !anchor;
  });
  if (!ok) {
    if (count) *count = 0;
    return std::string(text);
  }
  out.append(copied, static_cast<std::size_t>(text.data() + text.size() - copied));
  if (count) *count = n;
  return out;
}
}  // namespace

std::string replace(std::string_view text, std::string_view pat, std::string_view replacement, int maxCount,
                    std::size_t* count) {
  return replaceWith(text, pat, maxCount, count, [&](std::string& out, State& ms, const char* s, const char* e) {
    for (std::size_t i = 0; i < replacement.size(); ++i) {
      char c = replacement[i];
      // A lone '%' at the end of the replacement is copied as it stands.
      if (c != kEsc || i + 1 >= replacement.size()) {
        out += c;
        continue;
      }
      char d = replacement[++i];
      if (!std::isdigit(static_cast<unsigned char>(d))) {
        out += d;
      } else if (d == '0') {
        out.append(s, static_cast<std::size_t>(e - s));
      } else {
        // (%w)=(%w) with the replacement %2=%1 turns k=v into v=k. An invalid index throws from
        // inside scan, and the caller gets the original text back.
        out += ms.captureValue(d - '1', s, e).toString();
      }
    }
  });
}

std::string replace(std::string_view text, std::string_view pat,
                    const std::function<std::optional<std::string>(const std::vector<Value>&)>& fn, int maxCount,
                    std::size_t* count) {
  return replaceWith(text, pat, maxCount, count, [&](std::string& out, State& ms, const char* s, const char* e) {
    // fn receives the captures, or the whole match when the pattern has none; an empty optional
    // keeps the matched text.
    auto r = fn(ms.captures(s, e, true));
    if (r) {
      out += *r;
    } else {
      out.append(s, static_cast<std::size_t>(e - s));
    }
  });
}

}  // namespace kelmora::pattern
