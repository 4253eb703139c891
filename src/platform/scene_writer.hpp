// Object trees back out as scene-file JSON: the reverse of the scene loader.
//
// What is written is what the loader would need to build the same tree again: every object
// with its name, tag, active flag and local transform, every component with its enabled flag
// and the fields that differ from a new component of its class, references as paths. Prefabs,
// repeats and slots are not reconstructed: the file shows the scene expanded, which is what
// makes it useful for checking what a hand-written file really builds (two files that build
// the same scene write the same text). Keys come in the order a person writes them and short
// lists stay on one line, so the result reads like the hand-written files.
#pragma once

#include <string>
#include <vector>

namespace spa {

class GameObject;

// Writes the trees under roots (in order) as one scene file, starting with `comment` as //
// lines when it is not empty. Returns false with error when a tree cannot be written so that
// it reads back the same (a component class the loader cannot place; a reference whose path
// would be ambiguous).
bool writeSceneText(const std::vector<const GameObject*>& roots, const std::string& comment, std::string& out,
                    std::string& error);

}  // namespace spa
