// The contract projection of a whole template: parse it, project the
// top-level element list (and through it every body and tag), take the
// comment inventory. The projection decides which white space is layout
// (a Structural gap) and which is content (an Exact gap), and tests that
// every position of the syntax tree points at its text.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "template_formatter/block_rules.h"
#include "template_formatter/projection.h"
#include "template_formatter/projection_sink.h"
#include "template_formatter/python_projection.h"
#include "template_parser/ast.h"

namespace velto::template_formatter {

// Where a projected template stands. In the document an element moves as a
// whole: the indentation of the lines that begin in its body's gaps and
// texts is layout wherever the body's white space is not free already. A
// template nested in an attribute value keeps every byte of it.
enum class ProjectedText : std::uint8_t { Document, AttributeValue };

// `memo`, when given, keeps the projections of Python fragments for the
// next projection that meets the same text.
ProjectionResult<DocumentProjection> build_contract_projection(std::string_view text,
                                                               PythonProjectionMemo* memo = nullptr,
                                                               ProjectedText where = ProjectedText::Document);
// The same, from the parse of `text` already made.
ProjectionResult<DocumentProjection> project_document(std::string_view text, const template_parser::Template& tree,
                                                      PythonProjectionMemo* memo = nullptr,
                                                      ProjectedText where = ProjectedText::Document);

// Hands the projection of `text` to `sink` part by part, in document order,
// as the walk meets each; the walk holds no part after handing it on. Fails
// as project_document does; the sink has then seen part of a projection,
// to be dropped.
std::optional<ProjectionError> walk_projection(std::string_view text, const template_parser::Template& tree,
                                               ProjectionSink& sink, PythonProjectionMemo* memo = nullptr,
                                               ProjectedText where = ProjectedText::Document);

// One element list of `source` within [body_start, body_end), judged in
// `context`; `parent_name` absent at the top level. `template_comments` is
// the template's complete comment list.
ProjectionResult<BodyProjection> project_body(std::string_view source,
                                              const std::vector<template_parser::TemplateElement>& elements,
                                              std::uint64_t body_start, std::uint64_t body_end, ContainerClass context,
                                              std::optional<std::string_view> parent_name,
                                              std::span<const template_parser::Comment> template_comments,
                                              PythonProjectionMemo* memo = nullptr,
                                              ProjectedText where = ProjectedText::Document);

}  // namespace velto::template_formatter
