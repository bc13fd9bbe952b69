// Python entry points of the html_transform submodule.
#include <Python.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "html_transform/mark_layout.h"
#include "html_transform/transform_html.h"
#include "html_transform/unit_projection.h"
#include "py/core/args.h"
#include "py/core/build.h"
#include "py/core/convert.h"
#include "py/core/exceptions.h"
#include "py/core/panic.h"
#include "py/core/registry.h"
#include "text/utf8.h"

namespace velto::py {
namespace {

// The first line, closed by `--` and a blank line, is the form from which CPython takes
// __text_signature__; keep its names in step with kMarkParams.
constexpr const char* kMarkHtmlDoc =
    "mark_html(html, root_attributes, placeholder_attr)\n--\n\n"
    "Splice attributes onto root-level tags and split the HTML around child placeholder "
    "elements, in a single scan.\n"
    "\n"
    "This is the fast path for rendered HTML. Every start tag at depth 0 receives the root\n"
    "attributes as empty-valued attributes (name=\"\"), placed after its last attribute. A\n"
    "placeholder is an element `<template placeholder_attr=\"id\"></template>` with nothing but\n"
    "white space inside; the HTML is cut around each placeholder so that the caller can join in\n"
    "the child's finished HTML without scanning again. Every other byte is copied verbatim: no\n"
    "re-serialization, no normalization, no escaping. Malformed markup is copied as text and\n"
    "never raises.\n"
    "\n"
    "Args:\n"
    "    html: The HTML text.\n"
    "    root_attributes: Attribute names to add to the tags at depth 0.\n"
    "    placeholder_attr: The attribute that marks a placeholder `<template>`.\n"
    "\n"
    "Returns:\n"
    "    A tuple (segments, placeholders). segments is a list of str, one more than there are\n"
    "    placeholders. placeholders is a list of tuples (id, placeholder_html, added_attributes):\n"
    "    the placeholder attribute's value, the placeholder element's HTML (with the root\n"
    "    attributes when it stood at depth 0) and the list of attribute names added to it.\n"
    "    The marked HTML is segments[0] + placeholders[0][1] + segments[1] + ... + segments[n].\n"
    "\n"
    "Example:\n"
    "    >>> mark_html('<div><template c-render-id=\"c2\"></template></div>',\n"
    "    ...           ['data-cid-c1'], 'c-render-id')\n"
    "    (['<div data-cid-c1=\"\">', '</div>'], [('c2', '<template c-render-id=\"c2\"></template>', [])])\n";

constexpr const char* kTransformHtmlDoc =
    "transform_html(html, root_attributes, all_attributes, *, check_end_names=False, "
    "track_added_attributes_for_tags_with_this_attribute=None)\n--\n\n"
    "Transform given HTML string.\n"
    "\n"
    "The HTML is read as a stream of markup events and written back. On the way, the names of\n"
    "root_attributes are added to the start tags at depth 0 and the names of all_attributes to\n"
    "every start tag and self-closing tag, each as an empty-valued attribute (name=\"\"). Void\n"
    "elements are written as self-closing tags and their end tags are dropped; the bodies of\n"
    "script, style, textarea and title are copied as text.\n"
    "\n"
    "When track_added_attributes_for_tags_with_this_attribute is given, every tag that carries\n"
    "that attribute (with a quoted value) is recorded: the result maps the attribute's value to\n"
    "the names added to that tag. With check_end_names, every end tag must repeat the name of\n"
    "the element it closes.\n"
    "\n"
    "Args:\n"
    "    html: The HTML text.\n"
    "    root_attributes: Attribute names to add to the tags at depth 0.\n"
    "    all_attributes: Attribute names to add to every start and self-closing tag.\n"
    "    check_end_names: Require end tags to match their start tags. Defaults to False.\n"
    "    track_added_attributes_for_tags_with_this_attribute: The attribute whose values key\n"
    "        the returned dict. Defaults to None (no tracking).\n"
    "\n"
    "Returns:\n"
    "    A tuple (html, captured): the transformed HTML as str, and a dict from the tracked\n"
    "    attribute's values to lists of the attribute names added to those tags.\n"
    "\n"
    "Raises:\n"
    "    ValueError: If the HTML is malformed or cannot be parsed.\n"
    "\n"
    "Example:\n"
    "    >>> transform_html('<div data-id=\"123\"><p>Hello</p></div>', ['data-root-id'],\n"
    "    ...                ['data-v-123'], track_added_attributes_for_tags_with_this_attribute='data-id')\n"
    "    ('<div data-id=\"123\" data-root-id=\"\" data-v-123=\"\"><p data-v-123=\"\">Hello</p></div>',\n"
    "     {'123': ['data-root-id', 'data-v-123']})\n";

// The views point into `names`, which must outlive them and stay unchanged meanwhile.
std::vector<std::string_view> views_of(const std::vector<std::string>& names) {
  return std::vector<std::string_view>(names.begin(), names.end());
}

// Maps offsets in the text the scan read to offsets in the str, so that
// results are sliced from the caller's str instead of decoding copies. The
// scan reads either the str's own code points, one byte each (offsets map
// to themselves), or its UTF-8 form: then each step costs the distance from
// the previous offset.
class CodePointOffsets {
 public:
  CodePointOffsets(std::string_view utf8, bool code_points) : utf8_(utf8), code_points_(code_points) {}

