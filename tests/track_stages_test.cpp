// The stage machine: the kind of each laid tile in every stage, the stage ends and the thunder.
#include <gtest/gtest.h>

#include <string>

#include "game/services/audio_manager.h"
#include "game/services/orvik_memory_handler.h"
#include "game/track/tile_manager.h"
#include "game_test_support.h"

namespace {

// Works the stage machine one tile at a time: a LoadStages call lays a tile by the pattern of the
// current stage and may move on to the next stage. The tests set stage and n, which is
// noOfTileGapPlane, then read back the tile's kind, the marker, the cube flags and the trace.
// Nothing here runs the tile trigger, so level and n move only where a test moves them or a stage
// end resets them. L in names and comments is levelChangeCount.
class Stages : public ::testing::Test {
 protected:
  Stages() : tm(game.app().createObject("tm").addComponent<TileManager>()) {
    game.app().createObject("board").addComponent<AudioManager>();  // thunder shows in the trace
    tm.levelChangeCount = 0;
    tm.onStart();  // the start counters, and no tiles laid
    // L is 3 from here on, so stages from -1 up end at the first LoadStages call that finds n at
    // 4.
    tm.levelChangeCount = 3;
  }
  // P for a plain tile, V for a variant, one letter per LoadStages call.
  std::string kinds(int count) {
    // The calls have lasting effects, so tests also use kinds() just to lay tiles and ignore the
    // letters.
    std::string s;
    for (int i = 0; i < count; ++i) {
      tm.LoadStages();
      const int k = tm.kindOfLastTile();
      EXPECT_GE(k, 0);
      EXPECT_LE(k, 28);
      s += k == 0 ? 'P' : 'V';
    }
    return s;
  }
  void enter(int stage, int n = 1) {
    // Only stage and n are set; level and the pattern's own counters keep what earlier calls left
    // in them.
    tm.stages = stage;
    tm.noOfTileGapPlane = n;
  }
  test::GameApp game;
  TileManager& tm;
};

struct SequenceCase {
  const char* name;
  int stage;
  int n;
  const char* expected;
};

class StageSequences : public Stages, public ::testing::WithParamInterface<SequenceCase> {};

TEST_P(StageSequences, LayTheirPattern) {
  const SequenceCase& c = GetParam();
  enter(c.stage, c.n);
  // The length of the expected text sets the number of tiles: "PPPVPPPV" makes eight calls.
  EXPECT_EQ(kinds(static_cast<int>(std::string(c.expected).size())), c.expected);
  EXPECT_EQ(tm.stages, c.stage) << "n stays below L + 1, so the stage goes on";
}

void PrintTo(const SequenceCase& c, std::ostream* os) { *os << c.name; }
// What n counts depends on the stage: with n at 2, stage -1 lays two variants to a plain tile,
// while stages 0 and 3 lay two plain tiles to a variant. Stage -2 gets just two letters because it
// can end at its third tile.
INSTANTIATE_TEST_SUITE_P(Cases, StageSequences,
                         ::testing::Values(SequenceCase{"MinusTwoPlainOnly", -2, 1, "PP"},
                                           SequenceCase{"MinusOneTwoVariantsThenPlain", -1, 2, "VVPVVP"},
                                           SequenceCase{"ZeroAlternates", 0, 1, "PVPVPV"},
                                           SequenceCase{"ZeroTwoPlainThenVariant", 0, 2, "PPVPPV"},
                                           SequenceCase{"ThreeLikeZero", 3, 2, "PPVPPV"},
                                           SequenceCase{"FourToSevenPlainOnly", 5, 2, "PPPPPP"},
                                           SequenceCase{"EightPlainAndVariantInTurn", 8, 1, "PVPVPV"},
                                           SequenceCase{"NineThreePlainThenVariant", 9, 1, "PPPVPPPV"}),
                         [](const auto& tc) { return std::string(tc.param.name); });

TEST_F(Stages, TilesLeftInStageCountsDownToTheLayingThatEndsIt) {
  // Counted as the tile trigger counts: level by level, n up every levelChangeCount tiles.
  for (const int stage : {1, 5, 9}) {
    SCOPED_TRACE("stage " + std::to_string(stage));
    enter(stage);
    tm.level = 0;
    int laid = 0;
    // With L at 3, left runs from 9 down to 0 while n climbs from 1 to 4. The tenth call finds n
    // at 4 and ends the stage; break skips the increment, so laid stays 9. The limit of 100 stops
    // the loop if the stage never ends.
    for (int left = tm.tilesLeftInStage(); tm.stages == stage && laid < 100; ++laid) {
      tm.LoadStages();
      if (tm.stages != stage) {
        EXPECT_EQ(left, 0) << "the stage ended with tiles still to lay";
        break;
      }
      ASSERT_GT(left, 0) << "no tiles were left, yet the stage goes on";
      if (++tm.level == tm.levelChangeCount) {
        tm.level = 0;
        tm.noOfTileGapPlane += 1;
      }
      EXPECT_EQ(tm.tilesLeftInStage(), left - 1);
      left = tm.tilesLeftInStage();
    }
    EXPECT_EQ(laid, tm.levelChangeCount * tm.levelChangeCount) << "n runs 1 to L, L tiles each";
  }
}

TEST_F(Stages, PatternOMarksTheTileThatCompletesARun) {
  enter(4, 2);
  std::string marks;
  for (int i = 0; i < 6; ++i) {
    tm.LoadStages();
    marks += tm.changeTile() ? 'M' : '-';
  }
  EXPECT_EQ(marks, "-M--M-") << "two counted tiles, the second marked; the next resets";
}

TEST_F(Stages, StageEightTogglesTheMarkerOnItsPlainTiles) {
  enter(8);
  std::string marks;
  for (int i = 0; i < 4; ++i) {
    tm.LoadStages();
    // The marker is read on plain tiles alone: the first turns it on, the second turns it off.
    marks += tm.kindOfLastTile() == 0 ? (tm.changeTile() ? 'T' : 'F') : 'V';
  }
  EXPECT_EQ(marks, "TVFV");
}

TEST_F(Stages, StageTenDrawsOnceATileAndAFourIsAVariant) {
  enter(10);
  int variants = 0;
  for (int i = 0; i < 400; ++i) {
    tm.LoadStages();
    // The draw is read after the tile is laid: a plain tile leaves its 1 to 3 standing, while a
    // variant has already set the counter back to 0.
    const int draw = tm.changeTileIncrement();
    if (tm.kindOfLastTile() != 0) {
      ++variants;
      EXPECT_EQ(draw, 0);
    } else {
      EXPECT_GE(draw, 1);
      EXPECT_LE(draw, 3);
    }
  }
  // A quarter of 400 is 100 with a standard deviation of about 8.7, so 35 allows some four
  // deviations either way.
  EXPECT_NEAR(variants, 100, 35) << "a chance of one in four";
}

TEST_F(Stages, StageOneStartsSlidingAtItsSecondVariantWhileNIsOne) {
  enter(1);
  // Starting from true makes the later switch to false visible.
  tm.staticCubeBool = true;
  EXPECT_EQ(kinds(2), "PV");
  EXPECT_TRUE(tm.staticCubeBool) << "the first variant only marks the stage begun";
  EXPECT_TRUE(tm.newStageStarted());
  EXPECT_EQ(kinds(2), "PV");
  EXPECT_FALSE(tm.staticCubeBool);
}

struct EndCase {
  const char* name;
  const char* tutorial;  // what the three hint records hold
  int tilesToEnd;
  bool thunder;
};

class StageMinusTwoEnd : public Stages, public ::testing::WithParamInterface<EndCase> {};

TEST_P(StageMinusTwoEnd, ComesAfterLOrTwiceLTiles) {
  const EndCase& c = GetParam();
  OrvikMemoryHandler::SetRightArrowTut(c.tutorial);
  OrvikMemoryHandler::SetLeftArrowTut(c.tutorial);
  OrvikMemoryHandler::SetDownArrowTut(c.tutorial);
  enter(-2);
  // One tile short of the end: with "NO" in the records two tiles keep the stage and the third
  // ends it at L; with any other text it takes five and then a sixth, 2L.
  kinds(c.tilesToEnd - 1);
  EXPECT_EQ(tm.stages, -2);
  kinds(1);
  EXPECT_EQ(tm.stages, -1);
  EXPECT_EQ(game.lines("\"ev\":\"stage\",\"stage\":-1").size(), 1u);
  EXPECT_EQ(game.lines("ThunderSounds").size(), c.thunder ? 1u : 0u);
  EXPECT_EQ(kinds(1), "V") << "the next tile follows stage -1's pattern";
}

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }
INSTANTIATE_TEST_SUITE_P(Cases, StageMinusTwoEnd,
                         ::testing::Values(EndCase{"MovesKnown", "NO", 3, false}, EndCase{"NewPlayer", "", 6, true},
                                           EndCase{"AnyOtherValue", "YES", 6, true}),
                         [](const auto& tc) { return std::string(tc.param.name); });

