#pragma once
// The roster's carousel owns the index of the character on show; the run dresses its runner
// from the same index, which keeps its value across scene loads. Only the index lives here so
// far: the carousel itself joins it with the roster screen.
class CharacterSelection {
 public:
  static inline int i = 0;  // 0-4; the character's number on screen is i + 1

  static void resetStatics() { i = 0; }
};
