/*
 * Hands the command line to spa::runMain and returns its exit code.
 */
#include "app/game_app.hpp"

int main(int argc, char** argv) { return spa::runMain(argc, argv); }