  // Moves the remembered position to `byte` and counts only the characters passed over. In the
  // UTF-8 text `aé<`, offset 3 after 0 adds the two characters of `aé` and gives 2; going back to
  // offset 1 then takes one off and gives 1. Steps back do occur: a placeholder's id is sliced
  // before the placeholder that encloses it.
  Py_ssize_t operator()(std::size_t byte) {
    if (code_points_) return static_cast<Py_ssize_t>(byte);
    if (byte >= byte_) {
      chars_ += lead_bytes(byte_, byte);
    } else {
      chars_ -= lead_bytes(byte, byte_);
    }
    byte_ = byte;
    return static_cast<Py_ssize_t>(chars_);
  }

 private:
  // Needs from <= to, which is why the caller swaps the two for a step back: the difference is
  // unsigned.
  std::size_t lead_bytes(std::size_t from, std::size_t to) const {
    return utf8::count_chars(utf8_.substr(from, to - from));
  }

  std::string_view utf8_;
  bool code_points_;
  // Invariant: chars_ is the number of code points before byte_. The two change together, and both
  // start at 0.
  std::size_t byte_ = 0;
  std::size_t chars_ = 0;
};

// The text the marker scan reads for a str. The scan stops only at ASCII
// bytes and compares names with ASCII ones, so a str stored one byte per
// code point is scanned as it is, and a wider one as a copy with one byte
// per code point (ASCII kept, the rest 0x80): no UTF-8 encoding, and
// offsets are code point offsets. Only a placeholder attribute name beyond
// ASCII needs the UTF-8 form, to compare names byte for byte.
class ScanText {
 public:
  // Step one, before the other arguments: takes `html` apart, raising as
  // the UTF-8 conversion would for a non-str or a lone surrogate.
  bool take(PyObject* html) {
    // Borrowed: the caller's argument keeps the str alive, and settle() reads it again.
    html_ = html;
    if (!PyUnicode_Check(html)) return convert_arg("html", [&] { return to_str_view(html, text_); });
    const auto length = static_cast<std::size_t>(PyUnicode_GET_LENGTH(html));
    const void* data = PyUnicode_DATA(html);
    switch (PyUnicode_KIND(html)) {
      // No copy: the view points into the str's own buffer. An é is the single byte 0xE9 here, not
      // its two UTF-8 bytes.
      case PyUnicode_1BYTE_KIND: text_ = std::string_view(static_cast<const char*>(data), length); return true;
      case PyUnicode_2BYTE_KIND:
        // Left uninitialized, one byte for each code point. For `a€<` the scan is to read `a`,
        // 0x80, `<`, which puts `<` at offset 2, its index in the str; in UTF-8 it would stand at
        // 4.
        projected_ = std::make_unique_for_overwrite<char[]>(length);
        if (html_transform::project_units(static_cast<const std::uint16_t*>(data), length, projected_.get())) break;
        return convert_arg("html", [&] { return to_str_view(html, text_); });
      default:
        projected_ = std::make_unique_for_overwrite<char[]>(length);
        if (html_transform::project_units(static_cast<const std::uint32_t*>(data), length, projected_.get())) break;
        return convert_arg("html", [&] { return to_str_view(html, text_); });
    }
    // Reached only by the two wide kinds after a successful projection; the other paths have set
    // text_ themselves and returned.
    text_ = std::string_view(projected_.get(), length);
    return true;
  }

