/*
 * Turns a compile result, given as JSON text or as an object of this process, into a
 * CompiledCatalogState ready to resolve messages. Both ways meet in prepare_state, which checks
 * the manifest, builds one Fluent bundle per artifact text and indexes the manifest's entries.
 * finish_compile_result_load then moves the remaining members of the document into the state. The
 * index points at manifest entries from the first half on, so the very result that was prepared
 * must reach the second half, by move and with its manifest unchanged.
 */
#include "i18n/runtime/artifact_loader.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <iterator>
#include <thread>
#include <vector>

#include "fluent/parser.h"
#include "i18n/artifact/artifact_json.h"
#include "i18n/artifact/artifact_revision.h"
#include "i18n/locale/check_canonical.h"
#include "i18n/locale/locale_id.h"
#include "i18n/registry/registry_validation.h"
#include "i18n/runtime/runtime_bundle.h"
#include "i18n/runtime/slot_marker.h"
#include "platform/worker_thread.h"

namespace velto::i18n::runtime {

namespace {

I18nError manifest_error(std::string_view output, std::string_view what) {
  std::string message = "manifest output ";
  message += output;
  message += what;
  return I18nError::make(I18nErrorCode::ArtifactManifest, std::move(message));
}

// Walks the two containers side by side, so names must agree in iteration order as well as in
// type. A parameter present on one side alone fails on the size or on the first name that differs.
bool contract_matches_interface(const ManifestEntry& entry) {
  // Equal sizes are what keep `param` from running past the end of the interface in the loop.
  if (entry.contract.size() != entry.interface.size()) return false;
  auto param = entry.interface.begin();
  for (const auto& [name, type] : entry.contract) {
    if (name != param->first || type != param->second.type_name) return false;
    ++param;
  }
  return true;
}

// The definition's span must hold something: a start of 10 with an end of 10 is refused, an end of
// 11 passes.
bool ownership_complete(const ManifestEntry& e) {
  return !e.definition->owner.empty() && !e.definition->owner_source_locale.empty() &&
         !e.definition->definition_path.empty() && e.definition->definition_start < e.definition->definition_end &&
         !e.internal_id.empty() && !e.selected_layer.empty() && !e.selected_path.empty();
}

std::optional<I18nError> check_manifest(const CompileResult& doc, const SharedArtifactTexts& artifacts) {
  const char* present_locale = nullptr;  // the text of the last bundle locale found
  for (const auto& [locale, outputs] : doc.manifest) {
    if (auto error = locale::check_canonical_locale(locale, "artifact manifest locale")) return error;
    for (const auto& [output, entry] : outputs) {
      // Compares addresses, not characters: a run of entries sharing one locale text costs a
      // single lookup. Equal text at another address merely costs one more. The pointer is stored
      // after the lookup succeeds, so a missing bundle is never skipped.
      if (entry.bundle_locale.data() != present_locale) {
        if (!artifacts.contains(entry.bundle_locale)) {
          return manifest_error(output, " selects missing bundle " + entry.bundle_locale);
        }
        present_locale = entry.bundle_locale.data();
      }
      if (!contract_matches_interface(entry)) {
        return I18nError::make(I18nErrorCode::ArtifactInterface,
                               "manifest output " + output + " has conflicting contract metadata");
      }
      if (!ownership_complete(entry)) return manifest_error(output, " has incomplete ownership metadata");
    }
  }
  return std::nullopt;
}

std::vector<std::string> syntax_error_messages(const std::vector<fluent::FtlSyntaxError>& errors) {
  std::vector<std::string> out;
  out.reserve(errors.size());
  for (const fluent::FtlSyntaxError& error : errors) out.push_back(error.message());
  return out;
}

// Builds the bundle of one artifact locale, or gives the first error in the order locale, runtime
// setup, syntax, conflicts. It touches nothing but its own bundle and reads `formats`, which is
// what lets prepare_state run several calls at once.
I18nResult<fluent::FluentBundle> build_bundle(std::string_view locale_key, const fluent::SourceSpanText& text,
                                              const ValidatedRegistry& formats) {
  const locale::LocaleParseResult parsed = locale::parse_locale_id(locale_key);
  if (!parsed.locale) {
    return I18nError::make(I18nErrorCode::ArtifactLocale, "invalid artifact locale " + std::string(locale_key) + ": " +
                                                              std::string(locale::describe(parsed.error)));
  }
  // The bundle's language list: the language-identifier part alone.
  std::string language;
  locale::append_language_id(language, parsed.locale->id);
  // Parsed again because cutting the locale down to its language part gives a new text, which has
  // to be a valid locale by itself before the bundle is made with it.
  const locale::LocaleParseResult language_id = locale::parse_locale_id(language);
  if (!language_id.locale) {
    return I18nError::make(I18nErrorCode::ArtifactLocale, "invalid Fluent locale " + std::string(locale_key) + ": " +
                                                              std::string(locale::describe(language_id.error)));
  }
  fluent::FluentBundle bundle(std::move(language));
  // The bundle adds no isolating marks: velto_text_function and number_function wrap their own
  // results, and slot markers and plural categories have to stay bare.
  bundle.set_use_isolating(false);
  // Receives the whole parsed locale, not just the language part the bundle was constructed with.
  if (auto error = build_runtime_bundles(bundle, *parsed.locale, formats)) return std::move(*error);

  // The whole text is read here, for its errors, but its entries are built
  // only when first formatted: most processes format a few of them.
  fluent::OutlineResult outline = fluent::outline_ftl_source(text);
  if (!outline.errors.empty()) {
    return I18nError::make(
        I18nErrorCode::ArtifactSource,
        "invalid linked artifact: " + fluent::describe_error_list(syntax_error_messages(outline.errors)));
  }
  // Reached with an outline free of errors, whose entries are handed over here. A single conflict
  // refuses the whole bundle instead of letting one entry win.
  const std::vector<std::string> conflicts = bundle.add_outlined_text(text, std::move(outline.entries));
  if (!conflicts.empty()) {
    return I18nError::make(I18nErrorCode::ArtifactConflict,
                           "artifact resource conflict: " + fluent::describe_error_list(conflicts));
  }
  return bundle;
}

// Everything of a load that only reads the document: the manifest checks,
// the bundles and each entry's message.
I18nResult<LoadPreparation> prepare_state(const CompileResult& doc, const SharedArtifactTexts& artifacts,
                                          ValidatedRegistry formats) {
  // Has to come first: it proves that each entry's bundle locale is a key of `artifacts`, which
  // the unchecked lookup in the index loop below relies on.
  if (auto error = check_manifest(doc, artifacts)) return std::move(*error);

  LoadPreparation prepared;
  prepared.state = std::make_shared<CompiledCatalogState>();
  CompiledCatalogState& state = *prepared.state;
  state.artifacts = artifacts;
  // The bundles share nothing: the first few (no more than the cores to
  // spare) are built on threads of their own, the rest on this one in turn
  // (a request may name any number of locales), and the first failure in
  // locale order is the one reported.
  const std::size_t max_threads = std::min<std::size_t>(7, std::max(1u, std::thread::hardware_concurrency()) - 1);
  // A deque, because adding or removing at its end leaves the other elements where they are while
  // their threads run.
  std::deque<platform::AsyncValue<I18nResult<fluent::FluentBundle>>> building;
  std::vector<I18nResult<fluent::FluentBundle>> built;
  const auto build = [&formats](const std::string& locale, const fluent::SourceSpanText& text) {
    return build_bundle(locale, text, formats);
  };
  for (auto it = artifacts.begin(); it != artifacts.end(); ++it) {
    // The last locale stays on this thread, so it works instead of just waiting. Once one bundle
    // has been built here no more threads are started, so the threaded locales are always the
    // first ones in key order. With 4 cores, 3 locales put two on threads and one here; 10 locales
    // put three on threads and seven here.
    if (std::next(it) != artifacts.end() && built.empty() && building.size() < max_threads) {
      if (building.emplace_back().start([&build, it] { return build(it->first, it->second); })) continue;
      building.pop_back();  // no thread to be had: this one and the rest are built here
    }
    built.push_back(build(it->first, it->second));
  }
  auto next_built = built.begin();
  std::size_t index = 0;
  for (const auto& [locale, artifact_text] : artifacts) {
    // Joins the two groups back into key order: with two threaded bundles and one built here,
    // indexes 0 and 1 come from `building` and index 2 from `built`. This holds only while the
    // threaded locales form an unbroken prefix.
    I18nResult<fluent::FluentBundle> bundle =
        index < building.size() ? building[index].get() : std::move(*next_built++);
    ++index;
    if (!bundle) return std::move(bundle.error());
    state.bundles.emplace(locale, std::move(bundle.value()));
  }
  std::size_t output_count = 0;
  for (const auto& [locale, outputs] : doc.manifest) output_count += outputs.size();
  state.outputs.reserve(output_count);
  // Entries of one bundle locale come in runs and share its text.
  const char* last_locale = nullptr;
  const fluent::FluentBundle* bundle = nullptr;
  for (const auto& [locale, outputs] : doc.manifest) {
    for (const auto& [output, entry] : outputs) {
      if (entry.bundle_locale.data() != last_locale) {
        // No check for the end is needed: the manifest check found this locale among the
        // artifacts, and the loop above stored a bundle for each of them. The address may be kept
        // in the index because map elements don't move when others are added.
        bundle = &state.bundles.find(entry.bundle_locale)->second;
        last_locale = entry.bundle_locale.data();
      }
      const std::optional<fluent::MessageSlot> message = bundle->find_message(entry.internal_id);
      // A message that exists but has no value, such as one with attributes alone, is refused like
      // a missing one, so each indexed output has a pattern to format.
      if (!message || !bundle->message_has_value(*message)) {
        return manifest_error(output, " for " + locale + " selects missing internal message " + entry.internal_id);
      }
      // Over the document's own entries and keys: they stay where they are
      // when the document's manifest becomes the state's.
      state.outputs.insert(locale, output, ResolvedOutput{&entry, bundle, *message});
    }
  }
  // Key order matters here: a window may span the join between two neighbouring texts, so another
  // order would give other windows.
  std::vector<std::string_view> texts;
  texts.reserve(artifacts.size());
  for (const auto& [locale, artifact_text] : artifacts) texts.push_back(artifact_text.text());
  add_joined_marker_windows(texts, state.marker_windows);
  // The registry is given away last, since the bundle builds above read it by reference.
  state.formats_revision = std::move(formats.revision);
  state.formats = std::move(formats.registry);
  return prepared;
}

// The manifest checks and the state of a document whose versions, format
// registry and revision are known to hold.
I18nResult<std::shared_ptr<const CompiledCatalogState>> build_state(CompileResult doc, ValidatedRegistry formats) {
  // Leaves the texts of `doc` empty, so the artifact revision has to be hashed before this
  // function is called.
  const SharedArtifactTexts artifacts = share_artifact_texts(doc.artifacts);
  auto prepared = prepare_state(doc, artifacts, std::move(formats));
  if (!prepared) return std::move(prepared.error());
  // The document goes on by move. A copy would leave the index pointing at the entries of a
  // manifest that dies with this call.
  return finish_compile_result_load(std::move(prepared.value()), std::move(doc));
}

}  // namespace

// Each check relies on those before it: the registry revision is confirmed before it goes into the
// artifact hash, and no bundle is built until that hash matches.
I18nResult<std::shared_ptr<const CompiledCatalogState>> load_compiled_artifact(std::string_view text) {
  CompileResult doc;
  json::ReadError read_error;
  if (!read_compile_result(text, doc, read_error)) {
    return I18nError::make(I18nErrorCode::ArtifactJson, "invalid compiled artifact: " + read_error.text());
  }
  if (doc.schema_version != kCompiledSchemaVersion) {
    return I18nError::make(I18nErrorCode::ArtifactVersion, "expected compiled schema " +
                                                               std::to_string(kCompiledSchemaVersion) + ", got " +
                                                               std::to_string(doc.schema_version));
  }
  if (doc.compiler_version != kCompilerVersion) {
    return I18nError::make(I18nErrorCode::CompilerVersion, "artifact compiler version " + doc.compiler_version +
                                                               " does not match runtime version " +
                                                               std::string(kCompilerVersion));
  }
  // Validation consumes its argument, hence the clone: the document's own registry is still needed
  // for the hash below.
  auto validated = validate_format_registry(doc.formats.clone());
  if (!validated) return std::move(validated.error());
  ValidatedRegistry& formats = validated.value();
  if (formats.revision != doc.formats_revision) {
    return I18nError::make(I18nErrorCode::FormatRevision,
                           "compiled format registry revision does not match its contents");
  }
  // Hashed as it is written: the input of a large compile is several times
  // its artifact text.
  if (artifact_revision_of(doc.compiler_version, i18n::artifact_views(doc.artifacts), doc.manifest, doc.source_maps,
                           doc.diagnostics, doc.formats, formats.revision) != doc.revision) {
    return I18nError::make(I18nErrorCode::ArtifactRevision,
                           "compiled artifact revision does not match its semantic contents");
  }
  return build_state(std::move(doc), std::move(formats));
}

SharedArtifactTexts share_artifact_texts(ArtifactTexts& texts) {
  SharedArtifactTexts shared;
  for (auto& [locale, text] : texts) shared.emplace(locale, fluent::new_shared_source(std::move(text)));
  return shared;
}

ArtifactViews artifact_views(const SharedArtifactTexts& texts) {
  ArtifactViews views;
  views.reserve(texts.size());
  for (const auto& [locale, text] : texts) views.emplace_back(locale, text.text());
  return views;
}

// Runs both halves in turn on the calling thread, with the default registry check. Taking the
// texts out first leaves `result` without them, but its manifest stays in place for the index.
I18nResult<std::shared_ptr<const CompiledCatalogState>> load_compile_result(CompileResult result) {
  const SharedArtifactTexts artifacts = share_artifact_texts(result.artifacts);
  auto prepared = prepare_compile_result_load(result, artifacts);
  if (!prepared) return std::move(prepared.error());
  return finish_compile_result_load(std::move(prepared.value()), std::move(result));
}

I18nResult<LoadPreparation> prepare_compile_result_load(const CompileResult& result,
                                                        const SharedArtifactTexts& artifacts, RegistryCheck check) {
  // The registry is cloned on either path, because the result is const here and the state needs a
  // registry of its own.
  if (check == RegistryCheck::done_by_compile) {
    return prepare_state(result, artifacts, ValidatedRegistry{result.formats.clone(), result.formats_revision});
  }
  auto validated = validate_format_registry(result.formats.clone());
  if (!validated) return std::move(validated.error());
  return prepare_state(result, artifacts, std::move(validated.value()));
}

// Takes over what the first half left out. The result's registry and texts are not taken again:
// the state received its own during preparation.
std::shared_ptr<const CompiledCatalogState> finish_compile_result_load(LoadPreparation prepared, CompileResult result) {
  CompiledCatalogState& state = *prepared.state;
  // A swap moves no entry (nor a key), so the index built over the result's
  // manifest now points into the state's.
  state.manifest.swap(result.manifest);
  state.revision = std::move(result.revision);
  state.source_maps = std::move(result.source_maps);
  state.stats = result.stats;
  state.diagnostics = std::move(result.diagnostics);
  // From here on the state is reachable as const, which is what lets threads share it without a
  // lock.
  return std::shared_ptr<const CompiledCatalogState>(std::move(prepared.state));
}

}  // namespace velto::i18n::runtime
