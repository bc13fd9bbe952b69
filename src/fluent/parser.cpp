/*
 * Turns Fluent source text into syntax trees by recursive descent, with one cursor, `pos_`, and no
 * separate token pass. The same grammar functions serve a whole resource, an outline of where its
 * messages and terms lie, and one entry read again from its outline. A grammar function that fails
 * records its error in `error_` and returns false up to the entry loop, which skips to the next
 * likely entry start and goes on. Text in the tree is spans of the source, and lists and boxed
 * nodes live in a NodeArena that must outlive the entries pointing into it.
 */
#include "fluent/parser.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "text/ascii.h"
#include "text/byte_scan.h"

namespace velto::fluent {

namespace {

using ascii::is_digit;
using ascii::is_hex_digit;
using ascii::is_letter;

// Identifier bytes by table: ids of mixed letters and digits (hashed ids,
// say) would mispredict a chain of range tests at almost every byte.
struct IdentTable {
  bool table[256];
  constexpr IdentTable() : table{} {
    for (int c = 0; c < 256; ++c) {
      table[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    }
  }
};
constexpr IdentTable kIdent;
// The cast keeps bytes from 0x80 up from becoming negative indexes where char is signed. Their
// table entries are false, so an identifier ends at the first non-ASCII byte.
bool is_ident_char(char c) { return kIdent.table[static_cast<unsigned char>(c)]; }
// Lowercase letters are left out: `NUMBER` passes as a function name, `Number` fails at its `u`.
bool is_callee_char(char c) { return (c >= 'A' && c <= 'Z') || is_digit(c) || c == '_' || c == '-'; }

// Reads the length from the lead byte alone: 0xE2 & 0xF0 is 0xE0, so 3. A stray continuation byte
// such as 0x80 counts as 1. The bytes that follow are not looked at, so the caller must clamp the
// result to the end of the text.
std::size_t utf8_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 1;
}

// Skips the bytes of [p, p + 16) before the first that ends or breaks a
// text piece (line feed, carriage return, brace), adding them to `pos` and
// noting in `non_blank` whether one of them is not a space. True when all
// 16 were skipped.
inline bool skip_plain_text_16(const char* p, std::size_t& pos, bool& non_blank) {
  // Sixteen bytes must be readable at `p`; the caller checks that many remain.
  const byte_scan::Bytes16 bytes(p);
  const unsigned stop_mask = bytes.equal('\n') | bytes.equal('\r') | bytes.equal('{') | bytes.equal('}');
  const unsigned text_mask = ~bytes.equal(' ') & 0xFFFFu;
  const unsigned count = byte_scan::first_of(stop_mask);
  // Only bytes before the stop may count as text. With the first stop at index 3 the mask is (1 <<
  // 3) - 1 = 0b111; with none, `count` is 16 and the mask covers the whole block.
  if ((text_mask & ((1u << count) - 1u)) != 0) non_blank = true;
  pos += count;
  return count == 16;
}

// Where a text piece of a pattern was read.
enum class Role : unsigned char { initial, line_start, continuation };

// How a text piece ended.
enum class PieceEnd : unsigned char { line_feed, crlf, placeable, eof };

// One element of a pattern being read, before the common indentation is known.
struct PieceRecord {
  std::size_t start = 0;  // the line start for line-start pieces
  std::size_t end = 0;
  std::size_t indent = 0;
  // An index and not a pointer, because the scratch vector may reallocate while later placeables
  // are pushed.
  std::size_t placeable = 0;  // index into the placeable scratch
  Role role = Role::initial;
  bool is_placeable = false;
};

// One parser serves one call of run, outline or parse_one: the cursor is not rewound between
// calls, and parse_one also shortens `n_`.
class Parser {
 public:
  // Nodes go to an arena of the parser's own, or to the caller's.
  explicit Parser(const SourceSpanText& source, AttributeIndex index = AttributeIndex::built)
      : source_(source),
        text_(source.text()),
        s_(text_.data()),
        n_(text_.size()),
        owned_(std::make_shared<NodeArena>()),
        nodes_(owned_.get()),
        index_(index) {}
  // Leaves `owned_` null, which suits parse_one: the caller keeps the arena alive. run() hands
  // `owned_` to its result, so it needs the other constructor.
  Parser(const SourceSpanText& source, NodeArena& nodes)
      : source_(source), text_(source.text()), s_(text_.data()), n_(text_.size()), nodes_(&nodes) {}

  ParseResult run();
  OutlineResult outline();
  std::optional<Entry> parse_one(const EntryOutline& outline);

