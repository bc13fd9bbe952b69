// A checked catalog and the cache of checked parses a compiler keeps, keyed
// so that a link unit can look its catalogs up in it.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "i18n/catalog/catalog_check.h"
#include "i18n/error/i18n_error.h"
#include "i18n/request/compile_request.h"

namespace velto::i18n {

// One checked parse, immutable once built; the cache and any number of
// checked catalogs hold it at once (atomic reference counts).
using CachedCatalog = std::shared_ptr<const ParsedCatalog>;

// catalog_cache_key text -> checked parse. Owned by one compiler, kept from
// one compile to the next.
using CompilerCache = std::map<std::string, CachedCatalog, std::less<>>;

// "v1", NUL, package, NUL, layer, NUL, precedence (signed decimal), NUL,
// locale, NUL, path. The source is not part of it.
std::string catalog_cache_key(const CatalogSpec& catalog);

// One catalog that passed its checks: its request fields (path, package,
// layer, locale, source, precedence, missing_param_type) and the shared
// parse. Being a CatalogSpec, it goes straight to the per-catalog helpers
// that locate findings. A linked catalog, whose source is a blank layout,
// also has its message id spans in `definition_ranges`; an authored one
// needs none, since each message starts a line "id =" of its source there.
struct CheckedCatalog : CatalogSpec {
  CachedCatalog parsed;

  // The byte range of message `message_id`'s identifier in `source`.
  std::optional<ByteRange> message_id_span(std::string_view message_id) const;
};

}  // namespace velto::i18n
