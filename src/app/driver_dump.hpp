// The driver's `dump FILE`: the loaded scene written back out as a scene file.
#pragma once

#include <string>

namespace spa {

class GameApp;

// Writes the active scene, as the loader builds it from its file (prefabs, repeats and slots
// written out, before any of its objects woke), to `file` as scene JSON that loads back to
// the same scene. The file is replaced whole or not at all. False with error on failure.
bool dumpScene(GameApp& app, const std::string& file, std::string& error);

}  // namespace spa