  // Step two, with the placeholder attribute name (a str) at hand.
  bool settle(PyObject* placeholder_attr) {
    // Either one being ASCII is enough. An ASCII html has the same bytes in UTF-8, and an ASCII
    // name can't match a byte above 0x7F, however such characters are represented. If both go
    // beyond ASCII, an é in the name is two bytes and would never equal the 0xE9 or 0x80 in the
    // text. Both must be known to be str objects by now, since the macro reads the object's header
    // unchecked.
    if (PyUnicode_IS_ASCII(html_) || PyUnicode_IS_ASCII(placeholder_attr)) {
      code_points_ = true;
      return true;
    }
    // For a wide str text_ still points into this buffer, so it must not be read until the
    // conversion below has replaced it. code_points_ stays false, which makes CodePointOffsets
    // count characters.
    projected_.reset();
    return convert_arg("html", [&] { return to_str_view(html_, text_); });
  }

  std::string_view text() const { return text_; }
  bool code_points() const { return code_points_; }

 private:
  PyObject* html_ = nullptr;
  std::string_view text_;
  // Owns the bytes text_ views for a wide str and is null for a one-byte one, so views from text()
  // must not outlive this object.
  std::unique_ptr<char[]> projected_;
  bool code_points_ = false;
};

// Builds the str for one range of the marked HTML: slices of `input` with
// `root_text` at the splice points.
class MarkAssembler {
 public:
  // Keeps `input`, `layout` and `root_text` without owning them, and a view of the scanned text:
  // all four must outlive the assembler.
  MarkAssembler(PyObject* input, const ScanText& text, const html_transform::MarkLayout& layout, PyObject* root_text)
      : input_(input), offsets_(text.text(), text.code_points()), layout_(layout), root_text_(root_text) {}

  Ref range(std::size_t begin, std::size_t end) {
    // Looking at the next splice alone is enough because splices are in ascending order and ranges
    // are asked for from left to right. A splice exactly at `end` still belongs to this range.
    // Without one, the range is a plain slice of the input.
    if (next_splice_ >= layout_.splices.size() || layout_.splices[next_splice_] > end) {
      return slice(begin, end);
    }
    // Both must be ASCII, as ascii_range copies raw bytes into a str created for code points up to
    // 127. An input that is merely one byte wide, with an é for instance, takes the list below.
    if (PyUnicode_IS_ASCII(input_) && PyUnicode_IS_ASCII(root_text_)) return ascii_range(begin, end);
    Ref parts = Ref::steal(PyList_New(0));
    if (!parts) return parts;
    bool failed = false;
    // The first failure sticks: later parts are no longer appended, and the null Ref returned
    // below passes on the Python error already set. PyList_Append takes its own reference, so a
    // temporary part may go afterwards.
    auto add = [&](const Ref& part) { failed = failed || !part || PyList_Append(parts.get(), part.get()) < 0; };
    html_transform::for_each_piece(
        layout_, next_splice_, begin, end,
        [&](std::size_t from, std::size_t to) {
          // A splice at the very start or end of the range leaves an empty piece, which needs no
          // str.
          if (from < to) add(slice(from, to));
        },
        [&] { add(Ref::borrow(root_text_)); });
    if (failed) return Ref();
    Ref empty = Ref::steal(PyUnicode_New(0, 0));
    if (!empty) return empty;
    return Ref::steal(PyUnicode_Join(empty.get(), parts.get()));
  }

  // The same for ASCII text: one str written in place, offsets are indexes.
  Ref ascii_range(std::size_t begin, std::size_t end) {
    const auto root_size = static_cast<std::size_t>(PyUnicode_GET_LENGTH(root_text_));
    std::size_t splices = 0;
    // Counted ahead with a separate index, because a str is allocated at its final length and
    // next_splice_ has to stay put for the copying pass. The condition must pick the same splices
    // as for_each_piece does, or the copies would not fit the allocation exactly. With `<div>`,
    // one splice at 4 and the 15 characters of ` data-cid-c1=""`, the length is 5 + 1 * 15 = 20.
    for (std::size_t i = next_splice_; i < layout_.splices.size() && layout_.splices[i] <= end; ++i) ++splices;
    Ref out = Ref::steal(PyUnicode_New(static_cast<Py_ssize_t>(end - begin + splices * root_size), 127));
    if (!out) return out;
    const auto* input = PyUnicode_1BYTE_DATA(input_);
    const auto* root = PyUnicode_1BYTE_DATA(root_text_);
    // Writing into a str is allowed only while nobody else has seen it, so it is filled before it
    // is returned.
    Py_UCS1* at = PyUnicode_1BYTE_DATA(out.get());
    html_transform::for_each_piece(
        layout_, next_splice_, begin, end,
        [&](std::size_t from, std::size_t to) {
          std::memcpy(at, input + from, to - from);
          at += to - from;
        },
        [&] {
          std::memcpy(at, root, root_size);
          at += root_size;
        });
    return out;
  }

