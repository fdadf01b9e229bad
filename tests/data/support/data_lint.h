#pragma once
// The data lint: loads what the code loads from the data set (the manifest, both skins, the texts, the property
// files, the game tables, the items and locations, the quest files and the playlists), follows every reference
// the code would follow, and records each miss in the data set, so that one run names every fault at once.
#include "tests/data/support/data_set.h"

namespace data_test {

// Every check below, then the files that nothing referred to.
void lint(DataSet& data);

void lint_manifest(DataSet& data);
void lint_skins(DataSet& data);
void lint_texts(DataSet& data);
void lint_properties(DataSet& data);
void lint_tables(DataSet& data);
void lint_items_and_locations(DataSet& data);
// The towns' quest files: holders, talkers, texts and every name their actions and conditions carry.
void lint_quests(DataSet& data);
void lint_sounds_and_music(DataSet& data);
// Every effect and piece of music decoded and measured: loudness in range, no two effects alike, loops seamless.
void lint_sound_quality(DataSet& data);
void lint_names(DataSet& data);
void lint_code_paths(DataSet& data);
void lint_unreferenced(DataSet& data);

} // namespace data_test
