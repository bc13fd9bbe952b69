// The stack that templates deep in each kind of nesting, and shallow ones,
// use in parse, compile and format, against what the calls reserve for them
// (template_parser/stack_need.h): each runs on a thread of its own whose
// stack is fresh memory, and the lowest page it touched tells how deep it
// went.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "platform/worker_thread.h"
#include "template_formatter/format_driver.h"
#include "template_parser/compiler/compile.h"
#include "template_parser/parser/build_template.h"
#include "template_parser/stack_need.h"

namespace velto::template_formatter {
namespace {

namespace tp = template_parser;

// Bytes of stack `work` touched, run on a thread with a fresh stack of
// `size` bytes (untouched pages are not resident).
std::size_t stack_used(const std::function<void()>& work, std::size_t size = std::size_t{512} << 20) {
  void* base = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (base == MAP_FAILED) return 0;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstack(&attr, base, size);
  pthread_t thread;
  auto run = [](void* arg) -> void* {
    (*static_cast<const std::function<void()>*>(arg))();
    return nullptr;
  };
  const bool made = pthread_create(&thread, &attr, run, const_cast<std::function<void()>*>(&work)) == 0;
  pthread_attr_destroy(&attr);
  if (made) pthread_join(thread, nullptr);
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  std::vector<unsigned char> resident(size / page);
  std::size_t used = 0;
  if (made && mincore(base, size, resident.data()) == 0) {
    std::size_t lowest = 0;
    while (lowest < resident.size() && (resident[lowest] & 1) == 0) ++lowest;
    used = size - lowest * page;
  }
  munmap(base, size);
  return used;
}

std::string repeat(const std::string& s, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

std::string nested(std::size_t levels, const std::string& inside, const std::string& start = "<div>") {
  return repeat(start, levels) + inside + repeat("</div>", levels);
}

std::string joined(const std::string& item, const std::string& sep, std::size_t n) {
  std::string out = item;
  for (std::size_t i = 1; i < n; ++i) out += sep + item;
  return out;
}

struct DeepCase {
  const char* name;
  std::string text;
  std::size_t depth;    // as the walks count it: bodies, and in a compile wrappers
  bool formats = true;  // false: refused for the size its indentation would grow to
};

// Each kind of nesting at its limit, alone and under the deepest elements,
// and shallow templates, whose reservation is about the base alone.
std::vector<DeepCase> deepest_inputs() {
  std::string loops;
  for (int i = 0; i < 1000; ++i)
    loops += "<div c-for=\"a" + std::to_string(i) + " in b if a" + std::to_string(i) + "\">";
  loops += "x" + repeat("</div>", 1000);
  const std::string inner = nested(999, "x");
  const std::string attr_in_attr = nested(998, "<div c-b='" + inner + "'></div>");
  const std::string brackets = "{{ " + repeat("(", 200) + "a" + repeat(")", 200) + " }}";
  const std::string operators = "{{ " + joined("a", " + ", 1000) + " }}";
  const std::string unary = "{{ " + repeat("-", 997) + "a }}";
  const std::string in_condition = "<p c-if=\"" + repeat("(", 199) + "a" + repeat(")", 199) + "\"></p>";
  const std::string fstrings = "{{ " + repeat("f'{", 99) + "a" + repeat("}'", 99) + " }}";
  return {
      {"three lines", "<div class=\"card\" c-if=\"user\">\n  <p>{{ user.name }}</p>\n</div>\n", 2},
      {"text", "x", 0},
      {"elements, 100", nested(100, "x"), 100},
      {"brackets, 100", nested(1, "{{ " + repeat("(", 100) + "a" + repeat(")", 100) + " }}"), 1},
      {"braces", nested(1, "{{ " + repeat("{", 199) + repeat("}", 199) + " }}"), 1},
      {"bracket in attribute", nested(1, in_condition), 2},
      {"f-strings", nested(1, fstrings), 1},
      {"not", nested(1, "{{ " + repeat("not ", 990) + "a }}"), 1},
      {"power", nested(1, "{{ " + joined("a", "**", 990) + " }}"), 1},
      {"lambdas", nested(1, "{{ " + repeat("lambda:", 990) + "a }}"), 1, false},
      {"conditional", nested(1, "{{ " + repeat("a if b else ", 990) + "a }}"), 1},
      {"attributes", nested(1, "{{ a" + repeat(".b", 190) + " }}"), 1},
      {"calls", nested(1, "{{ a" + repeat("()", 150) + " }}"), 1},
      {"brackets around unary", nested(1, "{{ " + repeat("(", 199) + repeat("-", 790) + "a" + repeat(")", 199) + " }}"),
       1},
      {"elements", nested(1000, "x"), 1000},
      {"brackets", nested(1000, brackets), 1000},
      {"operators", nested(1000, operators), 1000},
      {"unary", nested(1000, unary), 1000},
      {"brackets, shallow", nested(1, brackets), 1},
      {"operators, shallow", nested(1, operators), 1},
      {"unary, shallow", nested(1, unary), 1},
      {"conditions", nested(1000, "x", "<div c-if=\"a\">"), 2000},
      {"loops", loops, 2000},
      {"attribute template", nested(999, "<div c-a=\"" + inner + "\"></div>"), 2000, false},
      {"attribute templates", nested(998, "<div c-a=\"" + attr_in_attr + "\"></div>"), 3000, false},
  };
}

// Runs `work` below about `bytes` of frames, as a caller's would be.
[[gnu::noinline]] void below_frames(std::size_t bytes, const std::function<void()>& work) {
  volatile char frame[4096];
  frame[0] = 1;
  if (bytes <= sizeof frame) work();
  else below_frames(bytes - sizeof frame, work);
  frame[1] = frame[0];
}

// A three-line template needs no thread of its own on a thread with a
// 256 KiB stack, an eighth of it used already: with no thread to be had,
// each call still gets its result.
TEST(DeepStack, AShallowTemplateRunsInPlaceOnASmallStack) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's frames are several times larger";
#endif
  struct Refused {
    Refused() { platform::refuse_worker_threads(true); }
    ~Refused() { platform::refuse_worker_threads(false); }
  } refused;
  const std::string text = "<div class=\"card\" c-if=\"user\">\n  <p>{{ user.name }}</p>\n</div>\n";
  const auto provider = tp::lang::language_provider_for(tp::lang::Lang::NotGiven);
  bool parsed = false, compiled = false, formatted = false, refused_a_thread = false;
  const std::size_t used = stack_used(
      [&] {
        below_frames(32 << 10, [&] {
          try {
            auto tree = tp::parse_template(text);
            parsed = tree.ok();
            compiled = parsed && tp::compiler::compile_template(tree.value(), *provider).ok();
            formatted = format_and_verify(text).ok();
          } catch (const std::bad_alloc&) {
            refused_a_thread = true;
          }
        });
      },
      std::size_t{256} << 10);
  EXPECT_GT(used, std::size_t{32} << 10);
  EXPECT_FALSE(refused_a_thread);
  EXPECT_TRUE(parsed);
  EXPECT_TRUE(compiled);
  EXPECT_TRUE(formatted);
}

TEST(DeepStack, TheDeepestInputsStayWithinTheirReservation) {
  // Everything on the measured thread.
  struct Refused {
    Refused() { platform::refuse_worker_threads(true); }
    ~Refused() { platform::refuse_worker_threads(false); }
  } refused;
  for (const DeepCase& c : deepest_inputs()) {
    SCOPED_TRACE(c.name);
    const tp::TextNesting nesting = tp::text_nesting(c.text);
    bool parsed = false, compiled = false, formatted = false;
    const std::size_t parse = stack_used([&] { parsed = tp::parse_template(c.text).ok(); });
    // The tree for the compile, parsed where the stack has the room for it.
    std::optional<tp::Result<tp::Template>> tree;
    stack_used([&] { tree.emplace(tp::parse_template(c.text)); });
    ASSERT_TRUE(tree && tree->ok());
    const auto provider = tp::lang::language_provider_for(tp::lang::Lang::NotGiven);
    const std::size_t compile =
        stack_used([&] { compiled = tp::compiler::compile_template(tree->value(), *provider).ok(); });
    const std::size_t format = stack_used([&] { formatted = format_and_verify(c.text).ok(); });
    const std::size_t parse_reserved = tp::parse_stack(nesting);
    const std::size_t compile_reserved = tp::compile_stack(c.depth);
    // Held to what each walk reserves, which leaves the rest of a format
    // call's reservation for its frames above the walks.
    const std::size_t format_reserved = tp::format_walk_stack(c.depth, nesting);
    std::printf("%-22s parse %5zu of %5zu KiB  compile %5zu of %5zu KiB  format %5zu of %5zu KiB\n", c.name,
                parse >> 10, parse_reserved >> 10, compile >> 10, compile_reserved >> 10, format >> 10,
                format_reserved >> 10);
    EXPECT_TRUE(parsed);
    EXPECT_TRUE(compiled);
    EXPECT_EQ(formatted, c.formats);
    EXPECT_LE(parse, parse_reserved);
    EXPECT_LE(compile, compile_reserved);
    EXPECT_LE(format, format_reserved);
  }
}

}  // namespace
}  // namespace velto::template_formatter
