// The boosters' state table: the four timed boosters' flags and countdowns, saved with
// the game state and shown under "BoosterManager" in the state JSON.
#include "game/Subsystems.h"
#include "game/boosters/BoosterManager.h"
#include "game/core/StateTable.h"

namespace {
using B = BoosterManager;
using C = StateCodec;

StateTable BoostersTable() {
    return {
        .owner = "BoosterManager",
        .fields =
            {
                {"isInstCash", &B::isInstCash, "false", C::BoolText, "isInstCash", "False"},
                {"InstCashTimer", &B::InstCashTimer, "0", C::Float, "InstCashTimer", "0"},
                {"isDblCash", &B::isDblCash, "false", C::BoolText, "isDblCash", "False"},
                {"DblCashTimer", &B::DblCashTimer, "0", C::Float, "DblCashTimer", "0"},
                {"isWCCash", &B::isWCCash, "false", C::BoolText, "isWCCash", "False"},
                {"WCCashTimer", &B::WCCashTimer, "0", C::Float, "WCCashTimer", "0"},
                {"isBCash", &B::isBCash, "false", C::BoolText, "isBCash", "False"},
                {"BCashTimer", &B::BCashTimer, "0", C::Float, "BCashTimer", "0"},
            },
        .jsonGroup = "BoosterManager",
        .resetOthers = [] { B::bmg = nullptr; },
    };
}
}  // namespace

void subsystems::RegisterBoostersState() { GameState::Register(BoostersTable()); }
