// Python entry points of the html_transform submodule.
#include <Python.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "html_transform/mark_html.h"
#include "html_transform/transform_html.h"
#include "py/core/args.h"
#include "py/core/build.h"
#include "py/core/convert.h"
#include "py/core/exceptions.h"
#include "py/core/panic.h"
#include "py/core/registry.h"

namespace velto::py {
namespace {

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

std::vector<std::string_view> views_of(const std::vector<std::string>& names) {
  return std::vector<std::string_view>(names.begin(), names.end());
}

// One placeholder as (id, placeholder_html, added_attributes).
Ref placeholder_into_py(const html_transform::MarkedPlaceholder& placeholder) {
  return tuple_of(str_of(placeholder.id), str_of(placeholder.placeholder_html),
                  string_list_of(placeholder.added_attributes));
}

constexpr ParamList<3> kMarkParams{{"html", "root_attributes", "placeholder_attr"}};

PyObject* mark_html(PyObject* /*submodule*/, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guarded(
      [&]() -> PyObject* {
        PyObject* a[3];
        if (!bind_fastcall(kMarkParams.params("mark_html()", 3), args, nargs, kwnames, a)) return nullptr;
        std::string_view html;
        std::vector<std::string> roots;
        std::string_view placeholder_attr;
        if (!convert_arg("html", [&] { return to_str_view(a[0], html); })) return nullptr;
        if (!convert_arg("root_attributes", [&] { return to_string_list(a[1], roots); })) return nullptr;
        if (!convert_arg("placeholder_attr", [&] { return to_str_view(a[2], placeholder_attr); })) {
          return nullptr;
        }
        std::vector<std::string_view> root_views = views_of(roots);
        html_transform::MarkResult result = html_transform::mark_html(html, root_views, placeholder_attr);
        return tuple_of(string_list_of(result.segments), list_of(result.placeholders, placeholder_into_py))
            .release();
      },
      static_cast<PyObject*>(nullptr));
}

constexpr ParamList<5> kTransformParams{{"html", "root_attributes", "all_attributes", "check_end_names",
                                         "track_added_attributes_for_tags_with_this_attribute"}};

Ref captured_into_py(const std::vector<html_transform::CapturedAttributes>& captured) {
  Ref dict = Ref::steal(PyDict_New());
  if (!dict) return dict;
  for (const auto& entry : captured) {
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
        std::vector<std::string_view> root_views = views_of(roots);
        std::vector<std::string_view> all_views = views_of(all);
        html_transform::TransformSettings settings;
        settings.root_attributes = root_views;
        settings.all_attributes = all_views;
        if (tracked) settings.tracked_attribute = std::string_view(*tracked);
        settings.check_end_names = check_end_names.value_or(false);
        html_transform::TransformResult result = html_transform::transform_html(html, settings);
        if (result.error) return raise_message(PyExc_ValueError, result.error->message());
        return tuple_of(str_of(result.html), captured_into_py(result.captured)).release();
      },
      static_cast<PyObject*>(nullptr));
}

}  // namespace

VELTO_PY_REGISTER(register_function({"transform_html", kTransformHtmlDoc, &transform_html}));
VELTO_PY_REGISTER(register_function({"mark_html", kMarkHtmlDoc, &mark_html}));

}  // namespace velto::py