 private:
  // ---- errors: the failing function records its error and returns false
  bool fail(FtlErrorKind kind, std::size_t p, std::string argument = {}) {
    // At the end of the text this range is [n_, n_ + 1), one past the last byte, so code that
    // slices the source by it must clamp.
    return fail_range(kind, p, p + 1, std::move(argument));
  }
  bool fail_range(FtlErrorKind kind, std::size_t a, std::size_t b, std::string argument = {}) {
    // `entry_range` is not set here, because the end of the Junk is known only in skip_junk.
    error_.kind = kind;
    error_.argument = std::move(argument);
    error_.range = {a, b};
    return false;
  }

  // ---- bytes
  bool at(char c) const { return pos_ < n_ && s_[pos_] == c; }
  // A carriage return counts only when a line feed follows; alone it is ordinary text.
  bool line_end_at(std::size_t p) const {
    return p < n_ && (s_[p] == '\n' || (s_[p] == '\r' && p + 1 < n_ && s_[p + 1] == '\n'));
  }
  bool expect(char c) {
    if (at(c)) {
      ++pos_;
      return true;
    }
    return fail(FtlErrorKind::expected_char, pos_, std::string(1, c));
  }
  SourceSpanText span(std::size_t a, std::size_t b) const { return source_.subspan(a, b); }

  std::size_t skip_blank_inline() {
    const std::size_t start = pos_;
    while (pos_ < n_ && s_[pos_] == ' ') ++pos_;
    return pos_ - start;
  }
  bool skip_eol() {
    if (at('\n')) {
      ++pos_;
      return true;
    }
    if (at('\r') && pos_ + 1 < n_ && s_[pos_ + 1] == '\n') {
      pos_ += 2;
      return true;
    }
    return false;
  }
  // Whole lines of spaces; returns how many were skipped.
  std::size_t skip_blank_block() {
    std::size_t count = 0;
    for (;;) {
      const std::size_t start = pos_;
      skip_blank_inline();
      if (!skip_eol()) {
        // Gives back the spaces of a line that is not blank, so the caller can still measure its
        // indentation. For "\n  .a" the count is 1 and the cursor stands before the two spaces.
        pos_ = start;
        return count;
      }
      ++count;
    }
  }
  void skip_blank() {
    // Unlike skip_blank_inline this crosses line ends, which lets placeables, variants and call
    // arguments spread over several lines.
    while (pos_ < n_) {
      const char c = s_[pos_];
      if (c == ' ' || c == '\n') {
        ++pos_;
      } else if (c == '\r' && pos_ + 1 < n_ && s_[pos_ + 1] == '\n') {
        pos_ += 2;
      } else {
        break;
      }
    }
  }
  void skip_to_next_entry_start();

  // ---- grammar
  bool parse_entry(std::size_t entry_start, Entry& out);
  // After a failed entry: past its Junk to the next entry start, keeping the
  // error with the Junk's range.
  void skip_junk(std::size_t entry_start, std::vector<FtlSyntaxError>& errors);
  bool parse_comment(Entry& out);
  bool parse_message(std::size_t entry_start, Entry& out);
  bool parse_term(std::size_t entry_start, Entry& out);
  void parse_attributes(AttributeList& out);
  bool parse_attribute(Attribute& out);
  bool parse_pattern(std::optional<Pattern>& out);
  bool parse_placeable(Placeable& out);
  bool parse_expression(Expression& out);
  bool parse_variants(NodeList<Variant>& out);
  bool parse_inline(InlineExpression& out, bool only_literal);
  bool parse_string_literal(InlineExpression& out);
  bool parse_unicode_escape(std::size_t digits);
  bool parse_number(NumberLiteral& out);
  bool skip_digits();
  bool parse_identifier(Identifier& out);
  Identifier identifier_from(std::size_t start);
  bool parse_attribute_accessor(std::optional<Identifier>& out);
  bool parse_call_arguments(std::optional<CallArguments>& out);

