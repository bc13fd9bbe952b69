#pragma once

#include "text/utf8.h"

namespace velto::template_parser {
namespace utf8 = ::velto::utf8;
}
