#pragma once
namespace cm {
// Registers the player-mode types (PlayerController and the record
// AllPlayers) and connects the on-foot package's player to the level flow
// (its death report and the level index it reads).
void RegisterPlayerTypes();
}  // namespace cm
