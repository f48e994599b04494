/*
 * Gives gameplay components the scene root through a cached lookup.
 */
#include "core/GameElements.h"

#include "core/Game.h"

namespace cm {

Game* GameElements::game() const { return game_.get(); }

}  // namespace cm
