// The grown-up question (see parental_gate.hpp).
#include "crosspromo/parental_gate.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/application.hpp"
#include "platform/engine.hpp"

namespace spa {

void ParentalGate::bind(ClassBuilder<ParentalGate>& b) {
    b.field("required", &ParentalGate::required)
        .field("panel", &ParentalGate::panel)
        .field("question", &ParentalGate::question)
        .field("answerLabels", &ParentalGate::answerLabels);
    b.op("Answer", &ParentalGate::Answer).op("Close", &ParentalGate::Close);
}

void ParentalGate::awake() {
    if (panel) panel->setActive(false);
}

ParentalGate* ParentalGate::find() { return spa::engine().findObjectOfType<ParentalGate>(true); }

// Numbers outside the table come back as digits.
std::string ParentalGate::numberWord(int n) {
    static const char* const kWords[] = {"zero",    "one",     "two",       "three",    "four",     "five",    "six",
                                         "seven",   "eight",   "nine",      "ten",      "eleven",   "twelve",  "thirteen",
                                         "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen", "twenty"};
    return n >= 0 && n <= 20 ? kWords[n] : std::to_string(n);
}

void ParentalGate::ask(std::function<void()> onPass) {
    if (!required) {
        onPass();
        return;
    }
    // The action is dropped here, not run, so incomplete content keeps links closed.
    if (!panel || !question || answerLabels.empty()) {
        spdlog::warn("ParentalGate on \"{}\": no panel, question or answers in the content; nothing leaves the game",
                     gameObject().path());
        return;
    }
    // The upper bounds are exclusive: a is 3 to 9, b is 2 to 9, and the sum 5 to 18.
    const int a = Random::range(3, 10), b = Random::range(2, 10);
    const int sum = a + b;
    // The right sum and its neighbours, in a shuffled order.
    choices_.clear();
    const std::size_t n = answerLabels.size();
    // The draw is 0 to n-1, so n consecutive numbers from `first` must include the sum: for sum
    // 12, four labels and a draw of 2, they are 10, 11, 12, 13. The floor of 1 cannot push the sum
    // out, as the sum is at least 5.
    const int first = std::max(1, sum - Random::range(0, static_cast<int>(n)));
    for (std::size_t i = 0; i < n; ++i) choices_.push_back(first + static_cast<int>(i));
    // Shuffles from the back, swapping each place with itself or an earlier one. right_ has to be
    // searched for afterwards, since the sum has moved.
    for (std::size_t i = n; i > 1; --i) std::swap(choices_[i - 1], choices_[static_cast<std::size_t>(Random::range(0, static_cast<int>(i)))]);
    right_ = static_cast<int>(std::find(choices_.begin(), choices_.end(), sum) - choices_.begin());
    question->setText("Grown-ups only: what is " + numberWord(a) + " plus " + numberWord(b) + "?");
    // An unset label is skipped but keeps its index, so button numbers still match choices_.
    for (std::size_t i = 0; i < n; ++i)
        if (answerLabels[i]) answerLabels[i]->setText(std::to_string(choices_[i]));
    // Asking while a question is open replaces the waiting action along with the numbers.
    waiting_ = std::move(onPass);
    panel->setActive(true);
}

void ParentalGate::Answer(int choice) {
    if (!waiting_) return;
    // Taken out and cleared before it runs, so a second press finds nothing waiting and the action
    // may itself call ask(). The explicit null is needed because a moved-from std::function has no
    // specified state.
    auto action = std::move(waiting_);
    waiting_ = nullptr;
    if (panel) panel->setActive(false);
    if (choice != right_) {
        spdlog::info("parental gate: wrong answer; nothing opened");
        return;
    }
    action();
}

// Only the action is dropped; choices_ and right_ keep the last question's values, which is why
// describeState() reports right as -1 while closed.
void ParentalGate::Close() {
    waiting_ = nullptr;
    if (panel) panel->setActive(false);
}

void ParentalGate::describeState(Json& out) const {
    out["open"] = open();
    out["right"] = open() ? right_ : -1;
    out["choices"] = choices_;
}

}  // namespace spa
