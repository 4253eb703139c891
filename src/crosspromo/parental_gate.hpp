// ParentalGate: the grown-up question asked before anything leaves the game (a promotion
// link). A sum written in words ("What is seven plus five?") that a young child cannot read
// but a grown-up answers at a glance, with four numbers to pick from. Only the right number
// runs what was waiting; a wrong one or the close button drops it, so each question lets at
// most one thing through.
//
// `required` is on unless the scene's content turns it off (tests do); with it off, ask()
// runs the action at once. The panel is content: a question text, four answer buttons
// bound to Answer(0..3) with a text child each, and a close button bound to Close.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/reflection.hpp"
#include "platform/ui.hpp"

namespace spa {

class ParentalGate : public Component {
    SPA_COMPONENT(ParentalGate, Component)
public:
    bool required = true;
    Ref<GameObject> panel;
    Ref<Text> question;
    std::vector<Ref<Text>> answerLabels;

    static void bind(ClassBuilder<ParentalGate>& b);
    void awake() override;
    void describeState(Json& out) const override;

    // The gate of the running scene (null when it has none).
    static ParentalGate* find();

    // Asks the question, then runs `onPass` if the right answer is picked.
    void ask(std::function<void()> onPass);
    void Answer(int choice);
    void Close();

    bool open() const { return static_cast<bool>(waiting_); }
    int rightChoice() const { return right_; }
    // "seven" for 7 (0 to 20).
    static std::string numberWord(int n);

private:
    std::function<void()> waiting_;
    std::vector<int> choices_;
    int right_ = -1;
};

}  // namespace spa
