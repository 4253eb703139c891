// Planted fault (never part of the game): a foot spa file that declares a facial spa function
// itself, past the include rule, and calls it. Built only by the test layers.wrong_call_refused,
// which passes when this fails to link.
#include "spa/foot/register.hpp"

namespace spa {
void registerFacialComponents();
}

int main() {
    spa::registerFootComponents();
    spa::registerFacialComponents();
}