struct LateCase {
  const char* name;
  int movesDoneAfter;  // tiles of the stage laid before the three records read "NO"
  int tilesToEnd;
};

class StageMinusTwoLateMoves : public Stages, public ::testing::WithParamInterface<LateCase> {};

// The moves completed during the stage shorten it to L tiles; completed only after L tiles,
// they end it at the next tile instead of never.
TEST_P(StageMinusTwoLateMoves, EndsAtLOrAtTheNextTile) {
  const LateCase& c = GetParam();
  enter(-2);
  kinds(c.movesDoneAfter);
  OrvikMemoryHandler::SetRightArrowTut("NO");
  OrvikMemoryHandler::SetLeftArrowTut("NO");
  OrvikMemoryHandler::SetDownArrowTut("NO");
  // BeforeL lays one more tile here, making two, and the third ends the stage. AtL and AfterL lay
  // none, since 4 - 3 - 1 and 5 - 4 - 1 are both 0, so the very next tile must end it.
  kinds(c.tilesToEnd - c.movesDoneAfter - 1);
  EXPECT_EQ(tm.stages, -2);
  kinds(1);
  EXPECT_EQ(tm.stages, -1);
  EXPECT_EQ(game.lines("\"ev\":\"stage\",\"stage\":-1").size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Cases, StageMinusTwoLateMoves,
                         ::testing::Values(LateCase{"BeforeL", 1, 3}, LateCase{"AtL", 3, 4}, LateCase{"AfterL", 4, 5}),
                         [](const auto& tc) { return std::string(tc.param.name); });

TEST_F(Stages, AStageEndsWhenNReachesLPlusOneAndStageTenRepeats) {
  for (int stage = -1; stage <= 10; ++stage) {
    // n is already past L, so a single call ends the stage. For stage 10 the number stays the
    // same, and n falling back to 1 is what shows that it ended.
    enter(stage, 4);  // L + 1
    tm.LoadStages();
    EXPECT_EQ(tm.stages, stage == 10 ? 10 : stage + 1) << "from stage " << stage;
    EXPECT_EQ(tm.noOfTileGapPlane, 1);
    EXPECT_EQ(tm.level, 0);
    EXPECT_EQ(tm.tileIncrement(), 0);
    EXPECT_FALSE(tm.changeTile());
  }
  // Stages -1 to 10 make twelve ends, the repeat of stage 10 included.
  EXPECT_EQ(game.lines("ThunderSounds").size(), 12u) << "every end thunders";
}

TEST_F(Stages, StageEndsSetTheCubeFlags) {
  // staticCubeBool starts false; some stage rules set it themselves before the end is checked.
  struct Flags {
    int ending;
    bool staticCubes, falling, moveUp;
  };
  for (const Flags f : {Flags{-1, true, false, false}, Flags{0, true, false, true}, Flags{1, false, false, true},
                        Flags{2, true, true, false}, Flags{3, true, true, false}, Flags{4, true, false, false}}) {
    tm.staticCubeBool = false;
    // These two flags start at the opposite of what is expected, so a stage end that failed to
    // write them would be caught.
    tm.fallingCubeBool = !f.falling;
    tm.moveUpCubeBool = !f.moveUp;
    enter(f.ending, 4);
    tm.LoadStages();
    EXPECT_EQ(tm.staticCubeBool, f.staticCubes) << "ending " << f.ending;
    EXPECT_EQ(tm.fallingCubeBool, f.falling) << "ending " << f.ending;
    EXPECT_EQ(tm.moveUpCubeBool, f.moveUp) << "ending " << f.ending;
  }
}

}  // namespace