  Ref slice(std::size_t begin, std::size_t end) {
    // Taken in a statement of its own, so that the offsets are walked from begin to end and not in
    // whatever order the arguments are evaluated.
    Py_ssize_t from = offsets_(begin);
    return Ref::steal(PyUnicode_Substring(input_, from, offsets_(end)));
  }

 private:
  PyObject* input_;
  CodePointOffsets offsets_;
  const html_transform::MarkLayout& layout_;
  PyObject* root_text_;
  std::size_t next_splice_ = 0;
};

// One placeholder as (id, placeholder_html, added_attributes).
Ref placeholder_into_py(MarkAssembler& assembler, const html_transform::PlaceholderSpan& span,
                        const std::vector<std::string>& root_attributes) {
  // Cut with slice(), not range(), so that no root text gets into the id and next_splice_ still
  // stands before the placeholder's own splice.
  Ref id = assembler.slice(span.id_begin, span.id_end);
  Ref html = assembler.range(span.begin, span.end);
  // A named empty list lets the conditional below yield a reference; a temporary there would copy
  // the root attributes for each placeholder.
  static const std::vector<std::string> kNone;
  return tuple_of(std::move(id), std::move(html), string_list_of(span.at_root ? root_attributes : kNone));
}

constexpr ParamList<3> kMarkParams{{"html", "root_attributes", "placeholder_attr"}};

PyObject* mark_html(PyObject* /*submodule*/, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guarded(
      [&]() -> PyObject* {
        PyObject* a[3];
        if (!bind_fastcall(kMarkParams.params("mark_html()", 3), args, nargs, kwnames, a)) return nullptr;
        ScanText html;
        std::vector<std::string> roots;
        std::string_view placeholder_attr;
        // Arguments are converted in the order of the signature, so with several bad ones the
        // first is the one reported.
        if (!html.take(a[0])) return nullptr;
        if (!convert_arg("root_attributes", [&] { return to_string_list(a[1], roots); })) return nullptr;
        if (!convert_arg("placeholder_attr", [&] { return to_str_view(a[2], placeholder_attr); })) {
          return nullptr;
        }
        // Only now is the placeholder name known to be a str. This may replace the scanned text,
        // so html.text() is first read after it.
        if (!html.settle(a[2])) return nullptr;
        std::string root_text;
        // Each name brings its own leading space, so the text fits directly behind a tag name or a
        // last attribute: names `a` and `b` give ` a="" b=""`.
        for (const std::string& name : roots) root_text.append(" ").append(name).append("=\"\"");
        Ref root_str = str_of(root_text);
        if (!root_str) return nullptr;

        html_transform::MarkLayout layout = html_transform::mark_layout(html.text(), placeholder_attr);
        if (root_text.empty()) layout.splices.clear();  // nothing to insert: keep ranges whole
        MarkAssembler assembler(a[0], html, layout, root_str.get());

        // The slots start out null and PyList_SET_ITEM fills them, taking over the reference given
        // up by release(). An early return frees a partly filled list correctly, since null slots
        // are allowed.
        Ref segments = Ref::steal(PyList_New(static_cast<Py_ssize_t>(layout.placeholders.size() + 1)));
        Ref placeholders = Ref::steal(PyList_New(static_cast<Py_ssize_t>(layout.placeholders.size())));
        if (!segments || !placeholders) return nullptr;
        std::size_t segment_begin = 0;
        Py_ssize_t index = 0;
        for (const html_transform::PlaceholderSpan& span : layout.placeholders) {
          // Segments and placeholders cover the input in turn, without gap or overlap, and must be
          // built in this order because the assembler does not look back for splices. In the
          // docstring's example the ranges are 0 to 5, 5 to 43 and 43 to 49.
          Ref segment = assembler.range(segment_begin, span.begin);
          if (!segment) return nullptr;
          PyList_SET_ITEM(segments.get(), index, segment.release());
          Ref placeholder = placeholder_into_py(assembler, span, roots);
          if (!placeholder) return nullptr;
          PyList_SET_ITEM(placeholders.get(), index, placeholder.release());
          segment_begin = span.end;
          ++index;
        }
        // Also runs without any placeholder, when it is the whole text. The end is an offset in
        // the scanned text, which for the UTF-8 form is not the length of the str.
        Ref last = assembler.range(segment_begin, html.text().size());
        if (!last) return nullptr;
        PyList_SET_ITEM(segments.get(), index, last.release());
        return tuple_of(std::move(segments), std::move(placeholders)).release();
      },
      static_cast<PyObject*>(nullptr));
}

// The order of the names fixes the indexes into `a` in transform_html.
constexpr ParamList<5> kTransformParams{{"html", "root_attributes", "all_attributes", "check_end_names",
                                         "track_added_attributes_for_tags_with_this_attribute"}};

Ref captured_into_py(const std::vector<html_transform::CapturedAttributes>& captured) {
  Ref dict = Ref::steal(PyDict_New());
  if (!dict) return dict;
  for (const auto& entry : captured) {
    // PyDict_SetItem adds references of its own, so `key` and `names` drop theirs at the end of
    // each round. If two entries have the same value, the later list replaces the earlier: ('1',
    // [a]) followed by ('1', [b]) leaves {'1': ['b']}.
    Ref key = str_of(entry.value);
    if (!key) return Ref();
    Ref names = string_list_of(entry.added);
    if (!names) return Ref();
    if (PyDict_SetItem(dict.get(), key.get(), names.get()) < 0) return Ref();
  }
  return dict;
}

PyObject* transform_html(PyObject* /*submodule*/, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guarded(
      [&]() -> PyObject* {
        PyObject* a[5];
        // check_end_names and the tracked attribute may also come by position.
        if (!bind_fastcall(kTransformParams.params("transform_html()", 3), args, nargs, kwnames, a)) {
          return nullptr;
        }
        std::string_view html;
        std::vector<std::string> roots;
        std::vector<std::string> all;
        std::optional<bool> check_end_names;
        std::optional<std::string> tracked;
        if (!convert_arg("html", [&] { return to_str_view(a[0], html); })) return nullptr;
        if (!convert_arg("root_attributes", [&] { return to_string_list(a[1], roots); })) return nullptr;
        if (!convert_arg("all_attributes", [&] { return to_string_list(a[2], all); })) return nullptr;
        if (!convert_arg("check_end_names", [&] { return to_opt_flag(a[3], check_end_names); })) {
          return nullptr;
        }
        if (!convert_arg("track_added_attributes_for_tags_with_this_attribute",
                         [&] { return to_opt_string(a[4], tracked); })) {
          return nullptr;
        }
        // These views and the strings behind them are locals of this call, so they are still there
        // when the transform reads them through `settings`.
        std::vector<std::string_view> root_views = views_of(roots);
        std::vector<std::string_view> all_views = views_of(all);
        html_transform::TransformSettings settings;
        settings.root_attributes = root_views;
        settings.all_attributes = all_views;
        // Left at its default when the argument was not given. The view points into `tracked`,
        // which lives until the return.
        if (tracked) settings.tracked_attribute = std::string_view(*tracked);
        settings.check_end_names = check_end_names.value_or(false);
        // Qualified, since the plain name means this entry point itself.
        html_transform::TransformResult result = html_transform::transform_html(html, settings);
        // An error discards the whole result: neither partial HTML nor captured attributes reach
        // the caller.
        if (result.error) return raise_message(PyExc_ValueError, result.error->message());
        return tuple_of(str_of(result.html), captured_into_py(result.captured)).release();
      },
      static_cast<PyObject*>(nullptr));
}

}  // namespace

// The name must equal the one that opens the docstring: CPython recognizes the signature line only
// when it starts with the function's own name.
VELTO_PY_REGISTER(register_function({"transform_html", kTransformHtmlDoc, &transform_html}));
VELTO_PY_REGISTER(register_function({"mark_html", kMarkHtmlDoc, &mark_html}));

}  // namespace velto::py
