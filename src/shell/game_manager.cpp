/*
 * Holds the shared state in a function-local static, built at the first Instance call.
 */
#include "shell/game_manager.hpp"

namespace spa {

GameManager1& GameManager1::Instance() {
    static GameManager1 state;
    return state;
}

}  // namespace spa