  SourceSpanText source_;
  std::string_view text_;
  const char* s_;
  std::size_t n_;
  std::size_t pos_ = 0;
  int placeable_depth_ = 0;
  int call_depth_ = 0;
  FtlSyntaxError error_;
  // Scratch shared by nested patterns: each pattern works above the marks it
  // found and truncates back to them.
  std::vector<PieceRecord> pieces_;
  // Shared with nested patterns in the same way as `pieces_`; a record finds its placeable here by
  // index.
  std::vector<Placeable> placeables_;
  std::vector<PatternElement> elements_;  // one pattern's, until moved to the arena
  std::shared_ptr<NodeArena> owned_;
  // Where new nodes go: the arena in `owned_` or the caller's. It must be set again whenever
  // `owned_` is replaced.
  NodeArena* nodes_;
  AttributeIndex index_ = AttributeIndex::built;
};

bool Parser::parse_entry(std::size_t entry_start, Entry& out) {
  // A failed placeable or call returns without lowering its depth, so both counters start afresh
  // with each entry. The cursor must be before `n_` here, as the next lines read a byte unchecked.
  placeable_depth_ = 0;
  call_depth_ = 0;
  if (s_[pos_] == '#') return parse_comment(out);
  if (s_[pos_] == '-') return parse_term(entry_start, out);
  return parse_message(entry_start, out);
}

void Parser::skip_junk(std::size_t entry_start, std::vector<FtlSyntaxError>& errors) {
  if (pos_ == entry_start) ++pos_;  // never an empty Junk
  // The search goes on from where parsing failed, not from the entry start, so lines the failed
  // entry had already read become part of its Junk.
  skip_to_next_entry_start();
  error_.entry_range = {entry_start, pos_};
  errors.push_back(std::move(error_));
  error_ = FtlSyntaxError{};
}

// Reads entries to the end of the text and holds back a single-sign comment for one turn. It joins
// a message or term that follows directly; before anything else, or after a blank line, it becomes
// an entry of its own.
ParseResult Parser::run() {
  ParseResult result;
  result.resource.nodes = owned_;
  std::vector<Entry>& body = result.resource.body;
  std::optional<Comment> held;  // a regular comment that may attach to the next entry

  skip_blank_block();
  while (pos_ < n_) {
    const std::size_t entry_start = pos_;
    Entry entry;
    const bool ok = parse_entry(entry_start, entry);

    // The held comment is settled before this entry or its Junk is stored, which keeps the body in
    // source order.
    if (held) {
      if (ok && std::holds_alternative<Message>(entry)) {
        std::get<Message>(entry).comment = std::move(held);
      } else if (ok && std::holds_alternative<Term>(entry)) {
        std::get<Term>(entry).comment = std::move(held);
      } else {
        body.emplace_back(std::move(*held));
      }
      held.reset();
    }

    if (!ok) {
      skip_junk(entry_start, result.errors);
      body.emplace_back(Junk{span(entry_start, pos_)});
    } else if (std::holds_alternative<Comment>(entry)) {
      held = std::move(std::get<Comment>(entry));
    } else {
      body.push_back(std::move(entry));
    }

    // parse_comment has already taken the comment's own line end, so a count above 0 means a real
    // blank line. "# a\n\nb = 1" gives 1 and the comment stands alone; "# a\nb = 1" gives 0 and it
    // goes to `b`.
    if (skip_blank_block() > 0 && held) {
      body.emplace_back(std::move(*held));
      held.reset();
    }
  }
  if (held) body.emplace_back(std::move(*held));
  return result;
}

// The loop of run() without keeping entries: comments are read (they may
// fail) and dropped, and the scratch arena is replaced every so often, so
// the nodes of only a few entries are alive at once.
OutlineResult Parser::outline() {
  constexpr std::size_t kScratchBytes = 64 * 1024;  // of source between two arenas
  OutlineResult result;
  std::size_t scratch_start = pos_;
  skip_blank_block();
  while (pos_ < n_) {
    // Arenas are swapped only between entries, when the previous `entry` is gone. The outlines
    // hold offsets, lengths and flags, so nothing in the result points into the old arena.
    if (pos_ - scratch_start >= kScratchBytes) {
      owned_ = std::make_shared<NodeArena>();
      nodes_ = owned_.get();
      scratch_start = pos_;
    }
    const std::size_t entry_start = pos_;
    Entry entry;
    if (!parse_entry(entry_start, entry)) {
      skip_junk(entry_start, result.errors);
    } else if (const auto* message = std::get_if<Message>(&entry)) {
      // Offsets are stored in 32 bits, so the source must be shorter than 4 GiB. The end already
      // lies past blank lines after the entry, which is why parse_one can demand that its parse
      // stops exactly there.
      result.entries.push_back(EntryOutline{static_cast<std::uint32_t>(entry_start), static_cast<std::uint32_t>(pos_),
                                            static_cast<std::uint32_t>(message->id.name.size()), false,
                                            message->value.has_value()});
    } else if (const auto* term = std::get_if<Term>(&entry)) {
      // The last flag can be fixed at true, since parse_term fails a term without a value.
      result.entries.push_back(EntryOutline{static_cast<std::uint32_t>(entry_start), static_cast<std::uint32_t>(pos_),
                                            static_cast<std::uint32_t>(term->id.name.size()), true, true});
    }
    skip_blank_block();
  }
  return result;
}

// The parse of run() over the outline's bytes alone: the entry must be the
// same kind and take them all, as it did in the whole text.
std::optional<Entry> Parser::parse_one(const EntryOutline& outline) {
  // Empty ranges and ranges past the text are refused first, because parse_entry reads its first
  // byte without a check.
  if (outline.start >= outline.end || outline.end > n_) return std::nullopt;
  pos_ = outline.start;
  // The grammar functions test the cursor against `n_`, so lowering it hides whatever follows the
  // entry.
  n_ = outline.end;
  Entry entry;
  if (!parse_entry(outline.start, entry) || pos_ != n_) return std::nullopt;
  if (!(outline.term ? std::holds_alternative<Term>(entry) : std::holds_alternative<Message>(entry))) {
    return std::nullopt;
  }
  return entry;
}

void Parser::skip_to_next_entry_start() {
  while (pos_ < n_) {
    // Only the first byte of a line can start an entry, so an indented `foo = x` is passed over
    // and stays in the Junk.
    if (pos_ == 0 || s_[pos_ - 1] == '\n') {
      const char c = s_[pos_];
      if (is_letter(c) || c == '#' || c == '-') return;
    }
    // Moves to the byte after the next line feed, which serves both kinds of line end, or to the
    // end of the text when there is none.
    const void* nl = std::memchr(s_ + pos_, '\n', n_ - pos_);
    pos_ = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - s_) + 1 : n_;
  }
}

// Joins neighbouring lines with the same number of signs into one comment and picks its kind from
// that number, one to three. A line with another number ends the comment and is left for the next
// entry.
bool Parser::parse_comment(Entry& out) {
  int level = 0;
  std::vector<SourceSpanText> lines;
  while (pos_ < n_) {
    const std::size_t line_start = pos_;
    int line_level = 0;
    // Counting stops at three, so a fourth sign is met below as a byte that is not a space.
    while (line_level < 3 && at('#')) {
      ++line_level;
      ++pos_;
    }
    if (line_level == 0 || (level != 0 && line_level != level)) {
      pos_ = line_start;
      break;
    }
    if (pos_ == n_) {  // signs at the very end add no line
      level = line_level;
      break;
    }
    if (line_end_at(pos_)) {
      level = line_level;
      // A line of signs alone adds an empty span, so the blank line inside the comment is kept.
      lines.push_back(span(pos_, pos_));
      skip_eol();
      continue;
    }
    if (s_[pos_] != ' ') {
      // Only the first line can fail the comment. Later `level` is set, and the lines read so far
      // are kept.
      if (level == 0) return fail(FtlErrorKind::expected_char, pos_, " ");
      pos_ = line_start;  // this line fails as an entry of its own
      break;
    }
    level = line_level;
    // Drops one space only: `#   a` gives the text "  a".
    ++pos_;
    const std::size_t text_start = pos_;
    while (pos_ < n_ && !line_end_at(pos_)) ++pos_;
    lines.push_back(span(text_start, pos_));
    skip_eol();
  }
  const NodeList<SourceSpanText> content = nodes_->adopt(std::move(lines));
  if (level == 1) {
    out = Comment{content};
  } else if (level == 2) {
    out = GroupComment{content};
  } else {
    out = ResourceComment{content};
  }
  return true;
}

bool Parser::parse_message(std::size_t entry_start, Entry& out) {
  Message message;
  if (!parse_identifier(message.id)) return false;
  skip_blank_inline();
  if (!expect('=')) return false;
  if (!parse_pattern(message.value)) return false;
  skip_blank_block();
  parse_attributes(message.attributes);
  // Either part is enough: `a = x` has a value, and `a =` followed by an indented `.b = x` has an
  // attribute.
  if (!message.value && message.attributes.empty()) {
    return fail_range(FtlErrorKind::message_without_value, entry_start, pos_, std::string(message.id.name.text()));
  }
  out = std::move(message);
  return true;
}

bool Parser::parse_term(std::size_t entry_start, Entry& out) {
  ++pos_;  // the hyphen
  Term term;
  if (!parse_identifier(term.id)) return false;
  skip_blank_inline();
  if (!expect('=')) return false;
  skip_blank_inline();
  std::optional<Pattern> value;
  if (!parse_pattern(value)) return false;
  skip_blank_block();
  parse_attributes(term.attributes);
  // Checked only after the attributes are read, so the error's range covers them too.
  if (!value) {
    return fail_range(FtlErrorKind::term_without_value, entry_start, pos_, std::string(term.id.name.text()));
  }
  term.value = std::move(*value);
  out = std::move(term);
  return true;
}

// Cannot fail: it keeps the attributes read so far and leaves the cursor at the start of the first
// line that is not a complete one. After "a = 1\n .b" the message `a` stands, and " .b" then fails
// as an entry and becomes Junk.
void Parser::parse_attributes(AttributeList& out) {
  std::vector<Attribute> attributes;
  for (;;) {
    const std::size_t line_start = pos_;
    skip_blank_inline();
    if (!at('.')) {
      pos_ = line_start;
      break;
    }
    ++pos_;
    Attribute attribute;
    if (!parse_attribute(attribute)) {
      // Not a complete attribute: that line is read again as an entry.
      pos_ = line_start;
      error_ = FtlSyntaxError{};
      break;
    }
    attributes.push_back(std::move(attribute));
  }
  const NodeList<Attribute> list = nodes_->adopt(std::move(attributes));
  out = index_ == AttributeIndex::built ? index_attributes(*nodes_, list) : AttributeList(list, nullptr);
}

bool Parser::parse_attribute(Attribute& out) {
  if (!parse_identifier(out.id)) return false;
  skip_blank_inline();
  if (!expect('=')) return false;
  std::optional<Pattern> value;
  if (!parse_pattern(value)) return false;
  if (!value) return fail(FtlErrorKind::missing_value, pos_);
  out.value = std::move(*value);
  return true;
}

// Works in two passes, as the common indentation is known only after the last line. The first
// records pieces and the smallest indentation, the second cuts that much from each line start. For
// "\n    a\n      b" the indentations are 4 and 6, so 4 is cut and the second line keeps two
// spaces. A pattern of blanks alone succeeds with `out` empty, and the callers decide whether that
// is an error.
bool Parser::parse_pattern(std::optional<Pattern>& out) {
  const std::size_t piece_base = pieces_.size();
  const std::size_t placeable_base = placeables_.size();
  // Cuts the scratch back on every way out, failures included, so the enclosing pattern finds its
  // own pieces on top again.
  struct Truncate {
    Parser& p;
    std::size_t pieces, placeables;
    ~Truncate() {
      p.pieces_.resize(pieces);
      p.placeables_.resize(placeables);
    }
  } truncate{*this, piece_base, placeable_base};

  std::optional<std::size_t> last_kept;  // index of the last placeable or non-blank piece
  std::optional<std::size_t> common_indent;

  skip_blank_inline();
  Role role = Role::initial;
  if (skip_eol()) {
    // Stops before the indentation of the first line with text, which the loop must still measure.
    skip_blank_block();
    role = Role::line_start;
  }

  while (pos_ < n_) {
    if (s_[pos_] == '{') {
      // A brace in the first column continues the pattern, where a letter would end it. It fixes
      // the common indentation at 0, and the later std::min cannot raise it.
      if (role == Role::line_start) common_indent = 0;
      Placeable placeable;
      if (!parse_placeable(placeable)) return false;
      // Taken after parse_placeable, when nested patterns have removed their pieces again, so this
      // is the index of the record pushed below.
      last_kept = pieces_.size();
      PieceRecord record;
      record.is_placeable = true;
      record.placeable = placeables_.size();
      pieces_.push_back(record);
      placeables_.push_back(std::move(placeable));
      role = Role::continuation;
      continue;
    }

    const std::size_t slice_start = pos_;
    std::size_t indent = 0;
    if (role == Role::line_start) {
      indent = skip_blank_inline();
      if (pos_ >= n_) break;
      const char c = s_[pos_];
      // In the first column only a line end carries the pattern on; other text belongs to whatever
      // follows.
      if (indent == 0) {
        if (c != '\r' && c != '\n') break;
      } else if (c == '.' || c == '[' || c == '*' || c == '}') {
        // These bytes open an attribute or a variant, or close the placeable around this pattern.
        // The cursor goes back to the line start so that the caller reads the line from there.
        pos_ = slice_start;
        break;
      }
    }

    // One text piece: never past a line end.
    const std::size_t text_start = pos_;
    std::size_t end = pos_;
    bool non_blank = false;
    PieceEnd how = PieceEnd::eof;
    for (;;) {
      // Takes whole blocks while 16 bytes remain. On false the cursor stands on the stopping byte,
      // which the tests below handle; a lone carriage return is taken there as text and the fast
      // path resumes.
      if (n_ - pos_ >= 16 && skip_plain_text_16(s_ + pos_, pos_, non_blank)) continue;
      if (pos_ >= n_) {
        end = pos_;
        how = PieceEnd::eof;
        break;
      }
      const char c = s_[pos_];
      if (c == ' ') {
        ++pos_;
      } else if (c == '\n') {
        ++pos_;
        end = pos_;
        how = PieceEnd::line_feed;
        break;
      } else if (c == '\r' && pos_ + 1 < n_ && s_[pos_ + 1] == '\n') {
        // The carriage return ends up in neither piece: "a\r\n" gives "a" and then "\n".
        end = pos_;
        ++pos_;  // the line feed starts the next piece, alone
        how = PieceEnd::crlf;
        break;
      } else if (c == '{') {
        end = pos_;
        how = PieceEnd::placeable;
        break;
      } else if (c == '}') {
        return fail(FtlErrorKind::unbalanced_closing_brace, pos_);
      } else {
        non_blank = true;
        ++pos_;
      }
    }

    if (text_start != end) {
      // Blank lines do not lower the common indentation, and neither does text on the line of the
      // `=`, whose role is initial.
      if (role == Role::line_start && non_blank) {
        common_indent = common_indent ? std::min(*common_indent, indent) : indent;
      }
      if (role != Role::line_start || non_blank || how == PieceEnd::line_feed) {
        if (non_blank) last_kept = pieces_.size();
        PieceRecord record;
        record.start = slice_start;
        record.end = end;
        record.indent = indent;
        record.role = role;
        pieces_.push_back(record);
      }
    }
    // After a CRLF the role stays continuation for the lone line feed; that piece then ends with
    // line_feed and sets line_start for the next line.
    role = how == PieceEnd::line_feed ? Role::line_start : Role::continuation;
  }

  if (!last_kept) {
    out.reset();
    return true;
  }
  // Nested patterns are complete by now: the scratch is this pattern's.
  elements_.clear();
  // Pieces after `last_kept` are blank and are dropped, so empty lines before the next entry do
  // not get into the value.
  for (std::size_t i = piece_base; i <= *last_kept; ++i) {
    const PieceRecord& record = pieces_[i];
    if (record.is_placeable) {
      elements_.emplace_back(placeables_[record.placeable]);
      continue;
    }
    std::size_t start = record.start;
    if (record.role == Role::line_start) {
      // A blank line may be shorter than the common indentation, and the min keeps `start` from
      // running past its end. If no line set a common indentation, the whole indentation goes.
      start += common_indent ? std::min(record.indent, *common_indent) : record.indent;
    }
    TextElement element{span(start, record.end)};
    // Only the last kept piece is trimmed; line feeds and spaces between earlier pieces are part
    // of the value.
    if (i == *last_kept) element.value.trim_trailing_blank();
    elements_.emplace_back(std::move(element));
  }
  out = Pattern{nodes_->adopt(std::move(elements_))};
  // adopt() moves the items out but leaves the vector at its old size.
  elements_.clear();
  return true;
}

bool Parser::parse_placeable(Placeable& out) {
  // Bounds the recursion through nested braces, and with it the stack. It is tested before the
  // depth is raised, so exactly kMaxNestingDepth levels are allowed.
  if (placeable_depth_ >= kMaxNestingDepth) return fail(FtlErrorKind::nesting_too_deep, pos_, "placeables");
  ++placeable_depth_;
  ++pos_;  // {
  skip_blank();
  Expression expression;
  if (!parse_expression(expression)) return false;
  out.expression = nodes_->make<Expression>(std::move(expression));
  skip_blank();
  if (!expect('}')) return false;
  --placeable_depth_;
  return true;
}

// Reads one inline expression first; only a `->` after it shows that it was a selector. The two
// uses allow different references: `-t.a` may only select, while `-t`, `m` and a nested placeable
// may only be shown.
bool Parser::parse_expression(Expression& out) {
  InlineExpression selector;
  if (!parse_inline(selector, false)) return false;
  skip_blank();
  const bool arrow = at('-') && pos_ + 1 < n_ && s_[pos_ + 1] == '>';
  if (!arrow) {
    if (const auto* term = std::get_if<TermReference>(&selector.value); term && term->attribute) {
      return fail(FtlErrorKind::term_attribute_as_placeable, pos_);
    }
    out.value = std::move(selector);
    return true;
  }
  if (const auto* message = std::get_if<MessageReference>(&selector.value)) {
    return fail(
        message->attribute ? FtlErrorKind::message_attribute_as_selector : FtlErrorKind::message_reference_as_selector,
        pos_);
  }
  if (const auto* term = std::get_if<TermReference>(&selector.value); term && !term->attribute) {
    return fail(FtlErrorKind::term_reference_as_selector, pos_);
  }
  if (std::holds_alternative<Placeable>(selector.value)) {
    return fail(FtlErrorKind::expected_simple_selector, pos_);
  }
  pos_ += 2;  // ->
  skip_blank_inline();
  // The variants must begin on a new line after the arrow.
  if (!skip_eol()) return fail(FtlErrorKind::expected_one_of, pos_, "\n | \r\n");
  skip_blank();
  SelectExpression select;
  select.selector = std::move(selector);
  if (!parse_variants(select.variants)) return false;
  out.value = std::move(select);
  return true;
}

// Reads variants until a byte that is neither `*` nor `[`; parse_placeable then checks for the
// closing brace. Exactly one variant must carry the `*`: a second fails at once, a missing one
// after the loop.
bool Parser::parse_variants(NodeList<Variant>& out) {
  std::vector<Variant> variants;
  bool has_default = false;
  while (at('*') || at('[')) {
    Variant variant;
    if (at('*')) {
      ++pos_;
      if (has_default) return fail(FtlErrorKind::multiple_default_variants, pos_);
      has_default = true;
      variant.is_default = true;
    }
    if (!expect('[')) return false;
    skip_blank();
    // A hyphen or digit commits the key to a number, as in `[1.5]`; other keys must be
    // identifiers, as in `[other]`.
    if (at('-') || (pos_ < n_ && is_digit(s_[pos_]))) {
      NumberLiteral number;
      if (!parse_number(number)) return false;
      variant.key = std::move(number);
    } else {
      Identifier id;
      if (!parse_identifier(id)) return false;
      variant.key = std::move(id);
    }
    skip_blank();
    if (!expect(']')) return false;
    std::optional<Pattern> value;
    if (!parse_pattern(value)) return false;
    if (!value) return fail(FtlErrorKind::missing_value, pos_);
    variant.value = std::move(*value);
    variants.push_back(std::move(variant));
    // parse_pattern hands back the indentation before the next `[`, `*` or `}`. Without this skip
    // the loop would end after an indented variant's predecessor.
    skip_blank();
  }
  if (!has_default) return fail(FtlErrorKind::missing_default_variant, pos_);
  out = nodes_->adopt(std::move(variants));
  return true;
}

// The first byte picks the kind of expression, and the cursor backs up only where a possible
// argument list turns out not to be there.
bool Parser::parse_inline(InlineExpression& out, bool only_literal) {
  const FtlErrorKind none_here =
      only_literal ? FtlErrorKind::expected_literal : FtlErrorKind::expected_inline_expression;
  if (pos_ >= n_) return fail(none_here, pos_);
  const char c = s_[pos_];
  if (c == '"') return parse_string_literal(out);
  if (is_digit(c)) {
    NumberLiteral number;
    if (!parse_number(number)) return false;
    out.value = std::move(number);
    return true;
  }
  if (c == '-' && !only_literal) {
    // A letter after the hyphen makes it a term such as `-brand`; otherwise the hyphen is a sign,
    // as in `-5`.
    if (pos_ + 1 < n_ && is_letter(s_[pos_ + 1])) {
      ++pos_;
      TermReference term;
      term.id = identifier_from(pos_);
      if (!parse_attribute_accessor(term.attribute)) return false;
      std::optional<CallArguments> arguments;
      if (!parse_call_arguments(arguments)) return false;
      if (arguments) term.arguments = nodes_->make<CallArguments>(*arguments);
      out.value = std::move(term);
      return true;
    }
    NumberLiteral number;
    if (!parse_number(number)) return false;
    out.value = std::move(number);
    return true;
  }
  if (c == '$' && !only_literal) {
    ++pos_;
    VariableReference variable;
    if (!parse_identifier(variable.id)) return false;
    out.value = std::move(variable);
    return true;
  }
  if (is_letter(c)) {
    Identifier id = identifier_from(pos_);
    // A `(` after the name, even past blanks, makes it a function call. Otherwise the cursor
    // returns to the end of the name, so an attribute's dot must follow it directly.
    std::optional<CallArguments> arguments;
    if (!parse_call_arguments(arguments)) return false;
    if (arguments) {
      // The name is judged only after its arguments are read, so an error inside them is reported
      // first.
      for (char k : id.name.text()) {
        if (!is_callee_char(k)) return fail(FtlErrorKind::forbidden_callee, pos_);
      }
      out.value = FunctionReference{std::move(id), std::move(*arguments)};
      return true;
    }
    MessageReference message;
    message.id = std::move(id);
    if (!parse_attribute_accessor(message.attribute)) return false;
    out.value = std::move(message);
    return true;
  }
  if (c == '{' && !only_literal) {
    Placeable placeable;
    if (!parse_placeable(placeable)) return false;
    out.value = std::move(placeable);
    return true;
  }
  return fail(none_here, pos_);
}

// Checks the escapes but does not decode them: the value is the source between the quotes as
// written.
bool Parser::parse_string_literal(InlineExpression& out) {
  ++pos_;  // "
  const std::size_t start = pos_;
  while (pos_ < n_) {
    const char c = s_[pos_];
    if (c == '\\') {
      // A backslash at the very end of the text yields '\0' and fails as an unknown escape.
      const char next = pos_ + 1 < n_ ? s_[pos_ + 1] : '\0';
      if (next == '\\' || next == '"' || next == '{') {
        pos_ += 2;
      } else if (next == 'u' || next == 'U') {
        pos_ += 2;
        if (!parse_unicode_escape(next == 'u' ? 4 : 6)) return false;
      } else {
        return fail(FtlErrorKind::unrecognised_escape, pos_);
      }
    } else if (c == '"') {
      break;
    } else if (c == '\n') {
      return fail(FtlErrorKind::unterminated_string_literal, pos_);
    } else {
      ++pos_;
    }
  }
  if (!expect('"')) return false;
  // The cursor is past the closing quote by now. For `"ab"` at offset 0, `start` is 1 and `pos_`
  // is 4, so the span is [1, 3).
  out.value = StringLiteral{span(start, pos_ - 1)};
  return true;
}

bool Parser::parse_unicode_escape(std::size_t digits) {
  const std::size_t start = pos_;
  std::size_t count = 0;
  while (count < digits && pos_ < n_ && is_hex_digit(s_[pos_])) {
    ++pos_;
    ++count;
  }
  if (count == digits) return true;
  // The argument runs through the first non-digit, whole however long.
  std::size_t end = pos_;
  if (pos_ < n_) end = std::min(n_, pos_ + utf8_length(static_cast<unsigned char>(s_[pos_])));
  return fail(FtlErrorKind::invalid_unicode_escape, pos_, std::string(s_ + start, end - start));
}

bool Parser::skip_digits() {
  const std::size_t start = pos_;
  while (pos_ < n_ && is_digit(s_[pos_])) ++pos_;
  if (pos_ == start) return fail(FtlErrorKind::expected_one_of, pos_, "0-9");
  return true;
}

// Keeps the number as written, so `1.50` does not lose its zero. Digits are required on both sides
// of the dot: `1.` and `.5` fail.
bool Parser::parse_number(NumberLiteral& out) {
  const std::size_t start = pos_;
  if (at('-')) ++pos_;
  if (!skip_digits()) return false;
  if (at('.')) {
    ++pos_;
    if (!skip_digits()) return false;
  }
  out.value = span(start, pos_);
  return true;
}

Identifier Parser::identifier_from(std::size_t start) {
  // The caller has already found a letter at `start`, so that byte is passed without a test.
  pos_ = start + 1;
  while (pos_ < n_ && is_ident_char(s_[pos_])) ++pos_;
  return Identifier{span(start, pos_)};
}

bool Parser::parse_identifier(Identifier& out) {
  if (pos_ >= n_ || !is_letter(s_[pos_])) return fail(FtlErrorKind::expected_one_of, pos_, "a-zA-Z");
  out = identifier_from(pos_);
  return true;
}

bool Parser::parse_attribute_accessor(std::optional<Identifier>& out) {
  // No dot is a success that leaves `out` empty; once a dot is there, an identifier must follow.
  if (!at('.')) return true;
  ++pos_;
  Identifier id;
  if (!parse_identifier(id)) return false;
  out = std::move(id);
  return true;
}

bool Parser::parse_call_arguments(std::optional<CallArguments>& out) {
  const std::size_t before = pos_;
  skip_blank();
  if (!at('(')) {
    // No argument list is a success with `out` empty, and the blanks go back to the caller.
    pos_ = before;
    return true;
  }
  if (call_depth_ >= kMaxNestingDepth) return fail(FtlErrorKind::nesting_too_deep, pos_, "call arguments");
  ++call_depth_;
  ++pos_;  // (
  std::vector<InlineExpression> positional;
  std::vector<NamedArgument> named_arguments;
  skip_blank();
  while (pos_ < n_ && s_[pos_] != ')') {
    InlineExpression expression;
    if (!parse_inline(expression, false)) return false;
    bool named = false;
    // The name of a named argument looks like a message reference until the `:` appears, so it is
    // read as one and its id reused. A reference with an attribute cannot be a name.
    if (const auto* reference = std::get_if<MessageReference>(&expression.value); reference && !reference->attribute) {
      skip_blank();
      if (at(':')) {
        const SourceSpanText name = reference->id.name;
        for (const NamedArgument& earlier : named_arguments) {
          if (earlier.name.name == name) {
            return fail(FtlErrorKind::duplicate_named_argument, pos_, std::string(name.text()));
          }
        }
        ++pos_;  // :
        skip_blank();
        InlineExpression value;
        if (!parse_inline(value, true)) return false;
        named_arguments.push_back(NamedArgument{Identifier{name}, std::move(value)});
        named = true;
      }
    }
    if (!named) {
      // Once a named argument has been read, positional ones are refused: `F(1, a: 2)` passes,
      // `F(a: 2, 1)` fails.
      if (!named_arguments.empty()) return fail(FtlErrorKind::positional_after_named, pos_);
      positional.push_back(std::move(expression));
    }
    skip_blank();
    // A comma after the last argument is accepted, since the loop then meets the `)` and ends.
    if (at(',')) ++pos_;
    skip_blank();
  }
  // Text that ends inside the list leaves the loop too and fails here.
  if (!expect(')')) return false;
  --call_depth_;
  out = CallArguments{nodes_->adopt(std::move(positional)), nodes_->adopt(std::move(named_arguments))};
  return true;
}

}  // namespace

ParseResult parse_ftl_source(const SourceSpanText& source, AttributeIndex index) { return Parser(source, index).run(); }

OutlineResult outline_ftl_source(const SourceSpanText& source) { return Parser(source).outline(); }

std::optional<Entry> parse_ftl_entry(const SourceSpanText& source, const EntryOutline& outline, NodeArena& nodes) {
  // The parser's error is dropped with it; the caller learns only that these bytes did not give
  // the outlined entry.
  return Parser(source, nodes).parse_one(outline);
}

}  // namespace velto::fluent
