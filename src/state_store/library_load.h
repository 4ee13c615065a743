// Loading the whole library as the JSON text of a PersistedState. The rows are read into records
// while the database lock is held: folders by position then insertion, feeds in insertion order,
// articles newest first by their publishedAt text, each with its body when that body was loaded.
// A load of all bodies reads each body in its article's row; the default load keeps the 50 newest
// bodies in a map until their articles come. The text of the answer is written only after the
// lock is released, so the other library commands wait for the reads alone.
#pragma once

#include <functional>
#include <string>

#include "base/result.h"
#include "database_storage/placement_services.h"
#include "sqlite/connection.h"
#include "state_store/records_snapshot.h"

namespace kavri::store {

// Runs the five statements of a load on CONNECTION (no transaction of its own) and answers the
// library they read. With INCLUDE_ALL_BODIES every body is loaded, else those of the 50 newest
// articles that have one.
// EACH_ARTICLE, when given, sees each article as it is read, before the next row.
using EachLoadedArticle = std::function<void(Article&)>;
Result<PersistedState> load_state_rows(sqlite::Connection& connection, bool include_all_bodies,
                                       const EachLoadedArticle& each_article = {});

// The records of a load: the schema step (until the first load of the run has committed it),
// then the five statements, all under the lock, which is free again when this returns.
Result<PersistedState> load_library_records(const storage::PlacementServices& services,
                                            bool include_all_bodies,
                                            const EachLoadedArticle& each_article = {});

// The schema step of a load on DB (under the lock): the tables made or brought up to date, in a
// transaction of its own.
Status prepare_library_tables(sqlite::Connection& db);

// Called with the loaded records after the lock was released, just before their text is written.
using BeforeLoadWriting = std::function<void(const PersistedState&)>;

// The command load_persisted_state: load_library_records, then the compact JSON text that
// persisted_state_to_json writes.
Result<std::string> load_persisted_state(const storage::PlacementServices& services,
                                         bool include_all_bodies,
                                         const BeforeLoadWriting& before_writing = {});

}  // namespace kavri::store
