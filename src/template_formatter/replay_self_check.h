// A build with VELTO_CHECK_REPLAY plans every text whose plan took walks
// from elsewhere (the last plan of the run, or the memo) once more from
// scratch, and aborts at the first difference: a way to run the test suite
// and generated templates against the replay.
#pragma once

#include <string>
#include <string_view>

#include "template_formatter/plan.h"
#include "template_formatter/python_bridge.h"
#include "template_parser/ast.h"

namespace velto::template_formatter {

// The first difference between two plans ("" when there is none): every
// record of every list and where each comment was placed.
std::string plan_difference(const StructuralPlan& a, const StructuralPlan& b);

// Plans `text` without any memory and aborts the process, printing the
// text and the difference, unless that plan is `plan`.
void abort_unless_walked_alike(const StructuralPlan& plan, std::string_view text,
                               const template_parser::Template& parsed, const PythonBridge& python);

}  // namespace velto::template_formatter
