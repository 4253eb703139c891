// GameManager1: the game's in-memory state shared across scenes (counters and flags of the
// ASMR game and a few effects). It is a plain object, not a component: it belongs to no
// scene, is made on first use, lives as long as the process and is never saved, so every
// run starts from these values. The ASMR scene resets the fields it uses when it starts.
#pragma once

namespace spa {

class GameManager1 {
public:
    // The one shared instance, created on first access.
    static GameManager1& Instance();

    int Alphabetcolor = 0;
    int DRESSCOUNTER = 0;
    bool check1 = false;
    bool check2 = false;
    bool check3 = false;
    bool check4 = false;
    bool check10 = false;
    bool check11 = false;
    bool check12 = false;
    bool check13 = false;
    bool i_check1 = false;
    bool i_check2 = false;
    bool i_check3 = false;
    bool i_check4 = false;
    bool i_check10 = false;
    int i = -1;
};

}  // namespace spa
