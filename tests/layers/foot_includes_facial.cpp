// Planted fault (never part of the game): a foot spa file that includes a facial spa header.
// Built only by the test layers.wrong_include_refused, which passes when this fails to compile.
#include "spa/facial/stage.hpp"

int main() { return spa::FacialSpaController::Instance ? 1 : 0; }
