#pragma once
// The five playable characters: each a skeleton with rigid pieces of the engine's primitive
// meshes on its bones and four clips (run, take-off, flight, landing), read from
// data/characters/<folder>/skeleton.json and clips.json. The landings are timed for the blink
// that follows a flight: it hides the runner, and so holds its clip, every other 0.05 s, so a
// landing's squash sits at about 0.3 s of clip time, when the falling runner touches down.
#include <filesystem>
#include <memory>
#include <string>

#include "engine/anim/armature.h"
#include "engine/render/material.h"

namespace game::content {

inline constexpr int kCharacterCount = 5;

// The clip name prefixes; a character's clip is the prefix followed by its number (index + 1).
inline constexpr const char* kIdleClip = "Player_00";
inline constexpr const char* kTakeOffClip = "Player_TakeOff_00";
inline constexpr const char* kFlyClip = "Player_Fly_00";
inline constexpr const char* kLandClip = "Player_Land_00";
std::string clipName(const char* prefix, int index);

struct CharacterInfo {
  const char* name;     // shown on the roster
  const char* folder;   // under data/characters
  engine::Color trail;  // the colour of its trail
};
// Index 0-4; another index gives the first character's entry.
const CharacterInfo& characterInfo(int index);

struct CharacterData {
  std::shared_ptr<const engine::anim::SkeletonData> skeleton;  // null: the file was refused
  std::shared_ptr<const engine::anim::ClipSet> clips;          // null: no clips, the bind pose
};
// Reads a character's files from `folder` (a refused file is one log line); the shapes of its
// pieces are checked here, where they are known.
CharacterData loadCharacter(const std::filesystem::path& folder);
// The data of character `index`, read from the game's data folder at the first call and kept
// for the process (each failure is reported once).
const CharacterData& characterData(int index);

struct CharacterLook {
  engine::GameObject* root = nullptr;          // carries the armature; the feet stand at its origin
  engine::anim::Armature* armature = nullptr;  // null when the skeleton could not be read
};
// Builds character `index` under `parent`: a child named after the character with the
// armature, its bones and its pieces, in the bind pose, facing +z. Usable in any scene (the
// run's runner, a roster card); the caller starts its clips. When the skeleton file is refused
// a plain capsule of the same size stands in, so the runner is never invisible.
CharacterLook buildCharacterLook(engine::App& app, engine::GameObject& parent, int index);
// The same from data already loaded (tests, tools).
CharacterLook buildCharacterLook(engine::App& app, engine::GameObject& parent, const CharacterData& data,
                                 const char* name);

}  // namespace game::content
